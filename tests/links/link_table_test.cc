// SPDX-License-Identifier: MIT
//
// The link table, end to end through the shared library; the failures of
// the second work-file opening through the library's internals.

#include "reports/links/link_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir_test {
namespace {

// The switch array with the switches `on`.
std::vector<uint8_t> On(std::initializer_list<KavmirLinkSwitch> on) {
  return SwitchesOn(KAVMIR_LINK_SWITCH_COUNT, on);
}

// All eight columns: 1 + 70 + 8 = 79 characters, written at the margin
// (40 - round(39.5) = 0).
const std::vector<std::size_t> kAllWidths = {17, 3, 6, 6, 6, 7, 7, 18};
const std::vector<uint8_t> kAllColumns =
    On({KAVMIR_LINK_ADDRESS, KAVMIR_LINK_SESSIONS, KAVMIR_LINK_SENT,
        KAVMIR_LINK_RECEIVED, KAVMIR_LINK_TOTAL, KAVMIR_LINK_TIME,
        KAVMIR_LINK_TIME_SHARE, KAVMIR_LINK_MAILER});
const std::string kTop = Rule("╔", "═", "╤", "╗", kAllWidths);
const std::string kCaptions =
    "║    FTN Адpес    │ N │Посл. │Получ.│Всего │Hа лин.│ %Time │      Мейлеp  "
    "    ║";
const std::string kSeparator = Rule("╟", "─", "┼", "╢", kAllWidths);
const std::string kClosing = Rule("╚", "═", "╧", "╝", kAllWidths);
const std::string kHead = CrLf({kTop, kCaptions, kSeparator});

Outcome Call(const std::optional<std::string>& work,
             const std::vector<uint8_t>& switches,
             const std::optional<std::string>& old_report = kOldReport) {
  return CallExport(Library().MakeLinkTable, work, switches, old_report);
}

TEST(LinkTableTest, EmptyWorkFileGivesTheHeadAndTheClosingRow) {
  Outcome out = Call(LinkWorkFile({}), kAllColumns);
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kHead + CrLf({kClosing}));
}

TEST(LinkTableTest, SingleLinkFillsEveryColumn) {
  Outcome out = Call(LinkWorkFile({{.address = "2:5020/1",
                                    .mailer = "T-Mail",
                                    .sent = 1536,
                                    .received = 999,
                                    .time = "01:30",
                                    .sessions = 7}}),
                     kAllColumns);
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  // Both together: 2535 bytes, 2.48 K, one decimal.
  EXPECT_EQ(out.report,
            kOldReport + kHead +
                CrLf({"║ 2:5020/1        │  7│  1.5K│  999b│  2.5K│ 01:30 "
                      "│100.00%│T-Mail            ║",
                      kClosing}));
}

TEST(LinkTableTest, EveryColumnOffLeavesTheBareEdges) {
  // One-character lines: 40 - round(0.5) = 40 spaces in front.
  Outcome out = Call(LinkWorkFile({{}, {}}), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  const std::string indent = Spaces(40);
  EXPECT_EQ(out.report,
            kOldReport + CrLf({indent + "╔", indent + "║", indent + "╢",
                               indent + "║", indent + "║", indent + "╝"}));
}

// One file of links, a few columns switched on, the rows expected in file
// order with their indents.
struct ColumnCase {
  std::vector<uint8_t> switches;
  std::vector<Link> links;
  std::vector<std::string> frame;  // top border, caption row, separator row,
                                   // closing row, all with `frame_indent`
  std::size_t frame_indent;
  std::vector<std::pair<std::size_t, std::string>> rows;  // indent, row
};

std::string Expected(const ColumnCase& c) {
  std::string report = kOldReport;
  for (std::size_t i = 0; i < 3; ++i) {
    report += CrLf({Spaces(c.frame_indent) + c.frame[i]});
  }
  for (const auto& [indent, row] : c.rows) {
    report += CrLf({Spaces(indent) + row});
  }
  return report + CrLf({Spaces(c.frame_indent) + c.frame[3]});
}

TEST(LinkTableTest, CellsArePaddedCutOrCapped) {
  const ColumnCase cases[] = {
      // Sessions alone: 5-character lines, indent 40 - round(2.5) = 38.
      {On({KAVMIR_LINK_SESSIONS}),
       {{.sessions = 7},
        {.sessions = 0},
        {.sessions = 999},
        {.sessions = 1000},
        {.sessions = 2147483647}},
       {Rule("╔", "═", "╤", "╗", {3}), "║ N ║", Rule("╟", "─", "┼", "╢", {3}),
        Rule("╚", "═", "╧", "╝", {3})},
       38,
       {{38, "║  7║"},
        {38, "║  0║"},
        {38, "║999║"},
        {38, "║999║"},
        {38, "║999║"}}},
      // Bytes sent, received, both: 22-character lines, indent 29. A
      // text wider than 6 widens its row; the sum wraps at 32 bits.
      {On({KAVMIR_LINK_SENT, KAVMIR_LINK_RECEIVED, KAVMIR_LINK_TOTAL}),
       {{.sent = 999, .received = 0},
        {.sent = 1536, .received = 1536},
        {.sent = 2 * 1048576, .received = 0},
        {.sent = 1024205, .received = 0},
        {.sent = 2147483647, .received = 1}},
       {Rule("╔", "═", "╤", "╗", {6, 6, 6}), "║Посл. │Получ.│Всего ║",
        Rule("╟", "─", "┼", "╢", {6, 6, 6}),
        Rule("╚", "═", "╧", "╝", {6, 6, 6})},
       29,
       {{29, "║  999b│    0b│  999b║"},
        {29, "║  1.5K│  1.5K│  3.0K║"},
        {29, "║  2.0M│    0b│  2.0M║"},
        // 24 characters: 40 - 12.
        {28, "║1000.2K│    0b│1000.2K║"},
        // 29 characters: 40 - round(14.5) = 26.
        {26, "║2048.0M│    1b│-2147483648b║"}}},
      // Address, time on line, mailer: 46-character lines, indent 17.
      {On({KAVMIR_LINK_ADDRESS, KAVMIR_LINK_TIME, KAVMIR_LINK_MAILER}),
       {{.address = "2:5020/1", .mailer = "T-Mail", .time = "01:30"},
        // 16 and 18 characters fit exactly.
        {.address = "2:5020/1234.5678",
         .mailer = "ABCDEFGHIJKLMNOPQR",
         .time = "125:40"},
        // 20 and 25 characters are cut to 16 and 18.
        {.address = "2:5020/1234.567@fido",
         .mailer = "ABCDEFGHIJKLMNOPQRSTUVWXY",
         .time = "00:05"},
        // Seven characters of time widen the row: 47, indent 16.
        {.address = "2:5020/1", .mailer = "", .time = "1234:56"},
        {.address = "", .mailer = "", .time = ""}},
       {Rule("╔", "═", "╤", "╗", {17, 7, 18}),
        "║    FTN Адpес    │Hа лин.│      Мейлеp      ║",
        Rule("╟", "─", "┼", "╢", {17, 7, 18}),
        Rule("╚", "═", "╧", "╝", {17, 7, 18})},
       17,
       {{17, "║ 2:5020/1        │ 01:30 │T-Mail            ║"},
        {17, "║ 2:5020/1234.5678│ 125:40│ABCDEFGHIJKLMNOPQR║"},
        {17, "║ 2:5020/1234.567@│ 00:05 │ABCDEFGHIJKLMNOPQR║"},
        {16, "║ 2:5020/1        │ 1234:56│                  ║"},
        {17, "║" + Spaces(17) + "│" + Spaces(7) + "│" + Spaces(18) + "║"}}},
  };
  for (const ColumnCase& c : cases) {
    Outcome out = Call(LinkWorkFile(c.links), c.switches);
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
    EXPECT_EQ(out.report, Expected(c)) << c.frame[1];
  }
}

TEST(LinkTableTest, ShareOfTheTimeOnLineOfAllLinks) {
  // The share column alone: 9-character lines, indent 40 - round(4.5) = 36.
  const std::string frame_top = Spaces(36) + Rule("╔", "═", "╤", "╗", {7});
  const std::string frame_caption = Spaces(36) + "║ %Time ║";
  const std::string frame_separator =
      Spaces(36) + Rule("╟", "─", "┼", "╢", {7});
  const std::string frame_closing = Spaces(36) + Rule("╚", "═", "╧", "╝", {7});
  struct Case {
    std::vector<std::string> times;
    std::vector<std::string> cells;
  } cases[] = {
      {{"01:00", "07:00"}, {" 12.50%", " 87.50%"}},
      // The total grows past 24 hours: 25:30, 1530 minutes.
      {{"20:00", "05:30"}, {" 78.43%", " 21.57%"}},
      {{"00:10"}, {"100.00%"}},
      // A total of zero divides as 1.
      {{"00:00", "00:00"}, {"  0.00%", "  0.00%"}},
      // In double precision 87 / 160 x 100 is 54.374999999999993, below the
      // half: 54.37 (taken in wider precision it would be 54.375, 54.38);
      // 73 / 160 x 100 is 45.625 exactly, rounded away from zero.
      {{"01:27", "01:13"}, {" 54.37%", " 45.63%"}},
  };
  for (const Case& c : cases) {
    std::vector<Link> links;
    for (const std::string& time : c.times) links.push_back({.time = time});
    Outcome out = Call(LinkWorkFile(links), On({KAVMIR_LINK_TIME_SHARE}));
    std::string want =
        kOldReport + CrLf({frame_top, frame_caption, frame_separator});
    for (const std::string& cell : c.cells) {
      want += CrLf({Spaces(36) + "║" + cell + "║"});
    }
    want += CrLf({frame_closing});
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
    EXPECT_EQ(out.report, want) << c.times[0];
  }
}

TEST(LinkTableTest, ReportThatCannotBeOpenedIsNotCreated) {
  Outcome out = Call(LinkWorkFile({{}}), kAllColumns, std::nullopt);
  EXPECT_EQ(out.result, KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(out.report, "<missing>");
}

TEST(LinkTableTest, MissingWorkFileLeavesTheHead) {
  // The head is written first, so the 0x1A at the report's end is cut.
  Outcome out = Call(std::nullopt, kAllColumns, kOldReportWithEnd);
  EXPECT_EQ(out.result, KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(out.report, kOldReport + kHead);
}

TEST(LinkTableTest, EveryFailingOpenClosesAllAndLeavesAtMostTheHead) {
  // Opens: the report, the work file, the work file again.
  struct Case {
    int fail_open;
    int32_t result;
    std::string report;
  } cases[] = {
      {1, KAVMIR_RESULT_REPORT_NOT_OPENED, kOldReportWithEnd},
      {2, KAVMIR_RESULT_WORK_FILE_NOT_OPENED, kOldReport + kHead},
      {3, KAVMIR_RESULT_WORK_FILE_NOT_OPENED, kOldReport + kHead},
  };
  for (const Case& c : cases) {
    CallFolder folder(LinkWorkFile({{.time = "01:00"}}), kOldReportWithEnd);
    FakePlatform platform;
    platform.FailNthOpen(c.fail_open);
    EXPECT_EQ(kavmir::MakeLinkTable(folder.request(), kAllColumns.data()),
              c.result);
    EXPECT_EQ(platform.open_files(), 0) << c.fail_open;
    EXPECT_EQ(folder.Report(), c.report) << c.fail_open;
  }
}

}  // namespace
}  // namespace kavmir_test
