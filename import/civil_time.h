// SPDX-License-Identifier: MIT
//
// Calendar arithmetic on the proleptic Gregorian calendar, with no time
// zone: dates as days since 1970-01-01, wall clocks as seconds since
// 1970-01-01 00:00:00 read as if they were UTC ("wall seconds"). A zone
// (time_zone.h) turns wall seconds into instants and back.
//
// All functions are exact for years far beyond any log (|year| < 2^31).

#ifndef KAVMIR_IMPORT_CIVIL_TIME_H_
#define KAVMIR_IMPORT_CIVIL_TIME_H_

#include <cstdint>
#include <string>

namespace kavmir_import {

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

struct CivilTime {
  CivilDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
};

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date. The month and day may lie outside their
// ranges: 32 January is 1 February, month 13 is January of the next year.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
inline std::int64_t DaysFromCivil(const CivilDate& date) {
  return DaysFromCivil(date.year, date.month, date.day);
}

// The date of a day count.
CivilDate CivilFromDays(std::int64_t days);

// 0 is Sunday, 6 Saturday.
int WeekdayOfDays(std::int64_t days);

bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, int month);

// Wall seconds of a civil time, and back.
std::int64_t WallSeconds(const CivilTime& time);
CivilTime CivilFromWallSeconds(std::int64_t wall);

// Floor division and remainder (the remainder takes the divisor's sign).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  return a - FloorDiv(a, b) * b;
}

// "2026-12-13T09:05:10+03:00": the wall clock and the UTC offset (in
// seconds, east of Greenwich positive) in force; "Z" is never written.
std::string Iso8601(const CivilTime& wall, std::int32_t utc_offset);

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_CIVIL_TIME_H_
