// SPDX-License-Identifier: MIT
//
// Calendar arithmetic: known dates, the round trip over many centuries,
// out-of-range months and days, and the ISO 8601 form.

#include "civil_time.h"

#include <gtest/gtest.h>

namespace kavmir_import {
namespace {

// Each case is checked both ways: the day count from the date, and the date back from the count.
// The weekday numbering starts from 0, so 1970-01-01 gives 4 and 2026-12-13 gives 0. 2000-02-29
// and 2000-03-01 are one apart, so the leap day of a year divisible by 400 is counted. 1900-03-01
// follows a February with no 29th, so a wrong century rule would shift that count by one.
TEST(CivilTimeTest, KnownDates) {
  struct Case {
    std::int64_t year;
    int month, day;
    std::int64_t days;
    int weekday;
  };
  const Case cases[] = {
      {1970, 1, 1, 0, 4},      {1969, 12, 31, -1, 3},
      {2000, 2, 29, 11016, 2}, {2000, 3, 1, 11017, 3},
      {1900, 3, 1, -25508, 4}, {2026, 12, 13, 20800, 0},
      {2038, 1, 19, 24855, 2}, {1601, 1, 1, -134774, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.year;
    const CivilDate back = CivilFromDays(c.days);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(WeekdayOfDays(c.days), c.weekday) << c.year;
  }
}

TEST(CivilTimeTest, RoundTripsEveryDayOfEightCenturies) {
  // The expected count starts at 1600-01-01 and goes up by one per generated date, so a gap or a
  // repeat in DaysFromCivil fails at once. The years 1600 to 2399 include the leap years 1600 and
  // 2000 and the six non-leap century years between them.
  std::int64_t expected = DaysFromCivil(1600, 1, 1);
  for (std::int64_t year = 1600; year < 2400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        // ASSERT stops at the first wrong day, so one error does not repeat for every later day.
        ASSERT_EQ(DaysFromCivil(year, month, day), expected) << year;
        const CivilDate date = CivilFromDays(expected);
        ASSERT_TRUE(date.year == year && date.month == month && date.day == day)
            << year << "-" << month << "-" << day;
        ++expected;
      }
    }
  }
}

// DaysFromCivil carries out-of-range months and days. Month 13 is January of the next year and
// month 0 is December of the year before. Day 0 is the last day of the previous month, which is
// the 28th in 2026 and the 29th in the leap year 2024.
TEST(CivilTimeTest, MonthsAndDaysOutsideTheirRangeCarry) {
  EXPECT_EQ(DaysFromCivil(2026, 13, 1), DaysFromCivil(2027, 1, 1));
  EXPECT_EQ(DaysFromCivil(2026, 0, 1), DaysFromCivil(2025, 12, 1));
  EXPECT_EQ(DaysFromCivil(2026, 1, 32), DaysFromCivil(2026, 2, 1));
  EXPECT_EQ(DaysFromCivil(2026, 3, 0), DaysFromCivil(2026, 2, 28));
  EXPECT_EQ(DaysFromCivil(2024, 3, 0), DaysFromCivil(2024, 2, 29));
}

TEST(CivilTimeTest, WallSecondsAndIso8601) {
  const CivilTime time{{2026, 12, 13}, 9, 5, 10};
  const std::int64_t wall = WallSeconds(time);
  // The wall count is plain arithmetic on the day count: the day number 20800 from KnownDates
  // times seconds per day, plus the time of day.
  EXPECT_EQ(wall, 20800 * kSecondsPerDay + 9 * 3600 + 5 * 60 + 10);
  const CivilTime back = CivilFromWallSeconds(wall);
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.second, 10);
  // One second before the epoch must fall on 1969-12-31 at 23:00 hours. So the split into days
  // rounds toward minus infinity, not toward zero.
  EXPECT_EQ(CivilFromWallSeconds(-1).date.year, 1969);
  EXPECT_EQ(CivilFromWallSeconds(-1).hour, 23);
  // The offset is in seconds and is printed as sign, hours and minutes: -34200 gives "-09:30", and
  // zero still gives "+00:00".
  EXPECT_EQ(Iso8601(time, 3 * 3600), "2026-12-13T09:05:10+03:00");
  EXPECT_EQ(Iso8601(time, -(9 * 3600 + 30 * 60)), "2026-12-13T09:05:10-09:30");
  EXPECT_EQ(Iso8601(time, 0), "2026-12-13T09:05:10+00:00");
}

}  // namespace
}  // namespace kavmir_import
