// SPDX-License-Identifier: MIT

#include "base/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavmir {
namespace {

// Out-of-range inputs saturate to these two ends, and the cases below expect them there.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Exact halves go to the even neighbour (2.5 gives 2, 37.5 gives 38), others to the nearest
// integer. Values past the range saturate: 2147483646.75 rounds to 2147483647, which is kMax. NaN
// gives 0.
TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double x;
    std::int32_t want;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {12.5, 12},
      {37.5, 38},
      {0.49999, 0},
      {2.50001, 3},
      {-2.6, -3},
      {1e300, kMax},
      {-1e300, kMin},
      {std::nan(""), 0},
      // The ends of the range and what lies just beyond them.
      {2147483646.5, 2147483646},
      {2147483646.75, kMax},
      {2147483647.5, kMax},
      {-2147483648.5, kMin},
      {-2147483647.5, -2147483648},
      {-1e-300, 0},
      {4503599627370495.5, kMax},
  };
  // Streaming c.x names the input of a failing case.
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.want) << c.x;
}

TEST(WrapTest, SignedSumsWrap) {
  EXPECT_EQ(WrapAdd(kMax, 1), kMin);
  EXPECT_EQ(WrapSub(kMin, 1), kMax);
  // 65536 * 65536 is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(WrapMul(65536, 65536), 0);
}

}  // namespace
}  // namespace kavmir
