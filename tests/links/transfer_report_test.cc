// SPDX-License-Identifier: MIT
//
// MakeTransferTable end to end: the table of traffic by mail kind and its
// bar chart, written through the exported function of the shared library.
// The failing opens are driven through the internal entry, which the fake
// platform of this program can reach.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "frame/call_files.h"
#include "report_call.h"
#include "reports/links/transfer_table.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir {
namespace {

using kavmir_test::CallFolder;
using kavmir_test::Cp;
using kavmir_test::CrLf;
using kavmir_test::FakePlatform;
using kavmir_test::Library;
using kavmir_test::Rep;
using kavmir_test::Spaces;
using kavmir_test::operator+;

constexpr std::size_t kAddress = KAVMIR_TRANSFER_ADDRESS;
constexpr std::size_t kNet = KAVMIR_TRANSFER_NETMAIL;
constexpr std::size_t kEcho = KAVMIR_TRANSFER_ECHOMAIL;
constexpr std::size_t kFilesGroup = KAVMIR_TRANSFER_FILES;
constexpr std::size_t kChart = KAVMIR_TRANSFER_BAR_CHART;
constexpr std::size_t kTable = KAVMIR_TRANSFER_TABLE;
// The switch array with every part on.
const std::vector<std::uint8_t> kEveryPart =
    kavmir_test::SwitchesOn<KavmirTransferSwitch>(
        KAVMIR_TRANSFER_SWITCH_COUNT,
        {KAVMIR_TRANSFER_ADDRESS, KAVMIR_TRANSFER_NETMAIL,
         KAVMIR_TRANSFER_ECHOMAIL, KAVMIR_TRANSFER_FILES,
         KAVMIR_TRANSFER_BAR_CHART, KAVMIR_TRANSFER_TABLE});

// One record of the traffic work file: the address and lines 2 to 17.
std::string Link(std::string_view address,
                 const std::vector<std::int64_t>& values) {
  return kavmir_test::TrafficWorkFile(
      {kavmir_test::TrafficOf(std::string(address), values)});
}

// `record` with line `line` (2 to 17) holding `bytes`, which no host writes.
std::string WithLine(const std::string& record, std::size_t line,
                     std::string_view bytes) {
  return kavmir_test::WithLine(record, kavmir_test::kTrafficLines, 0, line,
                               bytes);
}

// A link with only netmail sent and TICs received: every sent share but
// netmail and every received share but TICs is 0.
std::string NetmailOutTicsIn(std::string_view address) {
  return Link(address, {0, 7, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// --- Expected lines ----------------------------------------------------------

// The head with every part on: 79 wide, at the margin.
const std::vector<std::string> kFullHead = {
    "╔" + Rep("═", 17) + "╤" + Rep("═", 19) + "╤" + Rep("═", 19) + "╤" +
        Rep("═", 19) + "╗",
    "║" + Spaces(17) + "│       Hетмейл     │      Эхомейл      │" +
        "    Файлы и TIC`и  ║",
    "║    FTN Адpес    ├" + Rep("─────┬──────┬──────┼", 2) +
        "─────┬──────┬──────╢",
    "║" + Spaces(17) + "│" + Rep("  N  │ Посл.│Получ.│", 2) +
        "  N  │ Посл.│Получ.║",
    "╟" + Rep("─", 17) + Rep("┼─────┼──────┼──────", 3) + "╢",
};
const std::string kFullClosing =
    "╚" + Rep("═", 17) + Rep("╧═════╧══════╧══════", 3) + "╝";

const std::string kLegend =
    Spaces(15) + " N - Hетмейл;  E - Эхомейл;  F - Файлы;  T - TIC`и";

// Band lines 5 to 8 under `links` blocks.
std::vector<std::string> BandFoot(std::size_t links) {
  return {Spaces(7) + Rep(Rep("─", 17) + " ", links),
          Spaces(7) + Rep("NEFT NEFT         ", links),
          Spaces(7) + Rep("Посл Получ.       ", links), Spaces(7)};
}

// --- Fixture -----------------------------------------------------------------

class TransferReportTest : public ::testing::Test {
 protected:
  // Runs the export with the switches `on` on a work file of `work`; the
  // report starts as kOldReport.
  std::int32_t Run(const std::vector<std::size_t>& on,
                   const std::optional<std::string>& work) {
    folder_ = std::make_unique<CallFolder>(work);
    std::uint8_t switches[KAVMIR_TRANSFER_SWITCH_COUNT] = {};
    for (std::size_t index : on) switches[index] = 1;
    EXPECT_NE(Library().MakeTransferTable, nullptr);
    if (Library().MakeTransferTable == nullptr) return -1;
    return Library().MakeTransferTable(&folder_->request(), switches);
  }
  // What the call appended to the report.
  std::string Appended() const { return folder_->Appended(); }

  std::unique_ptr<CallFolder> folder_;
};

// --- The table ---------------------------------------------------------------

TEST_F(TransferReportTest, EmptyWorkFileGivesHeadClosingEmptyLineAndLegend) {
  EXPECT_EQ(Run({kAddress, kNet, kEcho, kFilesGroup, kChart, kTable}, ""),
            KAVMIR_RESULT_DONE);
  EXPECT_EQ(Appended(), CrLf(kFullHead + std::vector<std::string>{
                                             kFullClosing, "", kLegend}));
}

TEST_F(TransferReportTest, HeadFollowsTheSwitchedOnParts) {
  struct Case {
    std::vector<std::size_t> on;
    std::vector<std::string> lines;  // five head lines and the closing row
  } cases[] = {
      // The address column alone: 19 wide, indent 40 - 10 = 30; its caption
      // line ends in "║".
      {{kAddress, kTable},
       {Spaces(30) + "╔" + Rep("═", 17) + "╗",
        Spaces(30) + "║" + Spaces(17) + "║", Spaces(30) + "║    FTN Адpес    ║",
        Spaces(30) + "║" + Spaces(17) + "║",
        Spaces(30) + "╟" + Rep("─", 17) + "╢",
        Spaces(30) + "╚" + Rep("═", 17) + "╝"}},
      // One group alone: 21 wide, indent 40 - 10 = 30.
      {{kEcho, kTable},
       {Spaces(30) + "╔" + Rep("═", 19) + "╗",
        Spaces(30) + "║      Эхомейл      ║",
        Spaces(30) + "║─────┬──────┬──────╢",
        Spaces(30) + "║  N  │ Посл.│Получ.║",
        Spaces(30) + "╟─────┼──────┼──────╢",
        Spaces(30) + "╚═════╧══════╧══════╝"}},
      // Address and files: 39 wide, indent 40 - 20 = 20.
      {{kAddress, kFilesGroup, kTable},
       {Spaces(20) + "╔" + Rep("═", 17) + "╤" + Rep("═", 19) + "╗",
        Spaces(20) + "║" + Spaces(17) + "│    Файлы и TIC`и  ║",
        Spaces(20) + "║    FTN Адpес    ├─────┬──────┬──────╢",
        Spaces(20) + "║" + Spaces(17) + "│  N  │ Посл.│Получ.║",
        Spaces(20) + "╟" + Rep("─", 17) + "┼─────┼──────┼──────╢",
        Spaces(20) + "╚" + Rep("═", 17) + "╧═════╧══════╧══════╝"}},
      // No part: one character per line, indent 40; separator and closing
      // row as any table without columns has them.
      {{kTable},
       {Spaces(40) + "╔", Spaces(40) + "║", Spaces(40) + "║", Spaces(40) + "║",
        Spaces(40) + "╢", Spaces(40) + "╝"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.on, ""), KAVMIR_RESULT_DONE);
    EXPECT_EQ(Appended(), CrLf(c.lines + std::vector<std::string>{""}))
        << c.lines[0];
  }
}

TEST_F(TransferReportTest, SingleLinkGivesOneRowAndOneBand) {
  EXPECT_EQ(Run({kAddress, kNet, kEcho, kFilesGroup, kChart, kTable},
                Link("2:5020/1", {2048, 1536, 6144, 512,  // N, E
                                  100, 1000, 200, 24,     // F, T
                                  3, 10, 1, 2,            // items
                                  4, 20, 3, 4})),
            KAVMIR_RESULT_DONE);
  // Items 3 + 4, 10 + 20, 1 + 2 + 3 + 4; files sent 1000 + 24 = 1024,
  // received 100 + 200.
  const std::string row =
      "║ 2:5020/1        │    7│  1.5K│  2.0K│   30│  512b│  6.0K│   10│"
      "  1.0K│  300b║";
  // Sent of 3072: N 50, E 17, F 33, T 1. Received of 8492: N 24, E 72,
  // F 1, T 2.
  const std::vector<std::string> band = {
      Spaces(6) + Spaces(5) + "2:5020/1" + Spaces(5),
      "",
      " 100% │" + Spaces(18),
      "      │" +
          std::string("    "
                      " "
                      " ▒  ") +
          Spaces(9),
      "      │" +
          std::string("░ ▓ "
                      " "
                      " ▒  ") +
          Spaces(9),
      "      │" +
          std::string("▄▄▄▄"
                      " "
                      "▄▄▄▄") +
          Spaces(9),
  };
  EXPECT_EQ(Appended(),
            CrLf(kFullHead + std::vector<std::string>{row, kFullClosing, ""} +
                 band + BandFoot(1) + std::vector<std::string>{kLegend}));
}

TEST_F(TransferReportTest, AddressIsCutInTheTableAndWholeInTheChart) {
  // 20 characters: the table shows the first 16; the chart writes it whole,
  // which pushes the next address of the band two columns right.
  EXPECT_EQ(Run({kAddress, kChart, kTable},
                Link("2:5020/1234.5678@fid",
                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                    Link("2:5020/2",
                         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
            KAVMIR_RESULT_DONE);
  const std::string indent = Spaces(30);
  EXPECT_EQ(
      Appended(),
      CrLf({indent + "╔" + Rep("═", 17) + "╗", indent + "║" + Spaces(17) + "║",
            indent + "║    FTN Адpес    ║", indent + "║" + Spaces(17) + "║",
            indent + "╟" + Rep("─", 17) + "╢", indent + "║ 2:5020/1234.5678║",
            indent + "║ 2:5020/2        ║", indent + "╚" + Rep("═", 17) + "╝",
            "",
            Spaces(6) + "2:5020/1234.5678@fid" + Spaces(5) + "2:5020/2" +
                Spaces(5),
            "", " 100% │" + Spaces(36), "      │" + Spaces(36),
            "      │" + Spaces(36), "      │" + Spaces(36)}) +
          CrLf(BandFoot(2)) + CrLf({kLegend}));
}

TEST_F(TransferReportTest, ItemCountsReadWithoutUnit) {
  // Netmail items 1000 + 536 = 1536 read as 1.5; 999 + 0 as 999.
  EXPECT_EQ(Run({kNet, kTable}, Link("1:1/1", {2097152, 1000, 0, 0, 0, 0, 0, 0,
                                               1000, 0, 0, 0, 536, 0, 0, 0}) +
                                    Link("1:1/2", {0, 0, 0, 0, 0, 0, 0, 0, 999,
                                                   0, 0, 0, 0, 0, 0, 0})),
            KAVMIR_RESULT_DONE);
  const std::string indent = Spaces(30);  // 21 wide
  EXPECT_EQ(
      Appended(),
      CrLf({indent + "╔" + Rep("═", 19) + "╗", indent + "║       Hетмейл     ║",
            indent + "║─────┬──────┬──────╢", indent + "║  N  │ Посл.│Получ.║",
            indent + "╟─────┼──────┼──────╢", indent + "║  1.5│ 1000b│  2.0M║",
            indent + "║  999│    0b│    0b║", indent + "╚═════╧══════╧══════╝",
            ""}));
}

TEST_F(TransferReportTest, TableTakesAMalformedValueAsRead) {
  EXPECT_EQ(Run({kAddress, kNet, kTable},
                // Netmail bytes sent (line 3) of "12x": read as 0.
                WithLine(Link("1:1/1",
                              {5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
                         3, "12x")),
            KAVMIR_RESULT_DONE);
  const std::string indent = Spaces(20);  // 39 wide
  EXPECT_EQ(Appended(),
            CrLf({indent + "╔" + Rep("═", 17) + "╤" + Rep("═", 19) + "╗",
                  indent + "║" + Spaces(17) + "│       Hетмейл     ║",
                  indent + "║    FTN Адpес    ├─────┬──────┬──────╢",
                  indent + "║" + Spaces(17) + "│  N  │ Посл.│Получ.║",
                  indent + "╟" + Rep("─", 17) + "┼─────┼──────┼──────╢",
                  indent + "║ 1:1/1           │    2│    0b│    5b║",
                  indent + "╚" + Rep("═", 17) + "╧═════╧══════╧══════╝", ""}));
}

// --- The chart and the table switches ----------------------------------------

TEST_F(TransferReportTest, ChartWithoutTheTable) {
  EXPECT_EQ(Run({kChart, kAddress, kNet}, NetmailOutTicsIn("2:5020/1")),
            KAVMIR_RESULT_DONE);
  // Sent netmail 100 %, received TICs 100 %.
  EXPECT_EQ(Appended(), CrLf({"", Spaces(11) + "2:5020/1" + Spaces(5), "",
                              " 100% │░" + Spaces(7) + "▓" + Spaces(9),
                              "      │░" + Spaces(7) + "▓" + Spaces(9),
                              "      │░" + Spaces(7) + "▓" + Spaces(9),
                              "      │▄" + Spaces(7) + "▄" + Spaces(9)}) +
                            CrLf(BandFoot(1)) + CrLf({kLegend}));
}

TEST_F(TransferReportTest, NeitherSectionWritesOneEmptyLine) {
  EXPECT_EQ(
      Run({kAddress, kNet, kEcho, kFilesGroup}, NetmailOutTicsIn("2:5020/1")),
      KAVMIR_RESULT_DONE);
  EXPECT_EQ(Appended(), "\r\n");
  // Neither section reads the work file, so it need not exist.
  EXPECT_EQ(Run({}, std::nullopt), KAVMIR_RESULT_DONE);
  EXPECT_EQ(Appended(), "\r\n");
}

// --- The bar chart -----------------------------------------------------------

TEST_F(TransferReportTest, SharesReachTheirRows) {
  EXPECT_EQ(
      Run({kChart},
          // Sent N 75, E 25; received N 76, E 24.
          Link("1:1/1", {76, 75, 24, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
              // Sent of 1000: N 50, E 48.5 -> 48, F 1, T 0.5 -> 0.
              // Received of 1000: N 0.4 -> 0, F 50, T 49.6 -> 50.
              Link("2:2/22",
                   {4, 500, 0, 485, 500, 10, 496, 5, 0, 0, 0, 0, 0, 0, 0, 0}) +
              // Nothing sent (total taken as 1); received E 100.
              Link("3:3/333",
                   {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
      KAVMIR_RESULT_DONE);
  // Addresses of 5, 6 and 7 characters: 9 - 2, 9 - 3 and 9 - 4 leading
  // spaces.
  const std::string addresses = Spaces(6) + Spaces(7) + "1:1/1" + Spaces(6) +
                                Spaces(6) + "2:2/22" + Spaces(6) + Spaces(5) +
                                "3:3/333" + Spaces(6);
  const std::string blank = Spaces(18);
  EXPECT_EQ(Appended(),
            CrLf({"", addresses, "",
                  " 100% │" + std::string("     ░   ") + Spaces(9) + blank +
                      "      ▒  " + Spaces(9),
                  "      │" + std::string("░    ░   ") + Spaces(9) + blank +
                      "      ▒  " + Spaces(9),
                  "      │" + std::string("░    ░   ") + Spaces(9) +
                      "░▒     ▓▓" + Spaces(9) + "      ▒  " + Spaces(9),
                  "      │" + std::string("▄▄   ▄▄  ") + Spaces(9) +
                      "▄▄▄    ▄▄" + Spaces(9) + "      ▄  " + Spaces(9)}) +
                CrLf(BandFoot(3)) + CrLf({kLegend}));
}

// Band lines 1 to 4 of NetmailOutTicsIn links, `links` of them side by side.
std::vector<std::string> NetmailOutTicsInBars(std::size_t links) {
  // Sent netmail in column 1, received TICs in column 9.
  const std::string bar = "░" + Spaces(7) + "▓" + Spaces(9);
  const std::string foot = "▄" + Spaces(7) + "▄" + Spaces(9);
  return {" 100% │" + Rep(bar, links), "      │" + Rep(bar, links),
          "      │" + Rep(bar, links), "      │" + Rep(foot, links)};
}

TEST_F(TransferReportTest, FiveLinksGiveBandsOfFourAndOne) {
  std::string work;
  for (const char* address :
       {"2:5020/1", "2:5020/2", "2:5020/3", "2:5020/4", "2:5020/5"}) {
    work += NetmailOutTicsIn(address);
  }
  EXPECT_EQ(Run({kChart}, work), KAVMIR_RESULT_DONE);
  auto field = [](const char* address) {
    return Spaces(5) + address + Spaces(5);
  };
  // A full band: address line 6 + 4 x 18 = 78, band lines 7 + 4 x 18 = 79.
  const std::string first_addresses = Spaces(6) + field("2:5020/1") +
                                      field("2:5020/2") + field("2:5020/3") +
                                      field("2:5020/4");
  ASSERT_EQ(first_addresses.size(), 78u);
  EXPECT_EQ(Appended(),
            CrLf(std::vector<std::string>{"", first_addresses, ""} +
                 NetmailOutTicsInBars(4) + BandFoot(4) +
                 std::vector<std::string>{Spaces(6) + field("2:5020/5"), ""} +
                 NetmailOutTicsInBars(1) + BandFoot(1) +
                 std::vector<std::string>{kLegend}));
}

TEST_F(TransferReportTest, MalformedIntegerOrEmptyAddressEndsTheBand) {
  const std::string bad_values =
      // Echomail bytes sent (line 5) of "1x".
      WithLine(
          Link("2:5020/9", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}), 5,
          "1x");
  const std::string empty_address =
      Link("", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const std::string& middle : {bad_values, empty_address}) {
    EXPECT_EQ(Run({kChart}, NetmailOutTicsIn("2:5020/1") + middle +
                                NetmailOutTicsIn("2:5020/3")),
              KAVMIR_RESULT_DONE);
    // The record that ends the band is dropped; the next band starts with
    // the record after it and ends at the end of the data.
    EXPECT_EQ(
        Appended(),
        CrLf(std::vector<std::string>{"", Spaces(11) + "2:5020/1" + Spaces(5),
                                      ""} +
             NetmailOutTicsInBars(1) + BandFoot(1) +
             std::vector<std::string>{Spaces(11) + "2:5020/3" + Spaces(5), ""} +
             NetmailOutTicsInBars(1) + BandFoot(1) +
             std::vector<std::string>{kLegend}))
        << middle;
  }
}

// --- Failing opens -----------------------------------------------------------

TEST_F(TransferReportTest, MissingFilesThroughTheExport) {
  const std::vector<std::uint8_t> switches = kEveryPart;
  const kavmir_test::Outcome no_report = kavmir_test::CallExport(
      Library().MakeTransferTable, NetmailOutTicsIn("2:5020/1"), switches,
      std::nullopt);
  EXPECT_EQ(no_report.result, KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(no_report.report, "<missing>");

  // A missing work file: the head of the table stays.
  EXPECT_EQ(
      Run({kAddress, kNet, kEcho, kFilesGroup, kChart, kTable}, std::nullopt),
      KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(Appended(), CrLf(kFullHead));
  // Without the table: the empty line stays.
  EXPECT_EQ(Run({kChart}, std::nullopt), KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(Appended(), "\r\n");
}

TEST_F(TransferReportTest, EachFailingOpenKeepsWhatWasWrittenBeforeIt) {
  const std::string head = CrLf(kFullHead);
  const std::string table =
      head + CrLf({"║ 2:5020/1        │    0│    7b│    0b│    0│    0b│    0b│"
                   "    0│    0b│    9b║",
                   kFullClosing, ""});
  struct Case {
    int fail_open_number;  // report, work for the table, work for the chart
    std::int32_t want;
    std::string appended;
  } cases[] = {
      {1, KAVMIR_RESULT_REPORT_NOT_OPENED, ""},
      {2, KAVMIR_RESULT_WORK_FILE_NOT_OPENED, head},
      {3, KAVMIR_RESULT_WORK_FILE_NOT_OPENED, table},
      {0, KAVMIR_RESULT_DONE,
       table + CrLf(std::vector<std::string>{
                        Spaces(11) + "2:5020/1" + Spaces(5), ""} +
                    NetmailOutTicsInBars(1) + BandFoot(1) +
                    std::vector<std::string>{kLegend})},
  };
  for (const Case& c : cases) {
    CallFolder folder(NetmailOutTicsIn("2:5020/1"));
    FakePlatform platform;
    platform.FailNthOpen(c.fail_open_number);
    std::vector<std::uint8_t> switches = kEveryPart;
    EXPECT_EQ(MakeTransferTable(folder.request(), switches.data()), c.want)
        << c.fail_open_number;
    EXPECT_EQ(platform.open_files(), 0) << c.fail_open_number;
    EXPECT_EQ(folder.Appended(), c.appended) << c.fail_open_number;
  }
}

}  // namespace
}  // namespace kavmir
