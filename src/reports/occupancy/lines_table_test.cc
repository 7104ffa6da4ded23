// SPDX-License-Identifier: MIT

#include "reports/occupancy/lines_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kavmir {
namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(ShiftDateTest, WalksMonthsAndYears) {
  struct Case {
    CalendarDate date;
    std::int64_t back;
    std::int64_t forward;
    CalendarDate want;
  } cases[] = {
      {{2026, 3, 1}, 1, 0, {2026, 2, 28}},
      {{2024, 3, 1}, 1, 0, {2024, 2, 29}},
      {{2100, 3, 1}, 1, 0, {2100, 2, 28}},  // a century is no leap year
      {{2000, 3, 1}, 1, 0, {2000, 2, 29}},  // unless it divides by 400
      {{2026, 12, 31}, 0, 1, {2027, 1, 1}},
      {{2026, 1, 1}, 1, 0, {2025, 12, 31}},
      {{2026, 1, 5}, 400, 0, {2024, 12, 1}},
      {{2026, 12, 13}, -30, 0, {2027, 1, 12}},
      {{2024, 2, 28}, 0, 1, {2024, 2, 29}},
      // Inputs out of range count on from the first of their month.
      {{2026, 13, 1}, 0, 0, {2027, 1, 1}},
      {{2026, 0, 1}, 0, 0, {2025, 12, 1}},
      {{2026, -11, 1}, 0, 0, {2025, 1, 1}},
      {{2026, 3, 0}, 0, 0, {2026, 2, 28}},
      {{2026, 1, 40}, 0, 0, {2026, 2, 9}},
      // Whole cycles of 400 years are 146097 days, in either direction.
      {{2026, 12, 13}, 146097, 0, {1626, 12, 13}},
      {{2026, 12, 13}, -146097, 0, {2426, 12, 13}},
      {{2026, 12, 13}, 146098, 0, {1626, 12, 12}},
      {{2026, 3, 1}, 146097 + 1, 0, {1626, 2, 28}},
      {{2024, 3, 1}, 2 * 146097 + 1, 0, {1224, 2, 29}},
      // The ends of the 32-bit range, across some 5.9 million years of
      // the proleptic calendar (year 0 and before included).
      {{2026, 12, 13}, kMax32, 0, {-5877584, 6, 4}},
      {{2026, 12, 13}, kMin32, 0, {5881637, 6, 23}},
      {{-5877584, 6, 4}, 0, 1, {-5877584, 6, 5}},
      {{1, 1, 1}, 1, 0, {0, 12, 31}},
      {{0, 3, 1}, 1, 0, {0, 2, 29}},  // year 0 divides by 400
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftDate(c.date, c.back, c.forward), c.want)
        << c.date.year << "-" << c.date.month << "-" << c.date.day << " back "
        << c.back << " forward " << c.forward;
  }
}

TEST(FormatDateTest, DayMonthTextAndYear) {
  EXPECT_EQ(FormatDate(9, 12, 2026).view(), "9-Dec-2026");
  EXPECT_EQ(FormatDate(31, 1, 2027).view(), "31-Jan-2027");
  EXPECT_EQ(FormatDate(4, 6, -5877584).view(), "4-Jun--5877584");
  EXPECT_EQ(FormatDate(1, 5, 33).view(), "1-May-33");
  // Years past the 32-bit range show its nearest end.
  EXPECT_EQ(FormatDate(1, 1, kMax32 + 1).view(), "1-Jan-2147483647");
  EXPECT_EQ(FormatDate(31, 12, kMin32 - 1).view(), "31-Dec--2147483648");
}

}  // namespace
}  // namespace kavmir
