// SPDX-License-Identifier: MIT
//
// What the importer asks of the operating system beyond standard C++:
// standard input as bytes, a file's modification time, and the machine's
// time zone (TimeZone::MachineZone, time_zone.h). One file per system:
// platform_posix.cc and platform_win32.cc.

#ifndef KAVMIR_IMPORT_PLATFORM_H_
#define KAVMIR_IMPORT_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kavmir_import {

// Standard input, switched to binary mode where the system has a text mode.
std::FILE* BinaryStandardInput();

// The modification time of a file in UTC seconds, or nullopt when it cannot
// be had.
std::optional<std::int64_t> ModificationTime(const std::string& path);

// The current time in UTC seconds.
std::int64_t CurrentTime();

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_PLATFORM_H_
