// SPDX-License-Identifier: MIT
//
// Placing yearless stamps: New Year, lines a moment out of order, long
// silences, the repeated autumn hour, and the year found from a reference.

#include "log_calendar.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavmir_import {
namespace {

struct Placement {
  LogStamp stamp;
  std::int32_t year_offset;
  bool folded;
};

void ExpectPlacements(const std::vector<Placement>& lines) {
  LogCalendar calendar;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Placement& want = lines[i];
    const PlacedStamp got = calendar.Place(want.stamp);
    EXPECT_EQ(got.year_offset, want.year_offset) << "line " << i + 1;
    EXPECT_EQ(got.folded, want.folded) << "line " << i + 1;
  }
}

TEST(LogCalendarTest, NewYearAndLinesOutOfOrder) {
  ExpectPlacements({
      {{12, 31, 23, 59, 58}, 0, false},
      {{1, 1, 0, 0, 1}, 1, false},       // New Year
      {{12, 31, 23, 59, 59}, 0, false},  // written a moment late
      {{1, 1, 0, 0, 2}, 1, false},
      {{6, 1, 12, 0, 0}, 1, false},
      {{5, 30, 12, 0, 0}, 2, false},  // two days back: no, a year later
      {{12, 25, 8, 0, 0}, 2, false},
      {{11, 3, 8, 0, 0}, 3, false},  // a long silence over a year's end
  });
}

TEST(LogCalendarTest, TheRepeatedHourIsFolded) {
  ExpectPlacements({
      {{10, 25, 2, 30, 0}, 0, false},
      {{10, 25, 2, 59, 59}, 0, false},
      {{10, 25, 2, 59, 58}, 0, false},  // a moment out of order: no fold
      {{10, 25, 2, 0, 1}, 0, true},     // the clock was set back
      {{10, 25, 2, 30, 0}, 0, true},
      {{10, 25, 2, 59, 59}, 0, false},  // back at the highest clock
      {{10, 25, 3, 10, 0}, 0, false},
      {{10, 25, 0, 9, 0}, 0, false},  // over three hours back: not a change
  });
}

TEST(LogCalendarTest, FoldedStampsTakeTheLaterInstant) {
  std::string error;
  const std::optional<TimeZone> zone =
      TimeZone::Load("CET-1CEST,M3.5.0,M10.5.0/3", &error);
  ASSERT_TRUE(zone.has_value()) << error;
  LogCalendar calendar;
  const PlacedStamp first = calendar.Place({10, 25, 2, 30, 0});
  calendar.Place({10, 25, 2, 50, 0});
  const PlacedStamp again = calendar.Place({10, 25, 2, 10, 0});
  ASSERT_TRUE(again.folded);
  const std::int64_t a = LogCalendar::Instant(first, 2026, *zone);
  const std::int64_t b = LogCalendar::Instant(again, 2026, *zone);
  EXPECT_EQ(b - a, 40 * 60);  // 02:30 summer time to 02:10 winter time
}

TEST(LogCalendarTest, TheFirstYearComesFromTheReference) {
  LogCalendar calendar;
  calendar.Place({12, 30, 10, 0, 0});
  calendar.Place({1, 2, 10, 0, 0});
  // The last line, 2 January 10:00, lies before 5 January 2027: in 2027.
  EXPECT_EQ(calendar.FirstYearBefore(WallSeconds({{2027, 1, 5}, 0, 0, 0})),
            2026);
  // Before 2 January 09:00 it must be the year before.
  EXPECT_EQ(calendar.FirstYearBefore(WallSeconds({{2027, 1, 2}, 9, 0, 0})),
            2025);
  EXPECT_EQ(calendar.FirstYearBefore(WallSeconds({{2027, 1, 2}, 10, 0, 0})),
            2026);
  const CivilTime civil = LogCalendar::Civil(calendar.last(), 2026);
  EXPECT_EQ(civil.date.year, 2027);
  EXPECT_EQ(civil.date.day, 2);
}

}  // namespace
}  // namespace kavmir_import
