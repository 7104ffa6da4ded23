// SPDX-License-Identifier: MIT

#include "reports/occupancy/busy_histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "work_files.h"

namespace kavmir {
namespace {

using kavmir_test::TempDir;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// --- Layout ------------------------------------------------------------------

TEST(BusyLayoutTest, EveryHourCountFromOneToFortyEight) {
  // {first H, last H, UnitHours, TwoHourMode, UnitWidth, TickStep,
  //  ColumnMinutes}. In two-hour mode a column holds 15 or 30 minutes, so
  // that 96 columns span the 24 or 48 hours of the axis.
  struct Row {
    std::int32_t first, last;
    BusyLayout layout;  // hour_count is filled in per H
  } rows[] = {
      {1, 1, {0, 1, 48, 4, 1, false}},   {2, 2, {0, 2, 24, 2, 2, false}},
      {3, 3, {0, 3, 16, 2, 2, false}},   {4, 4, {0, 4, 12, 2, 2, false}},
      {5, 6, {0, 6, 8, 2, 4, false}},    {7, 8, {0, 8, 6, 3, 6, false}},
      {9, 12, {0, 12, 4, 2, 8, false}},  {13, 16, {0, 16, 3, 3, 10, false}},
      {17, 24, {0, 12, 4, 2, 15, true}}, {25, 48, {0, 24, 2, 2, 30, true}},
  };
  int checked = 0;
  for (const Row& row : rows) {
    for (std::int32_t h = row.first; h <= row.last; ++h) {
      BusyLayout want = row.layout;
      want.hour_count = h;  // the occupancy divides by H as passed (5, not 6)
      EXPECT_EQ(ComputeBusyLayout(h), want) << "H " << h;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 48);
}

TEST(BusyLayoutTest, HourCountsOutsideTheRangeAreHeldToItsEnds) {
  for (std::int32_t h : {0, -1, kMin32}) {
    EXPECT_EQ(ComputeBusyLayout(h), ComputeBusyLayout(1)) << h;
  }
  for (std::int32_t h : {49, 1000, kMax32}) {
    EXPECT_EQ(ComputeBusyLayout(h), ComputeBusyLayout(48)) << h;
  }
}

// --- Minute map --------------------------------------------------------------

// The runs of 1s in the map as {first, last} pairs.
std::vector<std::pair<int, int>> BusyRuns(const BusyChart& chart) {
  std::vector<std::pair<int, int>> runs;
  for (int p = 0; p < BusyChart::kMinuteMapSize; ++p) {
    if (chart.minute_map[static_cast<std::size_t>(p)] == 0) continue;
    if (!runs.empty() && runs.back().second == p - 1) {
      runs.back().second = p;
    } else {
      runs.push_back({p, p});
    }
  }
  return runs;
}

using Runs = std::vector<std::pair<int, int>>;

TEST(MarkMinutesTest, OnlyThePartInsideTheMapIsSet) {
  struct Case {
    std::int64_t first, last;
    Runs want;
  } cases[] = {
      {5, 9, {{5, 9}}},
      {7, 7, {{7, 7}}},
      {10, 9, {}},  // last before first: nothing
      {-5, 3, {{0, 3}}},
      {1438, 5000, {{1438, 1440}}},
      {-100, -1, {}},
      {1441, 3000, {}},
      {std::numeric_limits<std::int64_t>::min(),
       std::numeric_limits<std::int64_t>::max(),
       {{0, 1440}}},
  };
  for (const Case& c : cases) {
    BusyChart chart;
    MarkMinutes(chart, c.first, c.last, 1);
    EXPECT_EQ(BusyRuns(chart), c.want) << c.first << ".." << c.last;
  }
  BusyChart chart;
  MarkMinutes(chart, 0, 20, 1);
  MarkMinutes(chart, 5, 9, 0);
  EXPECT_EQ(BusyRuns(chart), (Runs{{0, 4}, {10, 20}}));
}

// --- Reading sessions --------------------------------------------------------

constexpr std::int32_t kDialUp = 0x100;  // an incoming modem session
constexpr std::int32_t kTcpIp = 0x20000;

struct BusySession {
  std::int32_t flags;
  std::string start;  // whole StartStamp and EndStamp texts
  std::string end;
  std::int32_t sent = 0;
  std::int32_t received = 0;
};

// A stamp whose characters 13 to 17 are the clock text.
std::string Stamp(const std::string& clock) { return "Sun 13.12.26" + clock; }

BusySession DialUp(const std::string& start, const std::string& end) {
  return {kDialUp, Stamp(start), Stamp(end)};
}
BusySession TcpIp(const std::string& start, const std::string& end) {
  return {kTcpIp, Stamp(start), Stamp(end)};
}

std::string SessionFile(const std::vector<BusySession>& sessions) {
  std::vector<kavmir_test::Session> records;
  for (const BusySession& s : sessions) {
    records.push_back(
        kavmir_test::SessionOf(s.flags, s.start, s.end, s.sent, s.received));
  }
  return kavmir_test::SessionWorkFile(records);
}

BusyChart Read(const std::vector<BusySession>& sessions,
               std::int32_t start_hour) {
  TempDir dir;
  dir.Write("work.txt", SessionFile(sessions));
  TextFile work;
  EXPECT_TRUE(work.OpenForReading(ShortText(dir.Path("work.txt"))));
  BusyChart chart;
  ReadBusySessions(work, start_hour, chart);
  return chart;
}

TEST(ReadBusySessionsTest, FirstDialUpSessionSetsTheOrigin) {
  BusyChart chart =
      Read({{kDialUp, Stamp("10:50"), Stamp("11:05"), 1000000, 48576}}, 10);
  EXPECT_EQ(BusyRuns(chart), (Runs{{50, 65}}));  // 0..49 stay 0
  EXPECT_EQ(chart.chart_end, 65);
  EXPECT_EQ(chart.session_total, 1);
  EXPECT_EQ(chart.traffic_total, 1048576);
  EXPECT_EQ(chart.online_minutes, 15);
}

TEST(ReadBusySessionsTest, DialUpSessionsFollowEachOtherRoundTheClock) {
  // Each hour is placed where it first comes round after the previous
  // session's end hour: 23:50 is 13 h 50 min after 10:00, and 09:00 the
  // next morning lies past the end of the map, which keeps up to 1440.
  BusyChart chart = Read({DialUp("10:50", "11:05"), DialUp("11:30", "12:10"),
                          DialUp("23:50", "00:20"), DialUp("09:00", "10:30")},
                         10);
  EXPECT_EQ(BusyRuns(chart),
            (Runs{{50, 65}, {90, 130}, {830, 860}, {1380, 1440}}));
  EXPECT_EQ(chart.chart_end, 1470);
  EXPECT_EQ(chart.session_total, 4);
  EXPECT_EQ(chart.online_minutes, 2 * 60 + 55);
}

TEST(ReadBusySessionsTest, TcpIpSessionsCountFromStartHourAndWrapAtMidnight) {
  BusyChart chart = Read({TcpIp("01:10", "01:20")}, 23);
  EXPECT_EQ(BusyRuns(chart), (Runs{{130, 140}}));
  EXPECT_EQ(chart.chart_end, 140);

  // From 1430 to 10: the end lies before the start, nothing is marked.
  chart = Read({TcpIp("22:50", "23:10")}, 23);
  EXPECT_EQ(BusyRuns(chart), Runs{});
  EXPECT_EQ(chart.chart_end, 10);
}

TEST(ReadBusySessionsTest, DialUpGapClearsEarlierTcpIpMarks) {
  BusyChart chart = Read({DialUp("10:50", "11:05"), TcpIp("11:15", "11:20"),
                          DialUp("11:30", "12:10")},
                         10);
  EXPECT_EQ(BusyRuns(chart), (Runs{{50, 65}, {90, 130}}));
  EXPECT_EQ(chart.chart_end, 130);
}

TEST(ReadBusySessionsTest, TrailingTcpIpSessionKeepsTheBarsToTheLastEnd) {
  // Bars reach the end of the trailing TCP/IP session ...
  BusyChart chart =
      Read({DialUp("10:50", "11:05"), TcpIp("12:00", "12:30")}, 10);
  EXPECT_EQ(BusyRuns(chart), (Runs{{50, 65}, {120, 150}}));
  EXPECT_EQ(chart.chart_end, 150);
  // ... and never stop short of the dial-up sessions before it.
  chart = Read({DialUp("10:50", "11:05"), TcpIp("10:00", "10:10")}, 10);
  EXPECT_EQ(BusyRuns(chart), (Runs{{0, 10}, {50, 65}}));
  EXPECT_EQ(chart.chart_end, 65);
}

TEST(ReadBusySessionsTest, OddStampsStayInsideTheMap) {
  struct Case {
    std::string start, end;
    Runs want;
    std::int32_t chart_end;
  } cases[] = {
      // The hour is the (up to) two characters before the first colon.
      {"07:05", "7:10", {{5, 10}}, 10},
      {":30", "x:45", {{30, 45}}, 45},
      // No colon at all: hour 0, minute 0.
      {"no colon here", "", {{0, 0}}, 0},
      // An end far before the start marks nothing.
      {"99:99", "-9:-9", {}, -5049},
      {"ab:cd", "12:3z", {{0, 723}}, 723},
  };
  for (const Case& c : cases) {
    BusyChart chart = Read({{kDialUp, c.start, c.end}}, 10);
    EXPECT_EQ(BusyRuns(chart), c.want) << c.start << " " << c.end;
    EXPECT_EQ(chart.chart_end, c.chart_end) << c.start << " " << c.end;
  }
}

TEST(ReadBusySessionsTest, StartHoursAtTheEndsOfTheRangeMarkNothing) {
  BusyChart chart = Read({TcpIp("99:99", "99:99")}, kMin32);
  EXPECT_EQ(BusyRuns(chart), Runs{});
  EXPECT_EQ(chart.chart_end, kMax32);
  chart.layout = ComputeBusyLayout(48);
  BuildBusyBars(chart);  // ends after column 96
  for (const auto& row : chart.bar_grid) {
    for (std::uint8_t cell : row) EXPECT_EQ(cell, 0);
  }

  chart = Read({TcpIp("-9:-9", "99:99")}, kMax32);
  EXPECT_EQ(BusyRuns(chart), Runs{});
  EXPECT_EQ(chart.chart_end, 0);
}

// --- Bars --------------------------------------------------------------------

// Bar heights of the columns 1..n.
std::vector<int> Heights(const BusyChart& chart, int n) {
  std::vector<int> heights;
  for (std::size_t c = 0; c < static_cast<std::size_t>(n); ++c) {
    int h = 0;
    while (h < BusyChart::kBarRows &&
           chart.bar_grid[static_cast<std::size_t>(h)][c])
      ++h;
    for (int r = h; r < BusyChart::kBarRows; ++r) {
      EXPECT_EQ(chart.bar_grid[static_cast<std::size_t>(r)][c], 0)
          << "column " << c + 1 << " has a gap";
    }
    heights.push_back(h);
  }
  return heights;
}

// Column k + 1 (k = 0, 1, ...) gets k busy minutes.
BusyChart StaircaseChart(std::int32_t column_minutes, int columns) {
  BusyChart chart;
  chart.layout.column_minutes = column_minutes;
  for (int k = 0; k < columns; ++k) {
    MarkMinutes(chart, k * column_minutes + 1, k * column_minutes + k, 1);
  }
  chart.chart_end = columns * column_minutes;
  return chart;
}

TEST(BuildBusyBarsTest, HeightsByBusyMinutes) {
  BusyChart chart = StaircaseChart(8, 9);
  BuildBusyBars(chart);
  EXPECT_EQ(Heights(chart, 10),
            (std::vector<int>{0, 1, 3, 5, 6, 7, 9, 11, 12, 0}));

  chart = StaircaseChart(16, 17);
  BuildBusyBars(chart);
  EXPECT_EQ(Heights(chart, 18), (std::vector<int>{0, 1, 1, 2, 3, 4, 5, 5, 6, 7,
                                                  7, 8, 9, 10, 11, 11, 12, 0}));
}

TEST(BuildBusyBarsTest, ColumnsRunUpToChartEnd) {
  struct Case {
    std::int32_t chart_end;
    int columns;
  } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const Case& c : cases) {
    BusyChart chart;
    chart.layout.column_minutes = 8;
    MarkMinutes(chart, 0, 1440, 1);
    chart.chart_end = c.chart_end;
    BuildBusyBars(chart);
    std::vector<int> want(4, 0);
    for (int i = 0; i < c.columns; ++i) want[static_cast<std::size_t>(i)] = 12;
    EXPECT_EQ(Heights(chart, 4), want) << c.chart_end;
  }
}

TEST(BuildBusyBarsTest, PositionZeroIsNeverCounted) {
  BusyChart chart;
  chart.layout.column_minutes = 1;
  MarkMinutes(chart, 0, 0, 1);
  MarkMinutes(chart, 2, 2, 1);
  chart.chart_end = 3;
  BuildBusyBars(chart);
  EXPECT_EQ(Heights(chart, 4), (std::vector<int>{0, 12, 0, 0}));
}

TEST(BuildBusyBarsTest, GridAndMapEndsAreKept) {
  // 2-minute columns over a whole busy day: only 96 columns are built.
  BusyChart chart;
  chart.layout.column_minutes = 2;
  MarkMinutes(chart, 0, 1440, 1);
  chart.chart_end = kMax32;
  BuildBusyBars(chart);
  EXPECT_EQ(Heights(chart, BusyChart::kBarColumns), std::vector<int>(96, 12));

  // 30-minute columns: the map ends at position 1440, the 48th column.
  chart.layout.column_minutes = 30;
  BuildBusyBars(chart);
  std::vector<int> want(96, 0);
  for (std::size_t c = 0; c < 48; ++c) want[c] = 12;
  EXPECT_EQ(Heights(chart, BusyChart::kBarColumns), want);
}

// --- GroupThousands ----------------------------------------------------------

TEST(GroupThousandsTest, CommasBetweenGroupsOfThreeDigits) {
  struct Case {
    std::int32_t value;
    std::uint16_t width;
    std::string want;
  } cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {999999, 0, "999,999"},
      {1048576, 0, "1,048,576"},
      {1048576, 17, std::string(8, ' ') + "1,048,576"},
      {0, 17, std::string(16, ' ') + "0"},
      {kMax32, 3, "2,147,483,647"},  // never cut
      // The sign stands in front of the grouped digits.
      {-1, 0, "-1"},
      {-100, 0, "-100"},
      {-1000, 6, "-1,000"},
      {-123456, 10, "  -123,456"},
      {kMin32, 0, "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupThousands(c.value, c.width).view(), c.want) << c.value;
  }
  // Widths past the longest text there is keep the digits.
  ShortText wide = GroupThousands(1000, 400);
  EXPECT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide.view().substr(250), "1,000");
}

}  // namespace
}  // namespace kavmir
