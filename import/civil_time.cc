// SPDX-License-Identifier: MIT

#include "civil_time.h"

#include <cstdio>
#include <cstdlib>

namespace kavmir_import {

// Worked example for 1970-01-01. The month shift gives y=1969, so era=4 and year_of_era=369.
// month_index=10 gives day_of_year=306. day_of_era is 369*365+92-3+306=135080. Then
// 4*146097+135080-719468=0.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Normalise the month first, then count days from 1 March of year 0 in
  // 400-year eras (the era algorithm of the civil calendar).
  std::int64_t y = year + FloorDiv(month - 1, 12);
  const auto m = static_cast<int>(FloorMod(month - 1, 12) + 1);
  // January and February count as months 10 and 11 of the year before. This puts any leap day at
  // the end of the shifted year, so day_of_year never depends on leap years.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t year_of_era = y - era * 400;                // 0..399
  const std::int64_t month_index = m > 2 ? m - 3 : m + 9;        // 0..11
  // Gives the days before each month counted from March. For example, index 1 (April) gives
  // 155/5=31, and index 11 (February) gives 337.
  const std::int64_t day_of_year = (153 * month_index + 2) / 5;  // 0..334
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468 + (day - 1);
}

CivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t day_of_era = z - era * 146097;  // 0..146096
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                                    day_of_era / 36524 - day_of_era / 146096) /
                                   365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  date.month =
      static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // Month indices 10 and 11 belong to the next calendar year, which undoes the shift made in
  // DaysFromCivil.
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

int WeekdayOfDays(std::int64_t days) {
  // Day 0 is a Thursday, which is 4 when Sunday is 0. FloorMod keeps days before 1970 within 0..6.
  return static_cast<int>(FloorMod(days + 4, 7));  // 1970-01-01: Thursday
}

bool IsLeapYear(std::int64_t year) {
  return FloorMod(year, 4) == 0 &&
         (FloorMod(year, 100) != 0 || FloorMod(year, 400) == 0);
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[(month - 1) % 12];
}

std::int64_t WallSeconds(const CivilTime& time) {
  return DaysFromCivil(time.date) * kSecondsPerDay + time.hour * 3600 +
         time.minute * 60 + time.second;
}

// Floor division sends negative wall seconds to the previous day with a positive time of day. For
// example, -1 gives 1969-12-31 23:59:59.
CivilTime CivilFromWallSeconds(std::int64_t wall) {
  CivilTime time;
  time.date = CivilFromDays(FloorDiv(wall, kSecondsPerDay));
  const std::int64_t of_day = FloorMod(wall, kSecondsPerDay);
  time.hour = static_cast<int>(of_day / 3600);
  time.minute = static_cast<int>(of_day / 60 % 60);
  time.second = static_cast<int>(of_day % 60);
  return time;
}

// Hours and minutes are taken from the magnitude, so the sign is written once. For example, -10800
// gives "-03:00" and 9017 gives "+02:30:17".
std::string Iso8601(const CivilTime& wall, std::int32_t utc_offset) {
  const char sign = utc_offset < 0 ? '-' : '+';
  const long magnitude = std::labs(static_cast<long>(utc_offset));
  char text[64];
  const int length = std::snprintf(
      text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
      static_cast<long long>(wall.date.year), wall.date.month, wall.date.day,
      wall.hour, wall.minute, wall.second, sign, magnitude / 3600,
      magnitude / 60 % 60);
  // The length returned by snprintf is used, so the string holds exactly the formatted characters.
  std::string result(text, static_cast<std::size_t>(length));
  if (magnitude % 60 != 0) {  // a zone with seconds in its offset (LMT)
    std::snprintf(text, sizeof text, ":%02ld", magnitude % 60);
    result += text;
  }
  return result;
}

}  // namespace kavmir_import
