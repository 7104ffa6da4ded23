/*
 * Table-driven tests of two text helpers. FormatTrafficValue shows a byte count exactly when it is
 * 1000 or less, and otherwise scaled to K or M with one decimal, with or without the unit letter.
 * CentreInField gives a text a lead of round(width / 2) minus round(length / 2), both rounded half
 * to even, pads the rest on the right, and never cuts a longer text.
 */
#include "reports/links/transfer_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kavmir {
namespace {

TEST(FormatTrafficValueTest, ByteCountWithOrWithoutItsUnit) {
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
  };
  // Each value is checked with and without its unit, and the streamed value names the failing
  // case.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTrafficValue(c.value, true).view(), c.with_unit)
        << c.value;
    EXPECT_EQ(FormatTrafficValue(c.value, false).view(), c.without_unit)
        << c.value;
  }
}

// The trailing pad is the width minus the lead and the length: for 13 characters in 18, 18 - 3 -
// 13 = 2.
TEST(CentreInFieldTest, LeadIsHalfTheWidthLessHalfTheLengthRoundedToEven) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* want;
  } cases[] = {
      {"abcdefghijklmnop", 18, " abcdefghijklmnop "},  // 16: 1 and 1
      {"abcdefghijklm", 18, "   abcdefghijklm  "},      // 13: 9 - 6 = 3, 2
      {"abcdefghijklmno", 18, " abcdefghijklmno  "},    // 15: 9 - 8 = 1, 2
      {"abcde", 18, "       abcde      "},              // 5: 9 - 2 = 7, 6
      {"abcdefg", 18, "     abcdefg      "},            // 7: 9 - 4 = 5, 6
      {"a", 18, "         a        "},                  // 1: 9 - 0 = 9, 8
      {"", 18, "                  "},
      {"abcdefghijklmnopq", 18, " abcdefghijklmnopq"},  // 17: 9 - 8 = 1
      {"abcdefghijklmnopqr", 18, "abcdefghijklmnopqr"},
      {"abcdefghijklmnopqrst", 18, "abcdefghijklmnopqrst"},  // never cut
      {"abc", 5, "abc  "},  // round(2.5) - round(1.5) = 2 - 2 = 0
      {"a", 5, "  a  "},    // 2 - 0 = 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentreInField(ShortText(c.text), c.width).view(), c.want)
        << '"' << c.text << "\" in " << c.width;
  }
}

}  // namespace
}  // namespace kavmir
