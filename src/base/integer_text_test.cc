// SPDX-License-Identifier: MIT

#include "base/integer_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace kavmir {
namespace {

TEST(TextToIntegerTest, AcceptedFormsAndFailurePositions) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::string_view text;
    std::int32_t value;
    std::int32_t position;
  } cases[] = {
      {"42", 42, 0},
      {"  42", 42, 0},
      {"+5", 5, 0},
      {"-17", -17, 0},
      {"4 2", 4, 2},
      {"1 ", 1, 2},
      {"12:", 12, 3},
      {"-7x", 7, 3},  // the magnitude, without its sign
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"$1F", 31, 0},
      {"x10", 16, 0},
      {"X10", 16, 0},
      {"0x7fffffff", kMax, 0},
      {"0XFF", 255, 0},
      {"$FFFFFFFF", -1, 0},  // hexadecimal fills all 32 bits
      {"$80000000", kMin, 0},
      {"$100000000", 0x10000000, 10},
      {"$", 0, 2},
      {"0x", 0, 3},
      {"$1G", 1, 3},
      {"-$1F", 0, 2},  // a hexadecimal value takes no sign
      {"2147483647", kMax, 0},
      {"-2147483648", kMin, 0},
      {"2147483648", 214748364, 10},
      {"-2147483649", 214748364, 11},
      {"-21474836480", kMin, 12},  // magnitude 2147483648 kept as 32 bits
      {"99999999999999999999", 999999999, 10},
      {"\t5", 0, 1},  // only 0x20 counts as a leading space
  };
  for (const Case& c : cases) {
    IntegerText got = TextToInteger(c.text);
    EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(got.error_position, c.position) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace kavmir
