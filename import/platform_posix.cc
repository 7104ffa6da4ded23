// SPDX-License-Identifier: MIT
//
// The importer's system services on POSIX systems.

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform.h"
#include "time_zone.h"

namespace kavmir_import {

std::FILE* BinaryStandardInput() { return stdin; }

std::optional<std::int64_t> ModificationTime(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtime);
}

std::int64_t CurrentTime() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

// $TZ when it is set and loads, else /etc/localtime, else UTC.
TimeZone TimeZone::MachineZone() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string error;
    if (std::optional<TimeZone> zone = Load(tz, &error))
      return *std::move(zone);
  }
  const std::string path = "/etc/localtime";
  std::ifstream in(path, std::ios::binary);
  if (in) {
    const std::string bytes{std::istreambuf_iterator<char>(in),
                            std::istreambuf_iterator<char>()};
    // Name it after the zone the link points at, where it is one.
    std::string name = path;
    std::error_code ec;
    const std::string target =
        std::filesystem::read_symlink(path, ec).generic_string();
    const std::size_t at = target.find("zoneinfo/");
    if (!ec && at != std::string::npos) name = target.substr(at + 9);
    if (std::optional<TimeZone> zone = FromZoneFile(bytes, name)) {
      return *std::move(zone);
    }
  }
  return TimeZone();
}

}  // namespace kavmir_import
