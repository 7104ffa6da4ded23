// SPDX-License-Identifier: MIT

#include "page/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "clock_texts.h"
#include "exact_fixed.h"

namespace kavmir {
namespace {

using kavmir_test::AddClockTimes;
using kavmir_test::AddDurations;
using kavmir_test::MinutesToClock;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A width below the text's length leaves the text whole: 123456 in 4 stays six characters, and
// kMin needs all eleven with its sign.
TEST(FormatIntegerTest, RightAlignsAndNeverCuts) {
  struct Case {
    std::int32_t n;
    int width;
    const char* want;
  } cases[] = {
      {0, 0, "0"},
      {7, 3, "  7"},
      {-5, 4, "  -5"},
      {123456, 4, "123456"},
      {kMin, 0, "-2147483648"},
      {kMax, 11, " 2147483647"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatInteger(c.n, c.width).view(), c.want) << c.n;
  }
}

// FastFixed decides 0.9775390625 alone: 9.775... rounds to 10, written " 1.0", and 99.96 carries
// to 100.0 the same way. 1.25 scales to 12.5, a half, so the exact path keeps digits 125 and
// rounds the half up to 1.3. 300000000000000.0625 scales past 2^40, so only the exact path sees
// it, its tie at the 19th digit kept at the even 2.
TEST(FormatFixedTest, RoundsInTwoSteps) {
  struct Case {
    double x;
    int width;
    int decimals;
    const char* want;
  } cases[] = {
      {1.25, 4, 1, " 1.3"},
      {0.9775390625, 4, 1, " 1.0"},
      {1000.0, 4, 1, "1000.0"},
      {12.5, 6, 2, " 12.50"},
      {0.125, 0, 2, "0.13"},
      {2.675, 0, 2, "2.67"},  // the double lies below 2.675
      {0.0, 6, 2, "  0.00"},
      {100.0, 6, 2, "100.00"},
      {5.0, 0, 0, "5"},
      {0.4, 0, 0, "0"},
      {0.5, 0, 0, "1"},
      {99.96, 5, 1, "100.0"},
      // Exact ties at the 18th significant digit go to the even digit
      // before the decimals are rounded half away from zero.
      {300000000000000.0625, 0, 3, "300000000000000.062"},
      {300000000000000.1875, 0, 3, "300000000000000.188"},
      {-1.25, 5, 1, " -1.3"},
      {-0.0, 4, 1, "-0.0"},
      {-0.04, 5, 1, " -0.0"},
      {1e-300, 0, 2, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals).view(), c.want) << c.x;
  }
}

// FormatFixed against the exact reference (the whole decimal expansion of
// the double, rounded as the rule says) on seeded random values: any bit
// pattern, values a few steps either side of the halves of 0 to 3
// decimals, the byte-count quotients, subnormals, and 17- to 19-digit
// whole numbers.
TEST(FormatFixedTest, AgreesWithTheExactReference) {
  std::mt19937_64 random(20261213);
  int failures = 0;
  auto check = [&](double x, int width, int decimals) {
    // Non-finite draws are skipped, and after eleven failures every later check returns at once;
    // each failure prints x in hexfloat so the exact double can be rebuilt.
    if (!std::isfinite(x) || failures > 10) return;
    const std::string want = kavmir_test::ExactFormatFixed(x, width, decimals);
    if (FormatFixed(x, width, decimals).view() != want) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " ("
                    << decimals << " decimals): want \"" << want << '"';
    }
  };
  constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0};
  for (int i = 0; i < 20000; ++i) {
    const int decimals = i % 4;
    check(std::bit_cast<double>(random()), 0, decimals);
    const double k = static_cast<double>(random() % 100000000u);
    // The half point of the chosen place: k = 12 at one decimal gives 1.25, where the rule rounds
    // away from zero.
    const double half = (k + 0.5) / kPowersOfTen[decimals];
    // Starts two doubles below the half toward zero and steps up five times: two below, the
    // nearest double to the half, two above, each checked with both signs.
    double x = std::nextafter(std::nextafter(half, 0.0), 0.0);
    for (int step = 0; step < 5; ++step) {
      check(x, 6, decimals);
      check(-x, 6, decimals);
      x = std::nextafter(x, 1e300);
    }
    const auto n = static_cast<std::int32_t>(random());
    check(n / 1024.0, 4, 1);
    check(n / 1048576.0, 4, 1);
    check(std::bit_cast<double>(random() >> 12), 0, 3);  // subnormal
    // Shifting a 64-bit draw by 0 to 7 bits gives whole numbers around and past the 18 significant
    // digits SignificantDigits keeps.
    check(static_cast<double>(random() >> (i % 8)), 0, decimals);
  }
}

TEST(FormatFixedTest, NonFiniteValues) {
  EXPECT_EQ(FormatFixed(std::nan(""), 5, 1).view(), "  Nan");
  EXPECT_EQ(FormatFixed(HUGE_VAL, 0, 2).view(), "+Inf");
  EXPECT_EQ(FormatFixed(-HUGE_VAL, 6, 2).view(), "  -Inf");
}

// 1e300 has 301 digits before the point, so the text stops at the 255-byte capacity before any
// decimals; 1000 decimals are clamped to 255 the same way.
TEST(FormatFixedTest, HugeValuesStopAtTheTextLimit) {
  ShortText text = FormatFixed(1e300, 0, 2);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.view().substr(0, 5), "10000");
  EXPECT_EQ(FormatFixed(1.0, 0, 1000).size(), 255u);
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::denorm_min(), 0, 1).view(),
            "0.0");
}

// 1280 gives k = 1, so K, and tenths (12800 + 512) >> 10 = 13, " 1.3K". 1024512 has rest 512 with
// even k 1000, so k stays 1000 and the unit K, tenths 10005 giving 1000.5. 1024513 rounds k to
// 1001, so M, tenths 10.
TEST(FormatByteCountTest, UnitsAndThresholds) {
  struct Case {
    std::int32_t n;
    const char* want;
  } cases[] = {
      {999, " 999b"},
      {0, "   0b"},
      {-5, "  -5b"},
      {kMin, "-2147483648b"},
      {1000, "1000b"},  // neither range holds it: the exact count
      {1001, " 1.0K"},
      {1280, " 1.3K"},
      {1536, " 1.5K"},
      {10 * 1024, "10.0K"},
      {100 * 1024, "100.0K"},
      {1000 * 1024, "1000.0K"},  // k = 1000 is not above 1000
      {1024512, "1000.5K"},      // 1000.5 K: k rounds to the even 1000
      {1024513, " 1.0M"},
      {1048576, " 1.0M"},
      {2 * 1048576, " 2.0M"},
      {kMax, "2048.0M"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatByteCount(c.n).view(), c.want) << c.n;
  }
  EXPECT_EQ(FormatByteCountNumber(1536).view(), " 1.5");
  EXPECT_EQ(FormatByteCountNumber(999).view(), " 999");
}

// Each value is checked in both forms, which differ only by the trailing unit letter.
TEST(FormatByteCountTest, TheNumberWithOrWithoutItsUnit) {
  struct Case {
    std::int32_t value;
    const char* with_unit;
    const char* without_unit;
  } cases[] = {
      {0, "   0b", "   0"},
      {999, " 999b", " 999"},
      {-5, "  -5b", "  -5"},
      {1000, "1000b", "1000"},  // the exact count, as FormatByteCount has it
      {1001, " 1.0K", " 1.0"},
      {1536, " 1.5K", " 1.5"},
      {102400, "100.0K", "100.0"},
      {1000 * 1024, "1000.0K", "1000.0"},  // k = 1000 is not above 1000
      {1024512, "1000.5K", "1000.5"},      // k = 1000.5 rounds to 1000
      {1024513, " 1.0M", " 1.0"},
      {2 * 1048576, " 2.0M", " 2.0"},
      {-2147483647 - 1, "-2147483648b", "-2147483648"},  // written whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatByteCount(c.value).view(), c.with_unit) << c.value;
    EXPECT_EQ(FormatByteCountNumber(c.value).view(), c.without_unit) << c.value;
  }
}

// The expected texts follow parts cut toward zero, so -61 gives -1 hours and -1 minutes, and a
// negative part takes no leading zero.
TEST(ClockTest, MinutesToClock) {
  struct Case {
    std::int32_t minutes;
    const char* want;
  } cases[] = {
      {0, "00:00"},       {5, "00:05"},         {61, "01:01"},
      {25 * 60, "25:00"}, {100 * 60, "100:00"}, {-61, "-1:-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesToClock(c.minutes).view(), c.want) << c.minutes;
  }
}

// "07:5x" is five bytes with its colon in place but fails the two-digit shortcut at the x, so the
// plain split reads hours 7 and minutes 5, giving 425; "ab:cd" reads 0 for both parts.
TEST(ClockTest, ClockToMinutes) {
  struct Case {
    const char* clock;
    std::int32_t want;
  } cases[] = {
      {"01:30", 90}, {"25:00", 1500},  {"45", 45},
      {"", 0},       {"1:2:3", 62},  // the minute part converts up to its colon
      {"ab:cd", 0},  {"125:40", 7540}, {"07:5x", 425},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockToMinutes(c.clock), c.want) << c.clock;
  }
  // Hostile hours wrap instead of overflowing.
  EXPECT_EQ(ClockToMinutes("2147483647:00"), WrapMul(60, kMax));
}

// ClockDifference(a, b) is b - a modulo 24 hours: for 10:30 and 10:20 the minutes borrow, -10
// becoming 50, and the hours 10 - 10 - 1 = -1 become 23, so 23:50.
TEST(ClockTest, SumsAndDifferences) {
  // Durations are expected not to wrap at 24 hours and to widen to three hour digits, unlike
  // AddClockTimes, whose 20:00 + 05:30 comes back as 01:30.
  EXPECT_EQ(AddDurations("20:00", "05:30").view(), "25:30");
  EXPECT_EQ(AddDurations("99:59", "00:01").view(), "100:00");
  struct Case {
    const char* a;
    const char* b;
    const char* sum;         // AddClockTimes(a, b)
    const char* difference;  // ClockDifference(a, b)
  } cases[] = {
      {"20:00", "05:30", "01:30", "09:30"},
      {"23:30", "00:40", "00:10", "01:10"},
      {"23:59", "00:01", "00:00", "00:02"},
      {"23:50", "00:10", "00:00", "00:20"},
      {"10:30", "10:20", "20:50", "23:50"},
      {"12:00", "12:00", "00:00", "00:00"},
      {"00:00", "23:59", "23:59", "23:59"},
      {"12:00", "11:59", "23:59", "23:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddClockTimes(c.a, c.b).view(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(ClockDifference(c.a, c.b).view(), c.difference)
        << c.b << " - " << c.a;
  }
}

}  // namespace
}  // namespace kavmir
