// SPDX-License-Identifier: MIT
//
// The input of the import harness: the options of one ImportBinkdLogs call
// and one or two binkd logs.
//
//   byte 0     options:
//                bit 0     the first log is gzip-compressed (zlib) before
//                          the import
//                bit 1     ... as two gzip members: its first half, then
//                          the rest (one stream, as gzip writes them)
//                bits 2-3  the zone (kZones): UTC; Central Europe (+1,
//                          +2 in summer); US Eastern (-5, -4); Lord Howe
//                          (+10:30, +11 in the southern summer: a change
//                          of half an hour)
//                bit 4     the JSON account too
//                bit 5     a period: 12 December of the first year to 1
//                          January of the next (2026 when inferred)
//                bits 6-7  the year: 0 to 2 inferred, the last log changed
//                          at kReferenceTimes[n]; 3 given, byte 1
//   byte 1     the year when given: 1990 + the byte
//   the rest   the logs: the first up to a line "=== next log ===" (at the
//              start of the input or after an LF), the second after that
//              line; without the line, one log
//
// Bytes past the end of the input read as 0: an empty input imports one
// empty log in UTC, the year inferred from 13 December 2026.

#ifndef KAVMIR_FUZZ_IMPORT_INPUT_H_
#define KAVMIR_FUZZ_IMPORT_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavmir_fuzz {

inline constexpr std::uint8_t kImportGzip = 0x01;
inline constexpr std::uint8_t kImportTwoMembers = 0x02;
inline constexpr int kImportZoneShift = 2;  // two bits
inline constexpr std::uint8_t kImportJson = 0x10;
inline constexpr std::uint8_t kImportPeriod = 0x20;
inline constexpr int kImportYearShift = 6;  // two bits
inline constexpr std::uint8_t kImportYearGiven = 3;
inline constexpr std::int64_t kImportFirstYear = 1990;

// The zones of bits 2-3, as POSIX TZ rules (no zone files needed).
inline constexpr std::string_view kImportZones[4] = {
    "UTC0",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "EST5EDT,M3.2.0,M11.1.0",
    "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
};

// Modification times of the last log when the year is inferred (POSIX
// seconds): 13 December 2026 12:00 UTC, 1 January 2027 00:30 UTC (still
// 31 December in US Eastern), 29 February 2024 12:00 UTC.
inline constexpr std::int64_t kImportReferenceTimes[3] = {
    1797163200,
    1798763400,
    1709208000,
};

// The line that ends the first log.
inline constexpr std::string_view kImportNextLog = "=== next log ===\n";

struct ImportInput {
  std::uint8_t options = 0;
  std::uint8_t year = 0;
  std::string first;                  // as written to the file, before gzip
  std::optional<std::string> second;  // none: one log

  int zone() const { return (options >> kImportZoneShift) & 3; }
  int year_mode() const { return (options >> kImportYearShift) & 3; }
};

// Splits a fuzz input.
ImportInput ReadImportInput(const std::uint8_t* data, std::size_t size);

// The fuzz input of `input`; throws std::invalid_argument when it would not
// read back the same: the first log holds the line kImportNextLog, or is
// followed by a second log without ending in an LF.
std::string WriteImportInput(const ImportInput& input);

}  // namespace kavmir_fuzz

#endif  // KAVMIR_FUZZ_IMPORT_INPUT_H_
