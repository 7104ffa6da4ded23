// SPDX-License-Identifier: MIT
//
// The busy histogram as a whole: charts written from session work files,
// the report and work-file rules, and the export as a host calls it.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "report_call.h"
#include "reports/occupancy/busy_histogram.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir {
namespace {

using kavmir_test::CallFolder;
using kavmir_test::Cp;
using kavmir_test::FakePlatform;
using kavmir_test::kOldReport;
using kavmir_test::Rep;
using kavmir_test::Spaces;
using kavmir_test::TempDir;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// --- Expected charts ---------------------------------------------------------

// The 15 lines of a chart: bar characters of rows 12 down to 1, the three
// totals as 17-character numbers, the axis and the hour label line.
struct Expected {
  std::vector<std::string> bars;
  std::string occupancy;
  std::string sessions;
  std::string traffic;
  std::string axis;
  std::string labels;
};

std::string Chart(const Expected& e) {
  const std::string blank = "                    │";
  const std::string rule = " ────────────────── │";
  const std::string labels[12] = {blank,
                                  blank,
                                  " Общая занятость    │",
                                  e.occupancy + "%  │",
                                  rule,
                                  " Всего сессий       │",
                                  e.sessions + "   │",
                                  rule,
                                  " Общий тpафик, b    │",
                                  e.traffic + "   │",
                                  blank,
                                  blank};
  std::string out = Cp("               100% ┬") + "\r\n";
  for (std::size_t i = 0; i < 12; ++i) {
    out += Cp(labels[i] + e.bars.at(i)) + "\r\n";
  }
  return out + Cp(e.axis) + "\r\n" + Cp(e.labels) + "\r\n";
}

std::vector<std::string> SameBars(const std::string& bar) {
  return std::vector<std::string>(12, bar);
}

const std::string kZero = Spaces(16) + "0";
const std::string kNoOccupancy = Spaces(13) + "0.00";

// StartHour 23, HourCount 7: 8 steps of 6 characters, ticks every 3.
const std::string kAxis23For7 =
    "                 0% ┼" + Rep("──┬──┬", 7) + "──┬──┐";
const std::string kLabels23For7 =
    Spaces(20) + "23" + Spaces(4) +
    "0     1     2     3     4     5     6     7" + Spaces(8);
const Expected kEmpty23For7 = {SameBars(Spaces(48)), kNoOccupancy, kZero, kZero,
                               kAxis23For7,          kLabels23For7};

// HourCount 1 from 10:00: one step of 48 characters, ticks every 4. The
// label 10 takes no space off the end of the line, 11 does.
const std::string kAxisOneHour =
    "                 0% ┼" + Rep("───┬", 11) + "───┐";
const std::string kLabelsFrom10For1 =
    Spaces(20) + "10" + Spaces(46) + "11" + " ";

// --- Work files --------------------------------------------------------------

constexpr std::int32_t kDialUp = 0x2000;  // an outgoing modem session
constexpr std::int32_t kTcpIp = 0x20000;

struct BusySession {
  std::int32_t flags;
  std::string start;  // clock texts HH:MM
  std::string end;
  std::int32_t sent = 0;
  std::int32_t received = 0;
};

// Session records whose stamps hold the clock text from character 13 on.
std::string SessionFile(const std::vector<BusySession>& sessions) {
  std::vector<kavmir_test::Session> records;
  for (const BusySession& s : sessions) {
    records.push_back(
        kavmir_test::SessionOf(s.flags, kavmir_test::Stamp(s.start),
                               kavmir_test::Stamp(s.end), s.sent, s.received));
  }
  return kavmir_test::SessionWorkFile(records);
}

const std::vector<BusySession> kFirstDialUp = {
    {kDialUp, "10:50", "11:05", 1000000, 48576}};

// The chart of kFirstDialUp over one hour from 10:00: positions 50 to 65
// are busy, one-minute columns 50 to 65 stand full height.
const Expected kFirstDialUpChart = {
    SameBars(Spaces(24) + "▐" + Rep("█", 7) + "▌" + Spaces(15)),
    Spaces(12) + "25.00",  // 15 minutes of 60
    Spaces(16) + "1",
    Spaces(8) + "1,048,576",
    kAxisOneHour,
    kLabelsFrom10For1};

// --- Charts ------------------------------------------------------------------

class BusyHistogramTest : public ::testing::Test {
 protected:
  std::int32_t Run(const std::string& work, std::int32_t start_hour,
                   std::int32_t hour_count, const char* report = "report.txt") {
    folder_.WriteWork(work);
    ReportRequest request =
        kavmir_test::Request(folder_.dir(), "work.txt", report);
    BusyPeriod period{start_hour, hour_count};
    return MakeBusyHistogram(request, period);
  }
  std::string Appended() const { return folder_.Appended(); }

  CallFolder folder_;
  FakePlatform platform_;
};

TEST_F(BusyHistogramTest, EmptyWorkFileGivesTheWholeChartWithNoBars) {
  for (const char* work : {"", "  \r\n\r\n \t\r\n"}) {
    folder_.WriteReport(kOldReport);
    EXPECT_EQ(Run(work, 23, 7), KAVMIR_RESULT_DONE);
    EXPECT_EQ(Appended(), Chart(kEmpty23For7));
  }
  EXPECT_EQ(platform_.open_files(), 0);
}

TEST_F(BusyHistogramTest, FirstDialUpSessionAndTrafficWithSeparators) {
  EXPECT_EQ(Run(SessionFile(kFirstDialUp), 10, 1), KAVMIR_RESULT_DONE);
  EXPECT_EQ(Appended(), Chart(kFirstDialUpChart));
}

TEST_F(BusyHistogramTest, EightMinuteColumnsShowPartialHeights) {
  // HourCount 9: 12 steps of 4 characters, 8-minute columns. Column 1
  // has 3 busy minutes (positions 1 to 3; position 0 is not counted): 5
  // rows; column 2 has one (position 10): 1 row.
  EXPECT_EQ(Run(SessionFile(
                    {{kDialUp, "10:00", "10:03"}, {kDialUp, "10:10", "10:10"}}),
                10, 9),
            KAVMIR_RESULT_DONE);
  std::vector<std::string> bars = SameBars(Spaces(48));
  for (std::size_t row = 2; row <= 5; ++row) bars[12 - row] = "▌" + Spaces(47);
  bars[11] = "█" + Spaces(47);
  EXPECT_EQ(
      Appended(),
      Chart({bars, Spaces(13) + "0.56",  // 3 minutes of 540
             Spaces(16) + "2", kZero,
             "                 0% ┼" + Rep("─┬─┬", 11) + "─┬─┐",
             Spaces(20) + "10  11  12  13  14  15  16  17  18  19  20  21  22" +
                 Spaces(12)}));
}

TEST_F(BusyHistogramTest, TwoHourModeBarsSpanTheAxis) {
  // HourCount 24: 12 two-hour steps of 4 characters; 15-minute columns,
  // two to a character. A TCP/IP session over the whole day fills every
  // column but the last, which has 14 busy minutes of 15: 11 rows.
  EXPECT_EQ(Run(SessionFile({{kTcpIp, "00:00", "23:59"}}), 0, 24),
            KAVMIR_RESULT_DONE);
  std::vector<std::string> bars = SameBars(Rep("█", 48));
  bars[0] = Rep("█", 47) + "▌";
  EXPECT_EQ(
      Appended(),
      Chart({bars, Spaces(12) + "99.93",  // 1439 minutes of 1440
             Spaces(16) + "1", kZero,
             "                 0% ┼" + Rep("─┬─┬", 11) + "─┬─┐",
             Spaces(20) + "0   2   4   6   8   10  12  14  16  18  20  22  24" +
                 Spaces(12)}));
}

TEST_F(BusyHistogramTest, HourCountOutsideTheRangeIsHeldToIt) {
  // 0 and negative counts draw the one-hour chart and divide by one hour.
  for (std::int32_t hour_count : {0, -5, kMin32}) {
    folder_.WriteReport(kOldReport);
    EXPECT_EQ(Run("", 10, hour_count), KAVMIR_RESULT_DONE);
    EXPECT_EQ(Appended(), Chart({SameBars(Spaces(48)), kNoOccupancy, kZero,
                                 kZero, kAxisOneHour, kLabelsFrom10For1}))
        << hour_count;
  }
}

TEST_F(BusyHistogramTest, OddPeriodsAndStampsFinishWithAWholeChart) {
  const std::string work =
      SessionFile({{kDialUp, "99:99", "-9:-9", kMax32, kMax32},
                   {kTcpIp, "-9:xx", "99:$F"},
                   {kDialUp, "23:59", "00:00"},
                   {0, "", ""}});
  struct Case {
    std::int32_t start_hour, hour_count;
  } cases[] = {{kMin32, 1}, {kMax32, 48}, {-5, 17},        {23, kMax32},
               {100, 0},    {0, 4},       {kMax32, kMin32}};
  for (const Case& c : cases) {
    folder_.WriteReport(kOldReport);
    EXPECT_EQ(Run(work, c.start_hour, c.hour_count), KAVMIR_RESULT_DONE);
    std::string chart = Appended();
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = chart.find("\r\n", at)) != std::string::npos;
         at += 2) {
      ++lines;
    }
    EXPECT_EQ(lines, 15u) << c.start_hour << " " << c.hour_count;
    EXPECT_EQ(chart.find("Nan"), std::string::npos);
    EXPECT_EQ(chart.find("Inf"), std::string::npos);
  }
  EXPECT_EQ(platform_.open_files(), 0);
}

TEST_F(BusyHistogramTest, MissingReportIsCreated) {
  EXPECT_EQ(Run("", 23, 7, "new.txt"), KAVMIR_RESULT_DONE);
  EXPECT_EQ(folder_.dir().Read("new.txt").value_or("<missing>"),
            Chart(kEmpty23For7));
}

TEST_F(BusyHistogramTest, ReportThatCanNeitherBeOpenedNorCreatedGives48) {
  platform_.FailEvery(kavmir_test::Op::kCreateNew);
  EXPECT_EQ(Run(SessionFile(kFirstDialUp), 10, 1, "missing.txt"),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_FALSE(folder_.dir().Exists("missing.txt"));
  EXPECT_EQ(platform_.open_files(), 0);
}

// A report that exists is never made anew: held by another writer (or
// closed to this call for any reason but not existing) it gives 48 and
// keeps every byte.
TEST_F(BusyHistogramTest, ReportHeldByAnotherWriterIsLeftAsItIs) {
  folder_.WriteReport(kOldReport + "\x1A");
  TextFile other;
  ASSERT_TRUE(other.OpenForAppend(ShortText(folder_.dir().Path("report.txt"))));
  EXPECT_EQ(Run(SessionFile(kFirstDialUp), 10, 1),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_TRUE(other.Close());
  EXPECT_EQ(folder_.Report(), kOldReport + "\x1A");
  EXPECT_EQ(platform_.open_files(), 0);
}

TEST_F(BusyHistogramTest, MissingWorkFileGives96AndLeavesTheReport) {
  ReportRequest request =
      kavmir_test::Request(folder_.dir(), "none.txt", "report.txt");
  EXPECT_EQ(MakeBusyHistogram(request, BusyPeriod{10, 1}),
            KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(folder_.dir().Read("report.txt").value(), kOldReport);

  request = kavmir_test::Request(folder_.dir(), "none.txt", "missing.txt");
  EXPECT_EQ(MakeBusyHistogram(request, BusyPeriod{10, 1}),
            KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_FALSE(folder_.dir().Exists("missing.txt"));
  EXPECT_EQ(platform_.open_files(), 0);
}

// Every call has its own working storage: calls on different files at the
// same time each draw their own chart. The busy file is long enough for the
// calls to overlap.
TEST(BusyHistogramConcurrencyTest, CallsOnDifferentFilesDoNotMix) {
  constexpr int kCalls = 20;
  // 400 TCP/IP sessions 10:50 to 11:05 of 2500 bytes each: 6000 minutes on
  // line in a one-hour period.
  const std::vector<BusySession> sessions(
      400, BusySession{kTcpIp, "10:50", "11:05", 2500});
  Expected busy_chart = kFirstDialUpChart;
  busy_chart.occupancy = Spaces(9) + "10000.00";
  busy_chart.sessions = Spaces(14) + "400";
  busy_chart.traffic = Spaces(8) + "1,000,000";

  TempDir dir;
  dir.Write("busy.txt", SessionFile(sessions));
  dir.Write("idle.txt", "");
  auto draw = [&](const char* work, const char* report, BusyPeriod period) {
    ReportRequest request = kavmir_test::Request(dir, work, report);
    for (int i = 0; i < kCalls; ++i) {
      EXPECT_EQ(MakeBusyHistogram(request, period), KAVMIR_RESULT_DONE);
    }
  };
  std::thread busy(draw, "busy.txt", "busy_report.txt", BusyPeriod{10, 1});
  std::thread idle(draw, "idle.txt", "idle_report.txt", BusyPeriod{23, 7});
  busy.join();
  idle.join();
  std::string busy_charts, idle_charts;
  for (int i = 0; i < kCalls; ++i) {
    busy_charts += Chart(busy_chart);
    idle_charts += Chart(kEmpty23For7);
  }
  EXPECT_EQ(dir.Read("busy_report.txt").value_or(""), busy_charts);
  EXPECT_EQ(dir.Read("idle_report.txt").value_or(""), idle_charts);
}

// Through the exported function, as the host calls it.
TEST(BusyHistogramExportTest, ChartAndMissingWorkFile) {
  const auto& api = kavmir_test::Library();
  ASSERT_NE(api.MakeBusyHistogram, nullptr);
  TempDir dir;
  dir.Write("work.txt", SessionFile(kFirstDialUp));
  dir.Write("report.txt", "old\r\n");
  const BusyPeriod period{10, 1};
  ReportRequest request = kavmir_test::Request(dir, "work.txt", "report.txt");
  EXPECT_EQ(api.MakeBusyHistogram(&request, &period), KAVMIR_RESULT_DONE);
  EXPECT_EQ(dir.Read("report.txt").value(),
            "old\r\n" + Chart(kFirstDialUpChart));

  ReportRequest no_work = kavmir_test::Request(dir, "none.txt", "report.txt");
  EXPECT_EQ(api.MakeBusyHistogram(&no_work, &period),
            KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(dir.Read("report.txt").value(),
            "old\r\n" + Chart(kFirstDialUpChart));
}

}  // namespace
}  // namespace kavmir
