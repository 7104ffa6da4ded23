// SPDX-License-Identifier: MIT
//
// kavmir-report end to end: the program run as a person or a script runs
// it, on small work files, with the reports compared to tables worked out
// by hand and with the exit codes of its error paths.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_support.h"
#include "kavmir/kavmir.h"
#include "switches.h"
#include "test_support.h"

namespace {

using kavmir_test::Cp;
using kavmir_test::CrLf;
using kavmir_test::Indented;
using kavmir_test::Rep;
using kavmir_test::Result;
using kavmir_test::RunCli;
using kavmir_test::Shown;
using kavmir_test::Spaces;
using kavmir_test::TempDir;

// One session record (12 lines), or a numbered one (13 lines).
std::string Session(const std::string& flags, const std::string& address,
                    const std::string& speed, const std::string& sent,
                    const std::string& start, const std::string& end) {
  // Fields three to six are left empty and the two after the bytes sent are "0", so only the
  // flags, address, speed, bytes sent and the two times differ between the records the tests
  // build; the flags 256 and 4352 are the incoming session and the BBS call of
  // DetailAppendsTheChosenColumnsAndShowsThem.
  return CrLf(
      {flags, address, "", "", "", "", speed, sent, "0", "0", start, end});
}

// --- Switch records ----------------------------------------------------------

struct Mapping {
  // The name as given to --columns or --without.
  std::string column;
  // The switch byte the name turns on, as --print-switches lists it.
  int index;
};

// Every column and section name of each subcommand, the switch byte it
// stands for, and the subcommand's table of names.
struct Command {
  // The program's own switch table for the subcommand, which Resolved hands to ResolveSwitches in
  // process.
  const kavmir_report::SwitchTable* table;
  // Every name of the subcommand; with none of the switch options given, --print-switches must
  // list exactly these indices.
  std::vector<Mapping> mappings;
};

// The map is built once, on the first call, by the lambda, and is held through a pointer that is
// never deleted, so it stays valid to the end of the process; detail and detail-multi share both
// their table and their names.
const std::map<std::string, Command>& Commands() {
  static const auto* commands = [] {
    const std::vector<Mapping> detail = {
        {"address", KAVMIR_DETAIL_ADDRESS},
        {"sent", KAVMIR_DETAIL_BYTES_SENT},
        {"received", KAVMIR_DETAIL_BYTES_RECEIVED},
        {"total", KAVMIR_DETAIL_BYTES_TOTAL},
        {"cps", KAVMIR_DETAIL_CPS},
        {"dce", KAVMIR_DETAIL_DCE},
        {"start", KAVMIR_DETAIL_START},
        {"duration", KAVMIR_DETAIL_DURATION},
        {"end", KAVMIR_DETAIL_END},
        {"status", KAVMIR_DETAIL_STATUS},
        {"bbs-rows", KAVMIR_DETAIL_BBS_ROWS}};
    // The TCP/IP detail table has no DCE column, so its names are the detail names without dce.
    std::vector<Mapping> detail_tcpip = detail;
    std::erase_if(detail_tcpip, [](const Mapping& m) {
      return m.index == KAVMIR_DETAIL_DCE;
    });
    const std::vector<Mapping> summary = {
        {"all-row", KAVMIR_SUMMARY_ALL_ROW},
        {"bbs-row", KAVMIR_SUMMARY_BBS_ROW},
        {"incoming-row", KAVMIR_SUMMARY_INCOMING_ROW},
        {"outgoing-row", KAVMIR_SUMMARY_OUTGOING_ROW},
        {"aborted-row", KAVMIR_SUMMARY_ABORTED_ROW},
        {"sent", KAVMIR_SUMMARY_SENT},
        {"received", KAVMIR_SUMMARY_RECEIVED},
        {"total", KAVMIR_SUMMARY_TOTAL},
        {"cps", KAVMIR_SUMMARY_CPS},
        {"online", KAVMIR_SUMMARY_ONLINE},
        {"time-histogram", KAVMIR_SUMMARY_TIME_HISTOGRAM},
        {"sessions-histogram", KAVMIR_SUMMARY_SESSIONS_HISTOGRAM},
        {"speed-section", KAVMIR_SUMMARY_SPEED_SECTION},
        {"sessions-share", KAVMIR_SUMMARY_SESSIONS_SHARE},
        {"time-share", KAVMIR_SUMMARY_TIME_SHARE},
        {"bar-spacer", KAVMIR_SUMMARY_BAR_SPACER}};
    // The TCP/IP summary has neither the BBS row nor the speed section, so those two names are
    // dropped from the summary list.
    std::vector<Mapping> summary_tcpip = summary;
    std::erase_if(summary_tcpip, [](const Mapping& m) {
      return m.index == KAVMIR_SUMMARY_BBS_ROW ||
             m.index == KAVMIR_SUMMARY_SPEED_SECTION;
    });
    using namespace kavmir_report;
    return new std::map<std::string, Command>{
        {"detail", {&kDetailSwitches, detail}},
        {"detail-multi", {&kDetailSwitches, detail}},
        {"detail-tcpip", {&kDetailTcpIpSwitches, detail_tcpip}},
        {"summary", {&kSummarySwitches, summary}},
        {"summary-tcpip", {&kSummaryTcpIpSwitches, summary_tcpip}},
        {"links",
         {&kLinkSwitches,
          {{"address", KAVMIR_LINK_ADDRESS},
           {"sessions", KAVMIR_LINK_SESSIONS},
           {"sent", KAVMIR_LINK_SENT},
           {"received", KAVMIR_LINK_RECEIVED},
           {"total", KAVMIR_LINK_TOTAL},
           {"time", KAVMIR_LINK_TIME},
           {"time-share", KAVMIR_LINK_TIME_SHARE},
           {"mailer", KAVMIR_LINK_MAILER}}}},
        {"traffic",
         {&kTrafficSwitches,
          {{"address", KAVMIR_TRANSFER_ADDRESS},
           {"netmail", KAVMIR_TRANSFER_NETMAIL},
           {"echomail", KAVMIR_TRANSFER_ECHOMAIL},
           {"files", KAVMIR_TRANSFER_FILES},
           {"bar-chart", KAVMIR_TRANSFER_BAR_CHART},
           {"table", KAVMIR_TRANSFER_TABLE}}}},
        {"links-extended",
         {&kExtendedSwitches,
          {{"sysop", KAVMIR_EXTENDED_SYSOP},
           {"second-aka", KAVMIR_EXTENDED_SECOND_AKA},
           {"station", KAVMIR_EXTENDED_STATION}}}},
        {"links-histogram",
         {&kLinkHistogramSwitches,
          {{"spacer", KAVMIR_LINK_HISTOGRAM_SPACER},
           {"skip-empty", KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY},
           {"dotted", KAVMIR_LINK_HISTOGRAM_DOTTED}}}},
    };
  }();
  return *commands;
}

// Sorts a copy and joins it with commas, in the form of the "switches:" line: {12, 0, 5} gives
// "0,5,12", and an empty list gives "".
std::string IndexList(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  std::string text;
  for (int i : indices) text += (text.empty() ? "" : ",") + std::to_string(i);
  return text;
}

// The indices ResolveSwitches turns on for `choice`, as --print-switches
// lists them.
std::string Resolved(const kavmir_report::SwitchTable& table,
                     const kavmir_report::SwitchChoice& choice) {
  std::vector<unsigned char> bytes;
  std::string error;
  // EXPECT rather than ASSERT, since an ASSERT can only return from a function returning void;
  // when the call fails, the test fails with its error text and the bytes it left are formatted
  // all the same.
  EXPECT_TRUE(kavmir_report::ResolveSwitches(table, choice, &bytes, &error))
      << error;
  return kavmir_report::FormatIndices(bytes);
}

// The first line of --print-switches.
std::string PrintedSwitches(const TempDir& dir, const std::string& command,
                            std::vector<std::string> args) {
  // The subcommand and --print-switches go in front, so callers pass only the options under test.
  args.insert(args.begin(), {command, "--print-switches"});
  const Result r = RunCli(dir, args);
  EXPECT_EQ(r.code, 0) << command << ": " << r.err;
  // Only the first line, the "switches:" one; with no newline at all, find gives npos and substr
  // keeps the whole output.
  return r.out.substr(0, r.out.find('\n'));
}

// The program once per subcommand (every name on by default), and each
// name's mapping in process.
TEST(CliSwitchesTest, EachNameTurnsOnExactlyItsByte) {
  // Two checks: the program, run once per subcommand with no switch option, must list every mapped
  // index; then, in process, each name alone under --columns must give just its own byte, and
  // under --without every byte but its own.
  TempDir dir;
  for (const auto& [command, c] : Commands()) {
    std::vector<int> all;
    for (const Mapping& m : c.mappings) all.push_back(m.index);
    EXPECT_EQ(PrintedSwitches(dir, command, {}), "switches: " + IndexList(all))
        << command << " by default";
    for (const Mapping& m : c.mappings) {
      kavmir_report::SwitchChoice only;
      // columns_given tells a --columns list given as empty from no --columns at all; here it
      // holds one name.
      only.columns_given = true;
      only.columns = m.column;
      EXPECT_EQ(Resolved(*c.table, only), std::to_string(m.index))
          << command << " --columns " << m.column;
      // Only --without is set and columns_given stays false, so the choice starts from every name
      // on and takes one off.
      kavmir_report::SwitchChoice without;
      without.without = m.column;
      std::vector<int> others = all;
      std::erase(others, m.index);
      EXPECT_EQ(Resolved(*c.table, without), IndexList(others))
          << command << " --without " << m.column;
    }
  }
}

TEST(CliSwitchesTest, ListsIndicesAndTexts) {
  TempDir dir;
  // Indices given with --switches come back as given.
  EXPECT_EQ(PrintedSwitches(dir, "summary", {"--switches", "0,1,5,12"}),
            "switches: 0,1,5,12");
  // An empty --switches turns every byte off: nothing follows "switches: ".
  EXPECT_EQ(PrintedSwitches(dir, "links", {"--switches", ""}), "switches: ");
  EXPECT_EQ(PrintedSwitches(dir, "traffic", {"--switches", "1,2"}),
            "switches: 1,2");  // bytes the report does not read
  // Names come back as sorted indices, and a blank after a comma is allowed: "sent, address" gives
  // 0,1, so address is byte 0 and sent byte 1 of the detail table.
  EXPECT_EQ(PrintedSwitches(dir, "detail", {"--columns", "sent, address"}),
            "switches: 0,1");
  EXPECT_EQ(PrintedSwitches(dir, "detail", {"--columns", ""}), "switches: ");
  // --without takes names off --columns: address,sent,mailer less sent leaves address and mailer,
  // bytes 0 and 7 of the links table.
  EXPECT_EQ(PrintedSwitches(
                dir, "links",
                {"--columns", "address,sent,mailer", "--without", "sent"}),
            "switches: 0,7");

  // After the switches line, the summary's period and nominal speed are echoed as given.
  const Result summary =
      RunCli(dir, {"summary", "--print-switches", "--period-start", "8",
                   "--period-end", "16", "--nominal-speed", "33600"});
  EXPECT_EQ(summary.code, 0);
  EXPECT_NE(summary.out.find("\nperiod-start: 8\nperiod-end: 16\n"
                             "nominal-speed: 33600\n"),
            std::string::npos)
      << summary.out;
  // Without those options, each value is printed empty after its colon.
  const Result empty = RunCli(dir, {"summary-tcpip", "--print-switches"});
  EXPECT_NE(empty.out.find("\nperiod-start: \nperiod-end: \nnominal-speed: \n"),
            std::string::npos)
      << empty.out;
}

// A line kind is accepted as a name, as decimal or as hexadecimal, and printed as signed decimal
// with its 32-bit hex: -1 and 0xFFFFFFFF are one value, 8197 and 0x2005 another, and tcpip names
// 0x2005.
TEST(CliSwitchesTest, LineKinds) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "0 (0x0)"},
      {"joined", "8194 (0x2002)"},
      {"tcpip", "8197 (0x2005)"},
      {"0x2005", "8197 (0x2005)"},
      {"8194", "8194 (0x2002)"},
      {"-1", "-1 (0xFFFFFFFF)"},
      {"0xFFFFFFFF", "-1 (0xFFFFFFFF)"}};
  for (const auto& [arg, shown] : cases) {
    const Result r =
        RunCli(dir, {"detail", "--print-switches", "--line-kind", arg});
    EXPECT_EQ(r.code, 0) << arg;
    EXPECT_NE(r.out.find("\nline-kind: " + shown + "\n"), std::string::npos)
        << arg << ": " << r.out;
  }
  // A prefix with no digits, trailing letters, more than 32 bits, a name in capitals and an empty
  // text are each a usage error, exit 2.
  for (const std::string bad : {"0x", "12abc", "0x123456789", "TCPIP", ""}) {
    EXPECT_EQ(
        RunCli(dir, {"detail", "--print-switches", "--line-kind", bad}).code, 2)
        << bad;
  }
}

// --- Error paths
// ---------------------------------------------------------------

TEST(CliErrorTest, ExitCodesMessagesAndAnUntouchedReport) {
  // Every case starts from the same old report and must end with the expected exit code, its piece
  // of stderr, nothing on stdout and the report byte for byte as it was: 2 for usage, 3 for the
  // report, 4 for the work file, 5 for a lines file or a report to view.
  TempDir dir;
  const std::string old_report = "old report\r\n";
  dir.Write("sessions.txt", Session("256", "2:5020/1", "33600", "1", "", ""));
  dir.Write("bad-lines.txt", "Modem 1 | seven | 08 | 20\n");
  // A lines file past 16 MiB (a sparse one: zeros), a folder and a FIFO.
  dir.Write("huge-lines.txt", "");
  // (16 << 20) + 1 is 16,777,217 bytes, one byte past the 16 MiB a lines file may hold.
  std::filesystem::resize_file(dir.Path("huge-lines.txt"), (16 << 20) + 1);
  std::filesystem::create_directory(dir.Path("folder"));
  // Nothing ever opens the FIFO for writing, so a reader that opened it would wait; the cases
  // expect it refused by its type, with exit 5.
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int code;
    std::string message;  // a piece of stderr
  };
  const std::vector<Case> cases = {
      {"missing work file",
       {"detail", "--work", "none.txt", "--report", "report.txt"},
       4,
       "the work file none.txt could not be read: No such file or "
       "directory"},
      {"missing work file, work file opened first",
       {"summary", "--work", "none.txt", "--report", "report.txt"},
       4,
       "none.txt"},
      {"missing report",
       {"detail", "--work", "sessions.txt", "--report", "missing.txt"},
       3,
       "create an empty one first"},
      {"unknown option",
       {"detail", "--work", "sessions.txt", "--report", "report.txt",
        "--colour"},
       2,
       "kavmir-report: unknown option --colour\n"
       "Try 'kavmir-report detail --help'.\n"},  // one line, then where to look
      {"unknown column",
       {"links", "--work", "links.txt", "--report", "report.txt", "--columns",
        "adress"},
       2,
       "unknown column or section 'adress'; this report has: address,"},
      {"switch index out of range",
       {"detail", "--work", "sessions.txt", "--report", "report.txt",
        "--switches", "11"},
       2,
       "bad switch index '11'"},
      {"--switches with --columns",
       {"detail", "--work", "sessions.txt", "--report", "report.txt",
        "--switches", "1", "--columns", "sent"},
       2,
       "--columns and --switches cannot be given together"},
      {"no work file given",
       {"detail", "--report", "report.txt"},
       2,
       "--work FILE is required"},
      {"period hour of three characters",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--period-start", "100"},
       2,
       "at most 2 characters"},
      {"busy period out of range",
       {"busy", "--work", "sessions.txt", "--report", "report.txt",
        "--start-hour", "0", "--hours", "49"},
       2,
       "--hours"},
      {"report that is a folder",
       {"detail", "--work", "sessions.txt", "--report", "folder"},
       3,
       "the report folder could not be opened for appending: Is a "
       "directory"},
      {"missing lines file",
       {"lines", "--report", "report.txt", "--lines", "none.txt"},
       5,
       "the lines file none.txt could not be read: No such file or "
       "directory"},
      {"lines file that is a FIFO (no writer: never read)",
       {"lines", "--report", "report.txt", "--lines", "fifo"},
       5,
       "the lines file fifo could not be read: is a FIFO, not a regular "
       "file"},
      {"lines file that is a device",
       {"lines", "--report", "report.txt", "--lines", "/dev/zero"},
       5,
       "the lines file /dev/zero could not be read: is a device, not a "
       "regular file"},
      {"lines file that is a folder",
       {"lines", "--report", "report.txt", "--lines", "folder"},
       5,
       "the lines file folder could not be read: Is a directory"},
      {"lines file past 16 MiB",
       {"lines", "--report", "report.txt", "--lines", "huge-lines.txt"},
       5,
       "the lines file huge-lines.txt could not be read: holds more than 16 "
       "MiB"},
      {"malformed lines file",
       {"lines", "--report", "report.txt", "--lines", "bad-lines.txt"},
       5,
       "row 1: days back 'seven' is not a 32-bit integer"},
      {"no subcommand", {}, 2, "no subcommand given"},
      {"view of a missing file",
       {"view", "none.txt"},
       5,
       "the report none.txt could not be read: No such file or directory"},
      {"view of a folder",
       {"view", "folder"},
       5,
       "the report folder could not be read: Is a directory"},
      {"view of a FIFO", {"view", "fifo"}, 5, "is a FIFO, not a regular file"},
      {"view of a device",
       {"view", "/dev/zero"},
       5,
       "the report /dev/zero could not be read: is a device, not a regular "
       "file"},
  };
  // The report is written afresh before each case, so each case is judged on its own.
  for (const Case& c : cases) {
    dir.Write("report.txt", old_report);
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // No failing case, whatever its exit code, may change a byte of the report.
    EXPECT_EQ(dir.Read("report.txt"), old_report) << c.what;
    // The missing-report case must not make the report it was given; checked after every case.
    EXPECT_FALSE(dir.Exists("missing.txt")) << c.what;
  }
}

// --- Reports -----------------------------------------------------------------

TEST(CliReportTest, DetailAppendsTheChosenColumnsAndShowsThem) {
  TempDir dir;
  // An incoming session of 1001 bytes sent, and a BBS call, which the
  // table leaves out since bbs-rows is not among the columns.
  dir.Write("sessions.txt",
            Session("256", "2:5020/1", "33600", "1001", "2026-12-06  09:05:10",
                    "2026-12-06  09:15:59") +
                Session("4352", "2:5020/2", "2400", "0", "2026-12-06  10:00:00",
                        "2026-12-06  10:05:00"));
  // An old report ending in the end-of-file byte, which the library cuts.
  dir.Write("report.txt", "old\r\n\x1A");
  // --show prints on stdout, in UTF-8, the table that was just appended to the report.
  const Result r =
      RunCli(dir, {"detail", "--work", "sessions.txt", "--report", "report.txt",
                   "--columns", "address,sent", "--show"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Columns of 16 and 6: 25 characters, indented by 40 - round(12.5) = 28.
  const std::vector<std::string> table = {
      "╔" + Rep("═", 16) + "╤" + Rep("═", 6) + "╗", "║  FTN Адpесс    │ Посл.║",
      "╟" + Rep("─", 16) + "┼" + Rep("─", 6) + "╢", "║2:5020/1        │ 1.0K ║",
      "╚" + Rep("═", 16) + "╧" + Rep("═", 6) + "╝",
  };
  EXPECT_EQ(dir.Read("report.txt"), "old\r\n" + Indented(28, table));
  // The same lines as the report, but as UTF-8 with LF: what --show writes.
  EXPECT_EQ(r.out, Shown(28, table));
}

// With --columns given empty, every switched column is off, and the table still shows the address
// column.
TEST(CliReportTest, ExtendedTableWithNoSwitchedColumnShowsTheAddressAlone) {
  TempDir dir;
  dir.Write("links.txt",
            CrLf({"1", "2:5020/1", "2:5020/1 2:5020/2", "Station", "Sysop",
                  "Mailer", "", "0", "0", "0", "00:00", "", "1"}));
  // The report must exist beforehand: a missing one is the exit 3 of the error cases.
  dir.Write("report.txt", "");
  const Result r = RunCli(dir, {"links-extended", "--work", "links.txt",
                                "--report", "report.txt", "--columns", ""});
  ASSERT_EQ(r.code, 0) << r.err;
  // One column of 16: 18 characters, indented by 31.
  EXPECT_EQ(dir.Read("report.txt"),
            Indented(31, {"╔" + Rep("═", 16) + "╗", "║  FTN Адpес     ║",
                          "╟" + Rep("─", 16) + "╢", "║ 2:5020/1       ║",
                          "╚" + Rep("═", 16) + "╝"}));
}

TEST(CliReportTest, SummaryGetsItsPeriodAndNominalSpeed) {
  TempDir dir;
  // One session of an hour at 16800 bps, in a period of 10 to 12 hours.
  dir.Write("sessions.txt",
            Session("256", "2:5020/1", "16800", "0", "2026-12-06  10:00:00",
                    "2026-12-06  11:00:00"));
  dir.Write("report.txt", "");
  // Three names only: the all-sessions row, the share of time and the speed section; the period
  // runs from 10 to 12 hours, and the mean speed is measured against 33600 bps.
  const Result r = RunCli(
      dir, {"summary", "--work", "sessions.txt", "--report", "report.txt",
            "--columns", "all-row,time-share,speed-section", "--period-start",
            "10", "--period-end", "12", "--nominal-speed", "33600"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The table: the label column (24) and the share of time (7), 34
  // characters indented by 23; 60 of 120 minutes is 50 %.
  const std::string table =
      Indented(23, {"╔" + Rep("═", 24) + "╤" + Rep("═", 7) + "╗",
                    "║" + Spaces(24) + "│ % Вp. ║",
                    "╟" + Rep("─", 24) + "┼" + Rep("─", 7) + "╢",
                    "║ Всего сессий         1 │ 50.00%║",
                    "╚" + Rep("═", 24) + "╧" + Rep("═", 7) + "╝"});
  // The speed section: a lone CR, the boxed title (27 characters, box lines
  // of 32 indented by 24), and the mean speed, half the nominal one.
  const std::string speed =
      "\r\r\n" +
      Indented(24, {"", "┌" + Rep("─", 29) + "┐ ",
                    "│ Сpедняя скоpость соединения │▐",
                    "└" + Rep("─", 29) + "┘▐", "  " + Rep("▀", 30), ""}) +
      Cp("16800.00bps, 50.00%    0[" + Rep("░", 20) + Spaces(20) + "] 33600") +
      "\r\n";
  // The report is exactly the table followed by the speed section; in the bar, 16800 of 33600
  // fills 20 of the 40 cells between "0[" and "]".
  EXPECT_EQ(dir.Read("report.txt"), table + speed);
}

// A date as the lines table writes it: 6-Dec-2026.
std::string DateText(const std::tm& day) {
  // The day of the month has no padding, the month is a three-letter name chosen by tm_mon (0 for
  // January), and tm_year counts from 1900: day 6, tm_mon 11 and tm_year 126 give 6-Dec-2026.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  return std::to_string(day.tm_mday) + "-" + kMonths[day.tm_mon] + "-" +
         std::to_string(day.tm_year + 1900);
}

TEST(CliReportTest, LinesTableFromALinesFile) {
  TempDir dir;
  // A UTF-8 byte order mark, a # comment, an empty line, and rows of the form "name | days back |
  // from hour | to hour"; the second row has blanks around its fields and empty hours, which the
  // table shows as "-".
  dir.Write("lines.txt",
            "\xEF\xBB\xBF# Dial-Up lines\r\n"
            "Модем 1 | 0 | 8 | 20\r\n"
            "\n"
            "  Night line |0|| \n");
  dir.Write("report.txt", "");
  const Result r =
      RunCli(dir, {"lines", "--report", "report.txt", "--lines", "lines.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Days back 0: from today to tomorrow, local time.
  std::time_t now = std::time(nullptr);
  // The result of localtime is copied at once, since a later call may overwrite the same buffer.
  std::tm today = *std::localtime(&now);
  std::tm tomorrow = today;
  tomorrow.tm_mday += 1;
  tomorrow.tm_isdst = -1;
  // mktime normalises the day past the month's end, so 31 Dec 2026 plus one day becomes 1 Jan
  // 2027; tm_isdst -1 lets it settle daylight saving for that day itself.
  std::mktime(&tomorrow);
  std::string dates = " " + DateText(today) + " - " + DateText(tomorrow);
  // The dates are padded to the 30-character column; they are all ASCII, so their size in bytes is
  // their width.
  dates += Spaces(30 - dates.size());
  // The centring the other tables follow, 40 - round(width / 2), gives 0 here: 79 characters wide,
  // 40 - round(39.5) = 0.
  const std::string expected = Indented(
      0,
      {"╔═══╤" + Rep("═", 35) + "╤" + Rep("═", 6) + "╤" + Rep("═", 30) + "╗",
       "║ # │             Имя линии             │Вpемя │             Даты "
       "            ║",
       "╟───┼" + Rep("─", 35) + "┼" + Rep("─", 6) + "┼" + Rep("─", 30) + "╢",
       "║ 1 │ Модем 1" + Spaces(27) + "│  8-20│" + dates + "║",
       "║ 2 │ Night line" + Spaces(24) + "│     -│" + dates + "║",
       "╚═══╧" + Rep("═", 35) + "╧" + Rep("═", 6) + "╧" + Rep("═", 30) + "╝"});
  EXPECT_EQ(dir.Read("report.txt"), expected);
}

// A missing report is made by busy, and an empty work file still draws the whole chart.
TEST(CliReportTest, BusyCreatesAMissingReport) {
  TempDir dir;
  dir.Write("sessions.txt", "");
  const Result r =
      RunCli(dir, {"busy", "--work", "sessions.txt", "--report", "new.txt",
                   "--start-hour", "0", "--hours", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  // value_or("") so that a report that was not made fails the checks below rather than throwing.
  const std::string report = dir.Read("new.txt").value_or("");
  // Fifteen lines: the top, twelve bar lines with no bar, axis and hours.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 15);
  // 23 bytes: 15 blanks, "100% " and the one CP866 byte of ┬, then CR LF.
  EXPECT_EQ(report.substr(0, 23), Cp(Spaces(15) + "100% ┬") + "\r\n");
  // The total and its 0.00 % come with 48 blank cells after the axis: no session, no bar.
  EXPECT_NE(report.find(Cp(" Общая занятость    │" + Spaces(48)) + "\r\n"),
            std::string::npos);
  EXPECT_NE(report.find(Cp(Spaces(13) + "0.00%  │" + Spaces(48)) + "\r\n"),
            std::string::npos);
}

// Each case is one text with exit 0; month 13, out of range, prints an empty line, and --cp866
// gives the CP866 bytes with CR LF.
TEST(CliReportTest, NamesAndVersion) {
  TempDir dir;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"names", "month", "5"}, "Май\n"},
      {{"names", "month", "13"}, "\n"},
      {{"names", "weekday", "0"}, "Воскpесенье\n"},
      {{"names", "caption", "7"}, "От  :\n"},
      {{"names", "caption", "12"}, "Использован plug`in\n"},
      {{"names", "weekday", "3", "--cp866"}, Cp("Сpеда") + "\r\n"},
      {{"version"},
       "kavmir-report 1.0.0\nversion: 2300\ndescription: Main Tivmex "
       "DLL\nnumber: 22\n"},
  };
  for (const auto& [args, out] : cases) {
    const Result r = RunCli(dir, args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_EQ(r.out, out) << args[0] << " " << args.back();
  }
  // Every text: 12 months, 7 weekdays, 19 captions.
  const Result all = RunCli(dir, {"names"});
  // With no kind given, every text is listed, one per line, as kind, number and text separated by
  // tabs: 38 lines.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 12 + 7 + 19);
  EXPECT_NE(all.out.find("month\t1\tЯнваpь\n"), std::string::npos);
  EXPECT_NE(all.out.find("weekday\t6\tСуббота\n"), std::string::npos);
  EXPECT_NE(all.out.find("caption\t14\tСуммаpная статистика по многолинейной "
                         "Dial-Up линии\n"),
            std::string::npos);
}

TEST(CliViewTest, EveryBoxAndBlockCharacter) {
  TempDir dir;
  // The bytes 0xB0 to 0xDF of CP866, the dot of the link histogram, the
  // legend's 0x04 and the CR CR LF of the speed section.
  std::string bytes;
  // The 48 bytes from 0xB0 to 0xDF, with CR LF after 0xBF, 0xCF and 0xDF, so that they make three
  // rows of 16.
  for (int b = 0xB0; b <= 0xDF; ++b) {
    bytes += static_cast<char>(b);
    if (b % 16 == 15) bytes += "\r\n";
  }
  // 0xF9 and 0x04 become ∙ and ♦, and the CR CR LF ends one line: view drops the lone CR.
  bytes += "\xF9\x04\r\r\n";
  dir.Write("report.txt", bytes);
  const Result r = RunCli(dir, {"view", "report.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐\n"
            "└┴┬├─┼╞╟╚╔╩╦╠═╬╧\n"
            "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀\n"
            "∙♦\n");
  EXPECT_EQ(dir.Read("report.txt"), bytes);  // never converted in place
}

// Blanks at line ends are cut in text, so a line of blanks alone becomes empty; as HTML, the
// report's "От" and "До" lines name its period, and its headings become a table of contents.
TEST(CliViewTest, TextWithoutBlanksAtLineEndsOrAPage) {
  TempDir dir;
  const std::string report = CrLf(
      {"От  : Понедельник, 30 Hоябpь 2026", "До  : Воскpесенье, 6 Декабpь 2026",
       "", "  Итоги   ", "  ─────", "║ 1 ║   ", "  <a&b>  ", "   "});
  dir.Write("week<1>.txt", report);
  const Result text = RunCli(dir, {"view", "week<1>.txt"});
  EXPECT_EQ(text.code, 0) << text.err;
  // "║ 1 ║   " becomes "║ 1 ║", and "   " an empty line.
  EXPECT_EQ(text.out,
            "От  : Понедельник, 30 Hоябpь 2026\n"
            "До  : Воскpесенье, 6 Декабpь 2026\n\n  Итоги\n  ─────\n"
            "║ 1 ║\n  <a&b>\n\n");

  // In the page the file name is escaped in the title, the two period lines stay in a head of
  // their own, and the table from its heading to its last line is one <pre>, with < & > escaped in
  // it.
  const Result page = RunCli(dir, {"view", "--format", "html", "week<1>.txt"});
  EXPECT_EQ(page.code, 0) << page.err;
  for (const char* expected :
       {"<title>week&lt;1&gt;.txt — Понедельник, 30 Hоябpь 2026 — "
        "Воскpесенье, 6 Декабpь 2026</title>",
        "<li><a href=\"#table-1\">Итоги</a></li>",
        "<pre id=\"head\">От  : Понедельник, 30 Hоябpь 2026\n"
        "До  : Воскpесенье, 6 Декабpь 2026</pre>\n"
        "<pre id=\"table-1\">  Итоги\n  ─────\n║ 1 ║\n"
        "  &lt;a&amp;b&gt;</pre>\n"}) {
    EXPECT_NE(page.out.find(expected), std::string::npos) << expected << "\n"
                                                          << page.out;
  }
  // view only reads the file: it is left as it was.
  EXPECT_EQ(dir.Read("week<1>.txt"), report);

  // From standard input, without a period in its head.
  dir.Write("bare.txt", CrLf({"╔═╗", "╚═╝"}));
  // "-" makes view read standard input, here the file bare.txt.
  const Result piped = RunCli(dir, {"view", "--format=html", "-"}, "bare.txt");
  EXPECT_EQ(piped.code, 0) << piped.err;
  // Without the two period lines, the heading says that no period is given, and the whole text
  // goes into the head.
  EXPECT_NE(piped.out.find("<h1>Отчёт<span class=\"period\">Период отчёта "
                           "не указан</span></h1>"),
            std::string::npos)
      << piped.out;
  EXPECT_NE(piped.out.find("<pre id=\"head\">╔═╗\n╚═╝</pre>"),
            std::string::npos);
  // view writes no CP866.
  EXPECT_EQ(RunCli(dir, {"view", "--format", "cp866", "bare.txt"}).code, 2);
}

TEST(CliDemoTest, WritesTextOrAPage) {
  TempDir dir;
  const Result text =
      RunCli(dir, {"demo", "--quiet", "--format", "utf8", "--out", "w.txt"});
  ASSERT_EQ(text.code, 0) << text.err;
  const std::string utf8 = dir.Read("w.txt").value_or("");
  // "Создано: " is 16 bytes in UTF-8: seven Cyrillic letters of two bytes, a colon and a blank.
  EXPECT_EQ(utf8.substr(0, 16), "Создано: ");
  for (const char* expected :
       {"\nОт  : Понедельник, 30 Hоябpь 2026\n"
        "До  : Воскpесенье, 6 Декабpь 2026\n",
        "Таблица по линкам\n",
        // The busy chart's hour labels, without the blanks after them.
        "  20  22  24\n"}) {
    EXPECT_NE(utf8.find(expected), std::string::npos) << expected;
  }
  // UTF-8 output has LF line ends only and no blank before any line end.
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  EXPECT_EQ(utf8.find(" \n"), std::string::npos);

  // The page; shown, the report is text all the same.
  const Result page =
      RunCli(dir, {"demo", "--format", "html", "--out", "w.html"});
  ASSERT_EQ(page.code, 0) << page.err;
  EXPECT_EQ(page.out.substr(0, 16), "Создано: ");
  EXPECT_EQ(page.out.find('<'), std::string::npos);
  const std::string html = dir.Read("w.html").value_or("");
  // "<!DOCTYPE html>\n" is 16 bytes.
  EXPECT_EQ(html.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_NE(html.find("<h1>Статистика узла: пример<span class=\"period\">"
                      "Понедельник, 30 Hоябpь 2026 — Воскpесенье, 6 "
                      "Декабpь 2026</span></h1>"),
            std::string::npos);
  // One <pre> and one link for each of the 14 headings and 11 charts.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    // Each search starts one byte past the last find, so overlapping finds would be counted too.
    for (std::size_t at = html.find(what); at != std::string::npos;
         at = html.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("<pre id=\"table-"), 25u);
  EXPECT_EQ(count("<a href=\"#table-"), 25u);
  EXPECT_EQ(count("<script"), 0u);
  EXPECT_EQ(count("http"), 0u);
  // Only the two outputs and the captured streams: the temporary folders are gone.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"stderr", "stdout", "w.html", "w.txt"}));
}

TEST(CliDemoTest, WritesTheWholeReportUnderItsNameOnly) {
  TempDir dir;
  const Result r = RunCli(dir, {"demo", "--out", "demo.txt", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string report = dir.Read("demo.txt").value_or("");
  // In CP866 each of these letters is one byte: 9 bytes in all.
  EXPECT_EQ(report.substr(0, 9), Cp("Создано: "));
  // A heading from the library's captions before each part, in order.
  std::size_t at = 0;
  for (const char* caption :
       {"Описание Dial-Up линий", "Статистика линии 1", "Детальная таблица",
        "Гистогpамма занятости", "Суммаpная статистика линии 1",
        "Суммаpная статистика линии 2",
        "Суммаpная статистика по многолинейной Dial-Up линии",
        "Статистика по TCP/IP соединениям", "Таблица по линкам",
        "Дополнительная инфоpмация по линкам",
        "Гистогpамма по тpафику и вpемени", "Детальная статистика тpафика",
        "Использованное вpемя:"}) {
    at = report.find(Cp(caption), at);
    EXPECT_NE(at, std::string::npos) << caption;
  }
  // Nothing else is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "demo.txt" || name == "stdout" || name == "stderr")
        << name;
  }
  // A folder that does not exist: a failure, and no report.
  const Result bad = RunCli(dir, {"demo", "--out", "no/such/demo.txt"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "");
}

// --- links and traffic: a head written, then the work file fails ----------

// `links` and `traffic` write their head before they open their work file,
// and the library keeps that head when the work file fails (result 96).
// The program checks the work file first, and cuts off a head written all
// the same: the report is as it was, its 0x1A included.
TEST(CliHeadTest, LinksAndTrafficLeaveTheReportAsItWasWhenTheWorkFileFails) {
  TempDir dir;
  // The old report ends in 0x1A; as long as nothing is appended, the 0x1A must stay.
  const std::string old_report = "old report\r\n\x1A";
  dir.Write("links.txt", CrLf({"1", "2:5020/1", "2:5020/1", "Station", "Sysop",
                               "Mailer", "", "0", "0", "0", "00:00", "", "1"}));
  dir.Write("traffic.txt", CrLf({"2:5020/1", "1", "2", "3", "4", "5", "6", "7",
                                 "8", "1", "1", "1", "1", "0", "0", "0", "0"}));
  for (const std::string command : {"links", "traffic"}) {
    SCOPED_TRACE(command);
    const std::string work = command + ".txt";
    dir.Write("report.txt", old_report);
    const Result missing =
        RunCli(dir, {command, "--work", "none.txt", "--report", "report.txt"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_NE(missing.err.find("the work file none.txt could not be read: No "
                               "such file or directory. Nothing was written "
                               "to the report."),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(dir.Read("report.txt"), old_report);

    // A work file another program holds for writing opens, but the library
    // refuses it, after the head.
    {
      // O_CLOEXEC keeps this descriptor from the shell and the program RunCli starts; l_start and
      // l_len left 0 make the write lock cover the whole file.
      const int fd = open(dir.Path(work).c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
      const Result held =
          RunCli(dir, {command, "--work", work, "--report", "report.txt"});
      // Closing the descriptor drops the lock before the free run below.
      close(fd);
      EXPECT_EQ(held.code, 4);
      EXPECT_NE(held.err.find("the work file " + work + " could not be read"),
                std::string::npos)
          << held.err;
      EXPECT_EQ(dir.Read("report.txt"), old_report);
    }

    // Free, it makes its table behind the old text, the 0x1A cut.
    const Result free =
        RunCli(dir, {command, "--work", work, "--report", "report.txt"});
    EXPECT_EQ(free.code, 0) << free.err;
    const std::string report = dir.Read("report.txt").value_or("");
    EXPECT_GT(report.size(), old_report.size());
    // The old report is 13 bytes; its first 12 are kept and the 13th, where the 0x1A was, is now
    // the table's first byte, ╔ in CP866.
    EXPECT_EQ(report.substr(0, old_report.size()), "old report\r\n" + Cp("╔"));
  }
}

// --- Outputs
// ------------------------------------------------------------------

// A small day of binkd's log and its work files (in "work").
void WriteLogAndWorkFiles(const TempDir& dir) {
  // One incoming session of two and a half minutes; the log's dates have no year, so the import is
  // given the year and the time zone, and it writes the work files into the folder "work".
  dir.Write("binkd.log",
            "+ 13 Dec 10:00:00 [101] incoming session with 10.0.0.2\n"
            "+ 13 Dec 10:00:00 [101] addr: 2:5020/200@fidonet\n"
            "+ 13 Dec 10:02:30 [101] done (from 2:5020/200@fidonet, OK, S/R: "
            "0/0 (0/0 bytes))\n");
  const Result r = RunCli(dir, {"import", "binkd", "--out", "work", "--year",
                                "2026", "--timezone", "UTC", "binkd.log"});
  ASSERT_EQ(r.code, 0) << r.err;
}

// The commands that write an output file, with OUT where it goes.
const std::vector<std::vector<std::string>> kOutputCommands = {
    {"demo", "--quiet", "--out", "OUT"},
    {"report", "work", "work", "--report", "OUT"},
    {"report", "binkd", "--year", "2026", "--timezone", "UTC", "--report",
     "OUT", "binkd.log"},
    {"import", "binkd", "--out", "other", "--year", "2026", "--timezone", "UTC",
     "--json", "OUT", "binkd.log"},
};

std::vector<std::string> WithOutput(std::vector<std::string> args,
                                    const std::string& out) {
  // Each word "OUT" becomes the output under test.
  std::replace(args.begin(), args.end(), std::string("OUT"), out);
  return args;
}

// Sorted, so that the comparisons do not depend on the order in which the folder lists its
// entries.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliOutputTest, AFolderFifoOrDeviceIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  WriteLogAndWorkFiles(dir);
  std::filesystem::create_directory(dir.Path("folder"));
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  // A device: /dev/null, or where the tests run as root (whom a program
  // that moved its report over a device could rob of /dev/null) a null
  // device of the test's own.
  std::string device = "/dev/null";
  // Only under root is a device of the test's own made in the folder, and then it is named by its
  // relative name "null".
  if (geteuid() == 0) {
    device = "null";
    ASSERT_EQ(mknod(dir.Path(device).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << std::strerror(errno);
  }
  const std::pair<std::string, std::string> outputs[] = {
      {"folder", "folder is a folder: give the name of a file"},
      {"fifo", "fifo is a FIFO: give the name of a regular file"},
      {device, device + " is a device: give the name of a regular file"},
  };
  // Each command against each kind of output: exit 1, the message for that kind, and nothing on
  // stdout.
  for (const auto& command : kOutputCommands) {
    for (const auto& [out, says] : outputs) {
      const Result r = RunCli(dir, WithOutput(command, out));
      EXPECT_EQ(r.code, 1) << command[0] << " " << out << ": " << r.err;
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // Nothing was made: no temporary file beside them, no work files.
  std::vector<std::string> names = {"binkd.log", "fifo",   "folder",
                                    "stderr",    "stdout", "work"};
  // "null" sorts between "folder" and "stderr", at place 3.
  if (device == "null") names.insert(names.begin() + 3, "null");
  EXPECT_EQ(Names(dir.Path("")), names);
  // Nothing was made inside the folder either.
  EXPECT_EQ(Names(dir.Path("folder")), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_fifo(dir.Path("fifo")));
  // The device is still a character device: it was not replaced by a file.
  EXPECT_TRUE(std::filesystem::is_character_file(
      device == "null" ? dir.Path(device) : device));
}

TEST(CliOutputTest, ASymbolicLinkIsFollowedAndStays) {
  TempDir dir;
  WriteLogAndWorkFiles(dir);
  std::filesystem::create_directory(dir.Path("reports"));
  // n runs over all the runs: four commands, two links each, so eight targets, which is why the
  // folder must hold eight names at the end.
  int n = 0;
  for (const auto& command : kOutputCommands) {
    // A link to an old file, and a link to a file not yet there.
    for (const bool there : {true, false}) {
      const std::string target = "out-" + std::to_string(++n) + ".txt";
      if (there) dir.Write("reports/" + target, "old");
      const std::string link = "link-" + std::to_string(n);
      // The link is made in the test's folder and holds a relative target, which is resolved
      // against that folder.
      std::filesystem::create_symlink("reports/" + target, dir.Path(link));
      const Result r = RunCli(dir, WithOutput(command, link));
      ASSERT_EQ(r.code, 0) << command[0] << ": " << r.err;
      // The link is still a link to the same target: the output was written through it and the
      // link was not replaced.
      EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(link)));
      EXPECT_EQ(std::filesystem::read_symlink(dir.Path(link)),
                "reports/" + target);
      const std::string written = dir.Read("reports/" + target).value_or("");
      // import writes JSON, which starts with a brace; the other commands write a CP866 report.
      if (command[0] == "import") {
        EXPECT_EQ(written.substr(0, 1), "{");
      } else {
        EXPECT_EQ(written.substr(0, 9), Cp("Создано: ")) << command[0];
      }
    }
  }
  // Nothing else is left beside the reports.
  EXPECT_EQ(Names(dir.Path("reports")).size(), 8u);
}

// --- Files read in blocks
// -----------------------------------------------------

TEST(CliViewTest, ShowsAFileOfManyBlocksAndStandardInput) {
  TempDir dir;
  // 100,000 lines of a table's edge: 1.1 MB, many blocks of any size.
  std::string bytes, shown;
  for (int i = 0; i < 100000; ++i) {
    const std::string number = std::to_string(100000 + i);
    // 12 bytes a line, 1,200,000 in all; 0xBA is shown as ║.
    bytes += "\xBA " + number + " \xBA\r\n";
    shown += "║ " + number + " ║\n";
  }
  dir.Write("report.txt", bytes);
  const Result file = RunCli(dir, {"view", "report.txt"});
  EXPECT_EQ(file.code, 0) << file.err;
  // EXPECT_TRUE on == rather than EXPECT_EQ, so that a difference does not print both megabytes.
  EXPECT_TRUE(file.out == shown) << "view of the file differs";
  // The same file through standard input must give the same output.
  const Result piped = RunCli(dir, {"view", "-"}, "report.txt");
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_TRUE(piped.out == shown) << "view of standard input differs";
}

#if defined(__SANITIZE_ADDRESS__)
// 0 means that RunCliLimited sets no ulimit at all.
constexpr long kMemoryLimitKib = 0;  // the sanitizer's shadow needs more
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryLimitKib = 0;
#else
// 200 * 1024 = 204,800 KiB, 200 MiB of address space.
constexpr long kMemoryLimitKib = 200 * 1024;
#endif
#else
constexpr long kMemoryLimitKib = 200 * 1024;
#endif

// Endless inputs in 200 MiB of address space: refused, stopped at the
// lines file's limit, or shown for as long as they last.
TEST(CliViewTest, EndlessInputsInBoundedMemory) {
  TempDir dir;
  dir.Write("report.txt", "old\r\n");
  // /dev/zero given by name is refused as a device before it is read, with exit 5.
  const Result device = kavmir_test::RunCliLimited(dir, {"view", "/dev/zero"},
                                                   "", kMemoryLimitKib, 20);
  EXPECT_EQ(device.code, 5) << device.err;
  EXPECT_NE(device.err.find("is a device"), std::string::npos) << device.err;

  // The lines come from standard input, which is /dev/zero: an absolute path, so RunCliLimited
  // redirects it as is; reading stops past 16 MiB, within the memory limit, and the report stays
  // untouched.
  const Result lines = kavmir_test::RunCliLimited(
      dir, {"lines", "--report", "report.txt", "--lines", "-"}, "/dev/zero",
      kMemoryLimitKib, 20);
  EXPECT_EQ(lines.code, 5) << lines.err;
  EXPECT_NE(lines.err.find("the lines file - could not be read: holds more "
                           "than 16 MiB"),
            std::string::npos)
      << lines.err;
  EXPECT_EQ(dir.Read("report.txt"), "old\r\n");

  // Standard input without end: shown until the time is up (124).
  const Result endless = kavmir_test::RunCliLimited(
      dir, {"view", "-"}, "/dev/zero", kMemoryLimitKib, 2, true);
  EXPECT_EQ(endless.code, 124) << endless.err;
  EXPECT_EQ(endless.err, "");
}

TEST(CliViewTest, ShowPrintsWhatTheCallAppendedAfterALongReport) {
  TempDir dir;
  dir.Write("sessions.txt",
            Session("256", "2:5020/1", "33600", "1001", "2026-12-06  09:05:10",
                    "2026-12-06  09:15:59"));
  // More than the 128 last bytes, ending in the 0x1A the library cuts.
  const std::string old_text = Rep("x", 300) + "\r\n";
  // 300 x's, CR LF and the 0x1A: more than 128 bytes before the table.
  dir.Write("report.txt", old_text + "\x1A");
  const Result r =
      RunCli(dir, {"detail", "--work", "sessions.txt", "--report", "report.txt",
                   "--columns", "address,sent", "--show"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> table = {
      "╔" + Rep("═", 16) + "╤" + Rep("═", 6) + "╗", "║  FTN Адpесс    │ Посл.║",
      "╟" + Rep("─", 16) + "┼" + Rep("─", 6) + "╢", "║2:5020/1        │ 1.0K ║",
      "╚" + Rep("═", 16) + "╧" + Rep("═", 6) + "╝",
  };
  // The old text is kept, and the 0x1A is replaced by the table.
  EXPECT_EQ(dir.Read("report.txt"), old_text + Indented(28, table));
  // Only the appended table is shown, none of the 300 bytes before it.
  EXPECT_EQ(r.out, Shown(28, table));

  // A report the call makes is shown whole.
  const Result busy =
      RunCli(dir, {"busy", "--work", "sessions.txt", "--report", "new.txt",
                   "--start-hour", "0", "--hours", "1", "--show"});
  ASSERT_EQ(busy.code, 0) << busy.err;
  // 15 lines, as in BusyCreatesAMissingReport, here shown on stdout in UTF-8.
  EXPECT_EQ(std::count(busy.out.begin(), busy.out.end(), '\n'), 15);
  const std::string top = Spaces(15) + "100% ┬\n";
  EXPECT_EQ(busy.out.substr(0, top.size()), top);
}

// --- Conventions of the command line -------------------------------------

namespace conventions {

// The same text that the version case of NamesAndVersion expects.
const std::string kVersion =
    "kavmir-report 1.0.0\nversion: 2300\ndescription: Main Tivmex DLL\n"
    "number: 22\n";

// An incoming session from 09:05 to 19:15, ten hours and ten minutes on
// line as the library counts (clock minutes).
const std::string kLongSession =
    Session("256", "2:5020/1", "33600", "1001", "2026-12-06  09:05:10",
            "2026-12-06  19:15:59");

// The detail table of kLongSession with the address and sent columns (see
// DetailAppendsTheChosenColumnsAndShowsThem).
std::string DetailTable() {
  // The table of DetailAppendsTheChosenColumnsAndShowsThem: the same first session row, 1001 bytes
  // sent showing as 1.0K.
  return Indented(28, {"╔" + Rep("═", 16) + "╤" + Rep("═", 6) + "╗",
                       "║  FTN Адpесс    │ Посл.║",
                       "╟" + Rep("─", 16) + "┼" + Rep("─", 6) + "╢",
                       "║2:5020/1        │ 1.0K ║",
                       "╚" + Rep("═", 16) + "╧" + Rep("═", 6) + "╝"});
}

TEST(CliConventionsTest, MessagesAndExitCodes) {
  TempDir dir;
  // Ten hours and ten minutes on line, over the eight-hour period of the warning case below.
  dir.Write("sessions.txt", kLongSession);
  // Three sessions of nine hours: 27 hours, past a day.
  dir.Write("three-days.txt",
            Session("256", "2:5020/1", "33600", "1", "2026-12-06  00:00:00",
                    "2026-12-06  09:00:00") +
                Session("256", "2:5020/1", "33600", "1", "2026-12-07  00:00:00",
                        "2026-12-07  09:00:00") +
                Session("256", "2:5020/1", "33600", "1", "2026-12-08  00:00:00",
                        "2026-12-08  09:00:00"));
  std::filesystem::create_directory(dir.Path("folder"));
  // 300 bytes, past the 255 the library takes.
  const std::string long_path(300, 'x');
  const std::vector<std::string> detail = {"detail", "--work", "sessions.txt",
                                           "--report", "report.txt"};
  // Adds more options to a copy of the given arguments.
  const auto with = [&](std::vector<std::string> args,
                        const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int code;
    std::string err;  // the whole of stderr, or with `part` a piece
    // With part set, err need only be found in stderr, and stderr's lines are counted.
    bool part = false;
    std::string out = "";  // the start of stdout
  };
  const std::string warning = "kavmir-report: warning: ";
  // Exit 0 also carries warnings; a usage error (2) ends with a "Try" line naming the --help of
  // the subcommand at fault, and errors of the work file (4) and the report (3) are one line.
  const std::vector<Case> cases = {
      {"--version", {"--version"}, 0, "", false, kVersion},
      {"-V", {"-V"}, 0, "", false, kVersion},
      {"version", {"version"}, 0, "", false, kVersion},
      {"help", {"help"}, 0, "", false, "kavmir-report: writes the tables"},
      {"help of a subcommand",
       {"help", "busy"},
       0,
       "",
       false,
       "busy histogram of one line"},
      {"mistyped subcommand",
       {"verison"},
       2,
       "kavmir-report: unknown subcommand 'verison'; did you mean "
       "'version'?\nTry 'kavmir-report --help'.\n"},
      {"unknown subcommand, nothing close",
       {"frobnicate"},
       2,
       "kavmir-report: unknown subcommand 'frobnicate'\n"
       "Try 'kavmir-report --help'.\n"},
      {"mistyped nested subcommand",
       {"import", "bnkd"},
       2,
       "kavmir-report: unknown subcommand 'bnkd'; did you mean 'binkd'?\n"
       "Try 'kavmir-report import --help'.\n"},
      {"no subcommand",
       {},
       2,
       "kavmir-report: no subcommand given\nTry 'kavmir-report --help'.\n"},
      {"an option twice", with(detail, {"--work", "other.txt"}), 2,
       "kavmir-report: --work was given more than once\n"
       "Try 'kavmir-report detail --help'.\n"},
      {"an hour out of range",
       {"busy", "--work", "sessions.txt", "--report", "report.txt",
        "--start-hour", "25", "--hours", "1"},
       2,
       "kavmir-report: --start-hour 25 is not from 0 to 23\n"
       "Try 'kavmir-report busy --help'.\n"},
      {"a line kind where the table reads none",
       {"links", "--work", "links.txt", "--report", "report.txt", "--line-kind",
        "joined"},
       2,
       "kavmir-report: unknown option --line-kind\n"
       "Try 'kavmir-report links --help'.\n"},
      {"168 hours as one end hour",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--period-end", "168"},
       2,
       "--period-end 16 --period-start 8 for 168 hours\n"
       "Try 'kavmir-report summary --help'.\n",
       true},
      {"an hour past the day with the plain kind",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--period-end", "25"},
       2,
       "kavmir-report: --period-end 25 is not an hour of the day (0 to 24)",
       true},
      {"a nominal speed that is no number",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--nominal-speed", "fast"},
       2,
       "kavmir-report: --nominal-speed 'fast' is not a speed in bps",
       true},
      {"missing work file",
       {"detail", "--work", "none.txt", "--report", "report.txt"},
       4,
       "kavmir-report: the work file none.txt could not be read: No such "
       "file or directory.\n"},
      {"work file that is a folder",
       {"detail", "--work", "folder", "--report", "report.txt"},
       4,
       "kavmir-report: the work file folder could not be read: Is a "
       "directory.\n"},
      {"report in a missing folder",
       {"detail", "--work", "sessions.txt", "--report", "nodir/r.txt"},
       3,
       "kavmir-report: the report nodir/r.txt could not be opened: its "
       "folder nodir cannot be used: No such file or directory\n"},
      {"a path too long",
       {"detail", "--work", long_path, "--report", "report.txt"},
       2,
       "kavmir-report: --work " + long_path +
           ": the path is 300 bytes long; the library takes at most 255\n"
           "Try 'kavmir-report detail --help'.\n"},
      {"unknown line kind",
       with(detail, {"--line-kind", "7", "--columns", "address,sent"}), 0,
       warning +
           "--line-kind 7 is none of the kinds the library knows (plain 0, "
           "joined 0x2002, tcpip 0x2005): it is taken as plain\n"},
      {"unknown line kind in hexadecimal",
       with(detail, {"--line-kind", "0x20055", "--columns", "address,sent"}), 0,
       warning + "--line-kind 0x20055 is none of the kinds", true},
      {"a column given and taken off",
       with(detail, {"--columns", "address,sent", "--without", "address"}), 0,
       warning + "--columns gives address and --without takes it off again: "
                 "address is not shown\n"},
      {"the speed section on a joined line",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--line-kind", "joined", "--columns", "all-row,speed-section"},
       0,
       warning + "the speed section is left out with --line-kind joined: the "
                 "library writes it for plain lines only\n"},
      {"more on-line time than the plain kind's period of a day",
       {"summary", "--work", "sessions.txt", "--report", "report.txt",
        "--period-start", "8", "--period-end", "16"},
       0,
       warning +
           "the sessions were on line 10:10 hours together, longer than the "
           "period of 8:00 hours (from --period-start to --period-end within "
           "one day, with this line kind): the share of time comes out over "
           "100%\n"},
      {"on-line time past a day with the plain kind",
       {"summary", "--work", "three-days.txt", "--report", "report.txt",
        "--period-end", "16", "--period-start", "8"},
       0,
       warning + "the sessions were on line 27:00 hours together, but this "
                 "line kind adds up on-line time within one day",
       true},
      {"the same as a joined line: no warning",
       {"summary", "--work", "three-days.txt", "--report", "report.txt",
        "--line-kind", "joined", "--period-end", "16", "--period-start", "8"},
       0,
       ""},
  };
  // The report is emptied before each case.
  for (const Case& c : cases) {
    dir.Write("report.txt", "");
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
    // A usage error has two lines, the message and "Try ..."; any other has one: "--period-end 25
    // is not an hour of the day" is followed by its Try line, the 27-hour warning by nothing.
    if (c.part) {
      EXPECT_NE(r.err.find(c.err), std::string::npos)
          << c.what << ": " << r.err;
      // One line of the message, and for a usage error where to look.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
                c.code == 2 ? 2 : 1)
          << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    // out is a prefix of stdout; when it is empty, stdout must be empty entirely.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << c.what;
    }
  }
  // The failing report in nodir made no folder.
  EXPECT_FALSE(dir.Exists("nodir"));
}

TEST(CliConventionsTest, HelpLinesFitEightyColumns) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"},
        {"summary", "--help"},
        {"traffic", "--help"},
        {"report", "binkd", "--help"},
        {"help", "repair"}}) {
    const Result r = RunCli(dir, args);
    EXPECT_EQ(r.code, 0) << args[0];
    // Every help page shown ends with examples of the program's use.
    EXPECT_NE(r.out.find("Examples:\n  kavmir-report "), std::string::npos)
        << args[0];
    std::size_t start = 0;
    while (start < r.out.size()) {
      const std::size_t end = r.out.find('\n', start);
      const std::string line = r.out.substr(start, end - start);
      // Characters, not bytes (none of the help is wider).
      const auto width = std::count_if(line.begin(), line.end(), [](char c) {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one for each
        // character: "Май" is 6 bytes and 3 characters.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_LE(width, 80) << args[0] << ": " << line;
      start = end + 1;
    }
  }
}

TEST(CliConventionsTest, DashIsStandardInputAndOutput) {
  TempDir dir;
  dir.Write("sessions.txt", kLongSession);
  std::filesystem::create_directory(dir.Path("tmp"));
  // TMPDIR sends the program's temporary folders into tmp, which must be empty at the end.
  const std::map<std::string, std::string> tmp = {{"TMPDIR", dir.Path("tmp")}};

  // The table on standard output, its CP866 bytes; no file made.
  const Result out = RunCli(dir,
                            {"detail", "--work", "sessions.txt", "--report",
                             "-", "--columns", "address,sent"},
                            "", tmp);
  EXPECT_EQ(out.code, 0) << out.err;
  // With "-" as the report, the table's CP866 bytes go to stdout and no file named "-" is made.
  EXPECT_EQ(out.out, DetailTable());
  EXPECT_FALSE(dir.Exists("-"));

  // The work file from standard input, both ways at once.
  const Result in = RunCli(
      dir,
      {"detail", "--work", "-", "--report", "-", "--columns", "address,sent"},
      "sessions.txt", tmp);
  EXPECT_EQ(in.code, 0) << in.err;
  EXPECT_EQ(in.out, DetailTable());
  dir.Write("report.txt", "old\r\n");
  const Result appended = RunCli(dir,
                                 {"detail", "--work", "-", "--report",
                                  "report.txt", "--columns", "address,sent"},
                                 "sessions.txt", tmp);
  EXPECT_EQ(appended.code, 0) << appended.err;
  EXPECT_EQ(dir.Read("report.txt"), "old\r\n" + DetailTable());

  // --show has nothing to add to a table on standard output.
  const Result show = RunCli(
      dir, {"detail", "--work", "sessions.txt", "--report", "-", "--show"});
  // --show with the report on stdout is a usage error.
  EXPECT_EQ(show.code, 2);

  // The demo's report on standard output.
  const Result demo = RunCli(dir, {"demo", "--out", "-"}, "", tmp);
  EXPECT_EQ(demo.code, 0) << demo.err;
  EXPECT_EQ(demo.out.substr(0, 9), Cp("Создано: "));
  EXPECT_FALSE(dir.Exists("-"));

  // Nothing of the temporary files is left.
  EXPECT_EQ(Names(dir.Path("tmp")), std::vector<std::string>{});
}

TEST(CliConventionsTest, AFullStandardOutputIsTold) {
  TempDir dir;
  dir.Write("sessions.txt", kLongSession);
  dir.Write("report.txt", "old\r\n");
  // Every write to /dev/full fails with "No space left on device".
  const std::string full = "/dev/full";
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "no /dev/full";
  const std::string no_space =
      "kavmir-report: standard output could not be written: No space left "
      "on device\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"view", "report.txt"},
        {"names"},
        {"version"}}) {
    // Standard output is /dev/full, so the program's own output cannot be written.
    const Result r = RunCli(dir, args, "", {}, full);
    // Each command whose output is all on stdout fails with exit 1 and that one message.
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.err, no_space) << args[0];
  }
  // The table is in the report: exit 0, and a warning that it was not
  // shown.
  const Result show =
      RunCli(dir,
             {"detail", "--work", "sessions.txt", "--report", "report.txt",
              "--columns", "address,sent", "--show"},
             "", {}, full);
  // The table did reach the report, so the run succeeds; only the warning says it was not shown.
  EXPECT_EQ(show.code, 0);
  EXPECT_EQ(show.err,
            "kavmir-report: warning: the table was appended to report.txt, "
            "but could not be shown: standard output could not be written: "
            "No space left on device\n");
  EXPECT_EQ(dir.Read("report.txt"), "old\r\n" + DetailTable());
}

}  // namespace conventions

}  // namespace
