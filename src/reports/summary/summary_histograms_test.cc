// SPDX-License-Identifier: MIT

#include "reports/summary/summary_histograms.h"

#include <gtest/gtest.h>

#include <string>

#include "page/cp866.h"
#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::Cp;
using kavmir_test::Rep;

TEST(SummaryBarTest, BlocksShareAndPresence) {
  struct Case {
    std::int32_t part;
    std::int32_t whole;
    std::int32_t presence;
    std::string want;  // UTF-8
  } cases[] = {
      {0, 720, 0, "   0.00%"},
      {1, 1000, 1, "█   0.10%"},  // a group with sessions shows a block
      {1, 80, 0, "   1.25%"},     // 0.5 block rounds to the even 0
      {1, 80, 3, "█   1.25%"},
      {1, 16, 0, "██   6.25%"},              // 2.5 blocks round to 2
      {3, 16, 0, Rep("█", 8) + "  18.75%"},  // 7.5 blocks round to 8
      {1, 1, 0, Rep("█", 40) + " 100.00%"},
      {2, 1, 0, Rep("█", 80) + " 200.00%"},
      {1000, 1, 0, Rep("█", 200) + " 100000.00%"},  // stops at 200 blocks
      {-5, 10, 1, " -50.00%"},  // below zero: no blocks, no endless loop
  };
  for (const Case& c : cases) {
    SummaryBar bar{"", "█"_cp866, c.part, c.whole, c.presence};
    EXPECT_EQ(SummaryBarText(bar).view(), Cp(c.want))
        << c.part << "/" << c.whole << " presence " << c.presence;
  }
}

}  // namespace
}  // namespace kavmir
