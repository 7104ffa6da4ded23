// SPDX-License-Identifier: MIT
//
// The extended link table, end to end through the shared library; the
// closing of the work file after a failed report opening through the
// library's internals.

#include "reports/links/extended_table.h"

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

// Assumes `ascii` has at most `width` bytes; it pads by bytes, so it is used only for ASCII cells,
// where bytes and columns agree.
std::string PadTo(const std::string& ascii, std::size_t width) {
  return ascii + Spaces(width - ascii.size());
}

// The switch array with the switches `on`.
std::vector<uint8_t> On(std::initializer_list<KavmirExtendedSwitch> on) {
  return SwitchesOn(KAVMIR_EXTENDED_SWITCH_COUNT, on);
}

// Every column: 1 + 74 + 4 = 79 characters, at the margin.
const std::vector<std::size_t> kAllWidths = {16, 22, 14, 22};
// The address column has no switch and is always drawn, so these three switches turn on all four
// columns of `kAllWidths`.
const std::vector<uint8_t> kAllColumns =
    On({KAVMIR_EXTENDED_SYSOP, KAVMIR_EXTENDED_SECOND_AKA,
        KAVMIR_EXTENDED_STATION});
// Head and closing have no indent: at 79 characters the table already starts at the margin. `Rule`
// builds a border from its left corner, fill, junction and right corner over the given column
// widths.
const std::string kAllHead = CrLf({Rule("╔", "═", "╤", "╗", kAllWidths),
                                   "║  FTN Адpес     │      Имя сисоп       │  "
                                   "Втоpое AKA  │      Имя станции     ║",
                                   Rule("╟", "─", "┼", "╢", kAllWidths)});
const std::string kAllClosing = CrLf({Rule("╚", "═", "╧", "╝", kAllWidths)});

// Goes through the shared library's export. The report starts as `old_report` and the table is
// appended to it; `std::nullopt` for `work` means no work file, and for `old_report` means the
// report cannot be opened.
Outcome Call(const std::optional<std::string>& work,
             const std::vector<uint8_t>& switches,
             const std::optional<std::string>& old_report = kOldReport) {
  return CallExport(Library().MakeExtendedTable, work, switches, old_report);
}

TEST(ExtendedTableTest, EmptyWorkFileGivesTheHeadAndTheClosingRow) {
  // An empty work file has no records, yet the frame is still written whole.
  Outcome out = Call(LinkWorkFile({}), kAllColumns);
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, kOldReport + kAllHead + kAllClosing);
}

TEST(ExtendedTableTest, SingleLinkFillsEveryColumn) {
  // The second-address cell takes the second word of `akas`, "2:5020/2". Sysop and station are
  // left-aligned and padded to 22.
  Outcome out = Call(LinkWorkFile({{.address = "2:5020/1",
                                    .akas = "2:5020/1 2:5020/2",
                                    .station = "Станция Север",
                                    .sysop = "Ivan Petrov"}}),
                     kAllColumns);
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report,
            kOldReport + kAllHead +
                CrLf({"║ 2:5020/1       │Ivan Petrov           │2:5020/2     "
                      " │Станция Север         ║"}) +
                kAllClosing);
}

TEST(ExtendedTableTest, LongTextsAreCutToTheirColumns) {
  // The second link has no AKAs, station or sysop, so those three cells are all spaces.
  Outcome out = Call(LinkWorkFile({{.address = "2:5020/1234.5678",
                                    .akas = "2:5020/1 2:5020/1234.5678",
                                    .station = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                                    .sysop = "abcdefghijklmnopqrstuvwxyz0123"},
                                   {.address = "2:5020/123.4567"}}),
                     kAllColumns);
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  // 16 characters of address show 15; 30 of the names show 22; the second
  // address shows 14.
  EXPECT_EQ(out.report,
            kOldReport + kAllHead +
                CrLf({"║ 2:5020/1234.567│abcdefghijklmnopqrstuv│2:5020/1234.56"
                      "│ABCDEFGHIJKLMNOPQRSTUV║",
                      "║ 2:5020/123.4567│" + Spaces(22) + "│" + Spaces(14) +
                          "│" + Spaces(22) + "║"}) +
                kAllClosing);
}

TEST(ExtendedTableTest, AddressColumnAloneWhenEveryColumnIsOff) {
  // 18-character lines, indent 40 - 9 = 31.
  Outcome out = Call(LinkWorkFile({{.address = "2:5020/1",
                                    .akas = "2:5020/1 2:5020/2",
                                    .station = "Station",
                                    .sysop = "Sysop"}}),
                     On({}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  const std::string indent = Spaces(31);
  EXPECT_EQ(out.report, kOldReport + CrLf({indent + "╔" + Rep("═", 16) + "╗",
                                           indent + "║  FTN Адpес     ║",
                                           indent + "╟" + Rep("─", 16) + "╢",
                                           indent + "║ 2:5020/1       ║",
                                           indent + "╚" + Rep("═", 16) + "╝"}));
}

// Traced from the cases: the cell is the text after the first space up to the next space or the
// end. With a leading space that is the first address; with a trailing space, or two spaces in a
// row, it is empty.
TEST(ExtendedTableTest, SecondAddressIsCutOutOfTheAddressList) {
  struct Case {
    std::string akas;
    std::string cell;
  } cases[] = {
      {"", ""},
      {"2:5020/1", "2:5020/1"},
      {"2:5020/1 2:5020/2", "2:5020/2"},
      {"2:5020/1 2:5020/2 2:5020/3", "2:5020/2"},
      {" 2:5020/1 2:5020/2", "2:5020/1"},  // a leading space
      {"2:5020/1 ", ""},                   // the only space is the last
      {"2:5020/1  2:5020/2", ""},          // two spaces in a row
  };
  // Address and second address: 33-character lines, indent 40 - 16 = 24.
  std::vector<Link> links;
  std::string rows;
  for (const Case& c : cases) {
    // Every link has the same address, so only the second-address cell differs between rows, and
    // rows follow the order of `cases`.
    links.push_back({.address = "2:5020/1", .akas = c.akas});
    rows += CrLf({Spaces(24) + "║ 2:5020/1       │" + PadTo(c.cell, 14) + "║"});
  }
  // 1 + 16 + 1 + 14 + 1 = 33 characters per line.
  const std::vector<std::size_t> widths = {16, 14};
  Outcome out = Call(LinkWorkFile(links), On({KAVMIR_EXTENDED_SECOND_AKA}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report,
            kOldReport +
                CrLf({Spaces(24) + Rule("╔", "═", "╤", "╗", widths),
                      Spaces(24) + "║  FTN Адpес     │  Втоpое AKA  ║",
                      Spaces(24) + Rule("╟", "─", "┼", "╢", widths)}) +
                rows + CrLf({Spaces(24) + Rule("╚", "═", "╧", "╝", widths)}));
}

// The work file is opened before the report, so a missing work file leaves the report with its
// 0x1A end, byte for byte.
TEST(ExtendedTableTest, MissingWorkFileLeavesTheReportUntouched) {
  Outcome out = Call(std::nullopt, kAllColumns, kOldReportWithEnd);
  EXPECT_EQ(out.result, KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
  EXPECT_EQ(out.report, kOldReportWithEnd);
}

TEST(ExtendedTableTest, ReportThatCannotBeOpenedIsNotCreated) {
  // "<missing>" shows that no report file exists after the call.
  Outcome out = Call(LinkWorkFile({{}}), kAllColumns, std::nullopt);
  EXPECT_EQ(out.result, KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(out.report, "<missing>");
}

// Calls the internal `kavmir::MakeExtendedTable` directly rather than the library export, so the
// fake platform sees its opens. `FailNthOpen(n)` makes the nth open fail.
TEST(ExtendedTableTest, EveryFailingOpenClosesAllAndWritesNothing) {
  // Opens: the work file, then the report.
  struct Case {
    int fail_open;
    int32_t result;
  } cases[] = {
      {1, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {2, KAVMIR_RESULT_REPORT_NOT_OPENED},
  };
  for (const Case& c : cases) {
    CallFolder folder(LinkWorkFile({{}}), kOldReportWithEnd);
    FakePlatform platform;
    platform.FailNthOpen(c.fail_open);
    EXPECT_EQ(kavmir::MakeExtendedTable(folder.request(), kAllColumns.data()),
              c.result);
    // The count equals the failing open, so nothing more is opened after a failure; no open files
    // remain, and the report is unchanged.
    EXPECT_EQ(platform.opens(), c.fail_open);
    EXPECT_EQ(platform.open_files(), 0) << c.fail_open;
    EXPECT_EQ(folder.Report(), kOldReportWithEnd) << c.fail_open;
  }
}

}  // namespace
}  // namespace kavmir_test
