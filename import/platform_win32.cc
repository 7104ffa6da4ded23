// SPDX-License-Identifier: MIT
//
// The importer's system services on Windows.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform.h"
#include "time_zone.h"

namespace kavmir_import {

std::FILE* BinaryStandardInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

std::optional<std::int64_t> ModificationTime(const std::string& path) {
  struct __stat64 status;
  if (_stat64(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtime);
}

std::int64_t CurrentTime() {
  return static_cast<std::int64_t>(_time64(nullptr));
}

// $TZ when it names a zone file or a POSIX rule that loads (a copy of the
// zone database may be named by $TZDIR), else the system's own rules
// through the C run-time.
TimeZone TimeZone::MachineZone() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string error;
    if (std::optional<TimeZone> zone = Load(tz, &error))
      return *std::move(zone);
  }
  TimeZone zone;
  zone.name_ = "Windows local time";
  zone.system_offset_ = [](std::int64_t utc) -> std::int32_t {
    const __time64_t t = utc;
    std::tm local{};
    if (_localtime64_s(&local, &t) != 0) return 0;
    return static_cast<std::int32_t>(_mkgmtime64(&local) - t);
  };
  return zone;
}

}  // namespace kavmir_import
