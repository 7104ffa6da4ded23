// SPDX-License-Identifier: MIT
//
// The Dial-Up lines table as a whole: the internal entry with a fixed date
// from the fake platform, and the export as a host calls it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "report_call.h"
#include "reports/occupancy/lines_table.h"
#include "test_support.h"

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

// Frame lines: columns of 3, 35, 6 and 30 characters, 79 in all, so no
// line is indented.
const std::string kTopBorder =
    "╔═══╤" + Rep("═", 35) + "╤" + Rep("═", 6) + "╤" + Rep("═", 30) + "╗";
const std::string kCaptionRow =
    "║ # │             Имя линии             │Вpемя │             Даты         "
    "    ║";
const std::string kSeparatorRow = "╟" + Rep("─", 3) + "┼" + Rep("─", 35) + "┼" +
                                  Rep("─", 6) + "┼" + Rep("─", 30) + "╢";
const std::string kClosingRow = "╚" + Rep("═", 3) + "╧" + Rep("═", 35) + "╧" +
                                Rep("═", 6) + "╧" + Rep("═", 30) + "╝";

// One data row from its four cells, each given at its full width.
std::string Row(const std::string& number, const std::string& name,
                const std::string& hours, const std::string& dates) {
  return "║" + number + "│" + name + "│" + hours + "│" + dates + "║";
}

// The table with these data rows, as CP866 CR LF lines.
std::string Table(const std::vector<std::string>& rows) {
  std::string out = Cp(kTopBorder) + "\r\n" + Cp(kCaptionRow) + "\r\n" +
                    Cp(kSeparatorRow) + "\r\n";
  for (const std::string& row : rows) out += Cp(row) + "\r\n";
  return out + Cp(kClosingRow) + "\r\n";
}

// A text its field holds whole.
void SetText(std::uint8_t* field, std::size_t size, const std::string& text) {
  EXPECT_EQ(KavmirSetShortText(field, size, text.data(), text.size()),
            text.size());
}

// A record of the host: every byte the table must not read is 0xEE.
LineRecord Line(const std::string& name_utf8, std::int32_t days_back,
                const std::string& from_hour, const std::string& to_hour) {
  LineRecord record;
  std::memset(&record, 0xEE, sizeof record);
  std::string name = Cp(name_utf8);
  SetText(record.LineName, sizeof record.LineName, name);
  auto bits = static_cast<std::uint32_t>(days_back);
  for (int i = 0; i < 4; ++i) {
    record.DaysBack[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  SetText(record.FromHour, sizeof record.FromHour, from_hour);
  SetText(record.ToHour, sizeof record.ToHour, to_hour);
  return record;
}

class LinesTableTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_.today = {2026, 12, 13}; }

  std::int32_t Run(const std::vector<LineRecord>& records, std::int32_t count) {
    return MakeLinesTable(folder_.request(), records.data(), count);
  }
  std::int32_t Run(const std::vector<LineRecord>& records) {
    return Run(records, static_cast<std::int32_t>(records.size()));
  }
  std::string Appended() const { return folder_.Appended(); }

  CallFolder folder_{std::nullopt};  // no work file: the table reads none
  FakePlatform platform_;
};

TEST_F(LinesTableTest, CountOfZeroOrLessWritesTheFrameOnly) {
  std::vector<LineRecord> one = {Line("Modem", 0, "00", "24")};
  for (std::int32_t count : {0, -1, kMin32}) {
    folder_.WriteReport(kOldReport);
    EXPECT_EQ(Run(one, count), KAVMIR_RESULT_DONE);
    EXPECT_EQ(Appended(), Table({})) << count;
  }
  EXPECT_EQ(platform_.open_files(), 0);
}

TEST_F(LinesTableTest, DatesCountBackFromTheDayOfTheCall) {
  struct Case {
    platform::LocalDate today;
    std::int32_t days_back;
    std::string dates;  // the cell, 30 characters
  } cases[] = {
      {{2026, 3, 1}, 1, " 28-Feb-2026 - 1-Mar-2026" + Spaces(5)},
      {{2024, 3, 1}, 1, " 29-Feb-2024 - 1-Mar-2024" + Spaces(5)},
      {{2100, 3, 1}, 1, " 28-Feb-2100 - 1-Mar-2100" + Spaces(5)},
      {{2026, 12, 31}, 0, " 31-Dec-2026 - 1-Jan-2027" + Spaces(5)},
      {{2026, 1, 5}, 400, " 1-Dec-2024 - 2-Dec-2024" + Spaces(6)},
      // Little-endian: the byte 0x01 at offset 513 is 256 days.
      {{2026, 12, 13}, 256, " 1-Apr-2026 - 2-Apr-2026" + Spaces(6)},
      // A negative count lies after the day of the call.
      {{2026, 12, 13}, -30, " 12-Jan-2027 - 13-Jan-2027" + Spaces(4)},
  };
  for (const Case& c : cases) {
    platform_.today = c.today;
    folder_.WriteReport(kOldReport);
    EXPECT_EQ(Run({Line("Modem", c.days_back, "8", "20")}), KAVMIR_RESULT_DONE);
    EXPECT_EQ(Appended(),
              Table({Row(" 1 ", " Modem" + Spaces(29), "  8-20", c.dates)}))
        << c.today.year << "-" << c.today.month << "-" << c.today.day << " "
        << c.days_back;
  }
}

TEST_F(LinesTableTest, CellsArePaddedAndCut) {
  const std::string dates = " 13-Dec-2026 - 14-Dec-2026" + Spaces(4);
  std::vector<LineRecord> records = {
      Line("Линия 1", 0, "23", "07"),
      // 40 characters: the cell keeps a space and the first 34.
      Line("0123456789012345678901234567890123456789", 0, "8", "7"),
      Line("", 0, "", ""), Line("Fax", 0, "9", "")};
  // A length byte above 2 reads only the two characters the field holds.
  records.push_back(Line("Modem", 0, "12", "34"));
  records.back().FromHour[0] = 200;
  records.back().ToHour[0] = 3;

  EXPECT_EQ(Run(records), KAVMIR_RESULT_DONE);
  EXPECT_EQ(
      Appended(),
      Table({Row(" 1 ", " Линия 1" + Spaces(27), " 23-07", dates),
             Row(" 2 ", " 0123456789012345678901234567890123", "   8-7", dates),
             Row(" 3 ", Spaces(35), "     -", dates),
             Row(" 4 ", " Fax" + Spaces(31), "    9-", dates),
             Row(" 5 ", " Modem" + Spaces(29), " 12-34", dates)}));
}

TEST_F(LinesTableTest, RowNumbersFromOneHundredShowTwoDigits) {
  std::vector<LineRecord> records(100, Line("Modem", 0, "0", "9"));
  EXPECT_EQ(Run(records), KAVMIR_RESULT_DONE);
  std::string appended = Appended();
  // Lines 1 to 3 are the head; row i is line 3 + i.
  std::vector<std::string> lines;
  for (std::size_t at = 0, end;
       (end = appended.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(appended.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 104u);
  const std::string rest = "│ Modem" + Spaces(29) + "│   0-9│ 13-Dec-2026 - " +
                           "14-Dec-2026" + Spaces(4) + "║";
  EXPECT_EQ(lines[3 + 9 - 1], Cp("║ 9 " + rest));
  EXPECT_EQ(lines[3 + 99 - 1], Cp("║ 99" + rest));
  EXPECT_EQ(lines[3 + 100 - 1], Cp("║ 10" + rest));
}

TEST_F(LinesTableTest, DaysBackAtTheEndsOfTheRangeFinishQuickly) {
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({Line("Old", kMax32, "0", "1"), Line("New", kMin32, "0", "1"),
                 Line("Now", 0, "0", "1")}),
            KAVMIR_RESULT_DONE);
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(1));
  // 4 June of the year -5877584 and 23 June of 5881637 (proleptic
  // Gregorian); the cells are cut to 30 characters.
  EXPECT_EQ(Appended(), Table({Row(" 1 ", " Old" + Spaces(31), "   0-1",
                                   " 4-Jun--5877584 - 5-Jun--58775"),
                               Row(" 2 ", " New" + Spaces(31), "   0-1",
                                   " 23-Jun-5881637 - 24-Jun-58816"),
                               Row(" 3 ", " Now" + Spaces(31), "   0-1",
                                   " 13-Dec-2026 - 14-Dec-2026" + Spaces(4))}));
}

TEST_F(LinesTableTest, MissingReportGives48AndIsNotCreated) {
  ReportRequest request =
      kavmir_test::Request(folder_.dir(), "unused", "missing.txt");
  std::vector<LineRecord> one = {Line("Modem", 0, "0", "1")};
  EXPECT_EQ(MakeLinesTable(request, one.data(), 1),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_FALSE(folder_.dir().Exists("missing.txt"));
  EXPECT_EQ(platform_.open_files(), 0);
}

// Through the exported function, as the host calls it: the cases that do
// not depend on the date.
TEST(LinesTableExportTest, FrameOnlyAndMissingReport) {
  const auto& api = kavmir_test::Library();
  ASSERT_NE(api.MakeLinesTable, nullptr);
  TempDir dir;
  dir.Write("report.txt", "");
  LineRecord record = Line("Modem", 0, "0", "1");
  const std::int32_t zero = 0;
  ReportRequest request = kavmir_test::Request(dir, "unused", "report.txt");
  EXPECT_EQ(api.MakeLinesTable(&request, &record, &zero), KAVMIR_RESULT_DONE);
  EXPECT_EQ(dir.Read("report.txt").value(), Table({}));

  const std::int32_t one = 1;
  ReportRequest missing = kavmir_test::Request(dir, "unused", "missing.txt");
  EXPECT_EQ(api.MakeLinesTable(&missing, &record, &one),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_FALSE(dir.Exists("missing.txt"));
}

}  // namespace
}  // namespace kavmir
