// SPDX-License-Identifier: MIT
//
// The session detail tables end to end: work files written as the host
// writes them, the exported functions called through the loaded library,
// and the report compared byte for byte with tables worked out by hand.
//
// Centring: a line of L characters is indented by 40 - round(L / 2),
// halves to even, and not at all from 79 characters on.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace {

using kavmir_test::Api;
using kavmir_test::At;
using kavmir_test::BbsCallSession;
using kavmir_test::CrLf;
using kavmir_test::Library;
using kavmir_test::OrdinarySession;
using kavmir_test::Outcome;
using kavmir_test::Session;
using kavmir_test::SessionFile;
using kavmir_test::SessionWorkFile;
using kavmir_test::Spaces;
using kavmir_test::WithLine;
using kavmir_test::WithLineEnds;

// --- Work files --------------------------------------------------------------

std::string WorkOf(const std::vector<Session>& sessions, bool numbered) {
  return SessionWorkFile(
      sessions, numbered ? SessionFile::kNumbered : SessionFile::kPlain);
}

// --- Calls -------------------------------------------------------------------

using Switches = std::array<uint8_t, KAVMIR_DETAIL_SWITCH_COUNT>;

Switches On(std::initializer_list<KavmirDetailSwitch> on) {
  Switches switches{};
  for (KavmirDetailSwitch s : on) switches[s] = 1;
  return switches;
}

Switches AllOn() {
  Switches switches;
  switches.fill(1);
  return switches;
}

struct Variant {
  const char* name;
  Api::TableFn fn;
  bool numbered;
};

std::array<Variant, 3> Variants() {
  return {{{"MakeDetailTable", Library().MakeDetailTable, false},
           {"MakeDetailTableM", Library().MakeDetailTableM, true},
           {"MakeDetailTableI", Library().MakeDetailTableI, true}}};
}

// Calls `fn` on a work file of `work` and an empty report.
Outcome Call(Api::TableFn fn, std::string_view work, Switches switches,
             int32_t line_kind = 0) {
  Outcome out = kavmir_test::CallExport(
      fn, std::string(work),
      std::vector<uint8_t>(switches.begin(), switches.end()), std::string(),
      line_kind);
  EXPECT_EQ(out.report.find_first_of("\xE0\x8D"), std::string::npos)
      << "a Cyrillic er or capital en in the report";
  return out;
}

std::vector<std::string> Join(
    std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The table one variant writes, as UTF-8 report lines.
struct VariantTable {
  Variant variant;
  std::vector<std::string> lines;
};

// Runs each variant on its own form of `sessions` and compares its report.
void ExpectTables(const std::vector<VariantTable>& tables,
                  const std::vector<Session>& sessions, Switches switches,
                  int32_t line_kind = 0) {
  for (const VariantTable& table : tables) {
    Outcome out =
        Call(table.variant.fn, WorkOf(sessions, table.variant.numbered),
             switches, line_kind);
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE) << table.variant.name;
    EXPECT_EQ(out.report, CrLf(table.lines)) << table.variant.name;
  }
}

const std::string kLegendHeader = "  \x04  Легенда:";
const std::string kKeyStatus = "            1 - Статус";
const std::string kKeyLine = "            # - Hомеp линии";
const std::string kKeyIncomingCall = "            I - Входящий звонок";
const std::string kKeyIncomingSession = "            I - Входящая сессия";
const std::string kKeyBbs = "            B - Вызов BBS";
const std::string kKeyAborted = "            A - Пpеpванная сессия";
const std::string kKeyTcpIp = "            T - TCP/IP сессия";

// --- Whole tables ------------------------------------------------------------

// Every switch on: each variant is 79 characters wide, at the margin. The
// BBS call's row is there with switch 10 on and leaves no trace with it off.
TEST(DetailTableTest, AllColumnsOn) {
  struct Case {
    Variant variant;
    std::vector<std::string> head;
    std::string session_row;
    std::string bbs_row;
    std::string closing;
    std::vector<std::string> legend;
  };
  const std::array<Variant, 3> v = Variants();
  // One table line per source line.
  // clang-format off
  const Case cases[] = {
      {v[0],
       {"╔═══╤════════════════╤═════╤══════╤══════╤══════╤═════╤═══════╤═══════╤═══════╗",
        "║ 1 │  FTN Адpесс    │ DCE │ Посл.│Получ.│Всего │ CPS │Hачало │ Конец │ Всего ║",
        "╟───┼────────────────┼─────┼──────┼──────┼──────┼─────┼───────┼───────┼───────╢"},
       "║ IA│2:5020/1        │33600│ 1.0K │ 999b │ 2.0K │1234 │ 09:05 │ 09:15 │ 00:10 ║",
       "║ IB│BBS Call        │14400│ --   │ --   │ --   │ --  │ 10:00 │ 10:30 │ 00:30 ║",
       "╚═══╧════════════════╧═════╧══════╧══════╧══════╧═════╧═══════╧═══════╧═══════╝",
       {kLegendHeader, kKeyStatus, kKeyIncomingCall, kKeyBbs, kKeyAborted}},
      {v[1],
       {"╔═══╤═══╤════════════════╤═════╤══════╤══════╤══════╤═════╤═════╤═════╤═══════╗",
        "║ 1 │ # │  FTN Адpес     │ DCE │Посл. │Получ.│Всего │ CPS │Hачал│Конец│ Всего ║",
        "╟───┼───┼────────────────┼─────┼──────┼──────┼──────┼─────┼─────┼─────┼───────╢"},
       "║ IA│  2│2:5020/1        │33600│ 1.0K │ 999b │ 2.0K │1234 │09:05│09:15│ 00:10 ║",
       "║ IB│  3│BBS Call        │14400│ --   │ --   │ --   │ --  │10:00│10:30│ 00:30 ║",
       "╚═══╧═══╧════════════════╧═════╧══════╧══════╧══════╧═════╧═════╧═════╧═══════╝",
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingCall, kKeyBbs,
        kKeyAborted}},
      {v[2],
       {"╔═══╤═══╤══════════════════╤══════╤══════╤══════╤═════════╤═════╤═════╤═══════╗",
        "║ 1 │ # │   FTN Адpес      │Посл. │Получ.│Всего │   CPS   │Hачал│Конец│ Всего ║",
        "╟───┼───┼──────────────────┼──────┼──────┼──────┼─────────┼─────┼─────┼───────╢"},
       "║ IA│  2│2:5020/1          │ 1.0K │ 999b │ 2.0K │     1234│09:05│09:15│ 00:10 ║",
       "║ IB│  3│BBS Call          │ --   │ --   │ --   │       --│10:00│10:30│ 00:30 ║",
       "╚═══╧═══╧══════════════════╧══════╧══════╧══════╧═════════╧═════╧═════╧═══════╝",
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingSession,
        kKeyAborted}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string work =
        WorkOf({OrdinarySession(), BbsCallSession()}, c.variant.numbered);
    for (bool bbs_rows : {true, false}) {
      Switches switches = AllOn();
      switches[KAVMIR_DETAIL_BBS_ROWS] = bbs_rows ? 1 : 0;
      std::vector<std::string> rows = {c.session_row};
      if (bbs_rows) rows.push_back(c.bbs_row);
      Outcome out = Call(c.variant.fn, work, switches);
      EXPECT_EQ(out.result, KAVMIR_RESULT_DONE) << c.variant.name;
      EXPECT_EQ(out.report, CrLf(Join({c.head, rows, {c.closing}, c.legend})))
          << c.variant.name << (bbs_rows ? " with" : " without") << " BBS rows";
    }
  }
}

// Only the address switch, on a TCP/IP line: no status column and no
// legend; the numbered variants keep their line-number column.
TEST(DetailTableTest, OnlyTheAddressColumn) {
  const std::array<Variant, 3> v = Variants();
  ExpectTables(
      {
          {v[0],
           {At(31, "╔════════════════╗"), At(31, "║  FTN Адpесс    ║"),
            At(31, "╟────────────────╢"), At(31, "║2:5020/1        ║"),
            At(31, "╚════════════════╝")}},
          {v[1],
           {At(29, "╔═══╤════════════════╗"), At(29, "║ # │  FTN Адpес     ║"),
            At(29, "╟───┼────────────────╢"), At(29, "║  2│2:5020/1        ║"),
            At(29, "╚═══╧════════════════╝")}},
          {v[2],
           {At(28, "╔═══╤══════════════════╗"),
            At(28, "║ # │   FTN Адpес      ║"),
            At(28, "╟───┼──────────────────╢"),
            At(28, "║  2│2:5020/1          ║"),
            At(28, "╚═══╧══════════════════╝")}},
      },
      {OrdinarySession(), BbsCallSession()}, On({KAVMIR_DETAIL_ADDRESS}),
      KAVMIR_LINE_KIND_TCPIP);
}

// Every switch off: the single-line table has no column at all, the
// numbered ones keep the line number. A number of four digits is written
// whole and widens its row.
TEST(DetailTableTest, EverySwitchOff) {
  Session wide = OrdinarySession();
  wide.line_number = 1234;
  const std::array<Variant, 3> v = Variants();
  ExpectTables(
      {
          {v[0],
           {At(40, "╔"), At(40, "║"), At(40, "╢"), At(40, "║"), At(40, "║"),
            At(40, "╝")}},
          {v[1],
           {At(38, "╔═══╗"), At(38, "║ # ║"), At(38, "╟───╢"), At(38, "║  2║"),
            At(37, "║1234║"), At(38, "╚═══╝")}},
          {v[2],
           {At(38, "╔═══╗"), At(38, "║ # ║"), At(38, "╟───╢"), At(38, "║  2║"),
            At(37, "║1234║"), At(38, "╚═══╝")}},
      },
      {OrdinarySession(), BbsCallSession(), wide}, On({}),
      KAVMIR_LINE_KIND_TCPIP);
}

// The legend of each variant, with and without a TCP/IP line; an empty
// work file gives the head and the closing row.
TEST(DetailTableTest, Legends) {
  const std::array<Variant, 3> v = Variants();
  const std::vector<std::string> single = {At(38, "╔═══╗"), At(38, "║ 1 ║"),
                                           At(38, "╟───╢"), At(38, "╚═══╝")};
  const std::vector<std::string> numbered = {
      At(36, "╔═══╤═══╗"), At(36, "║ 1 │ # ║"), At(36, "╟───┼───╢"),
      At(36, "╚═══╧═══╝")};
  struct Case {
    Variant variant;
    int32_t line_kind;
    std::vector<std::string> table;
    std::vector<std::string> legend;
  } cases[] = {
      {v[0],
       0,
       single,
       {kLegendHeader, kKeyStatus, kKeyIncomingCall, kKeyBbs, kKeyAborted}},
      {v[0],
       KAVMIR_LINE_KIND_TCPIP,
       single,
       {kLegendHeader, kKeyStatus, kKeyIncomingCall, kKeyBbs, kKeyAborted,
        kKeyTcpIp}},
      {v[1],
       0,
       numbered,
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingCall, kKeyBbs,
        kKeyAborted}},
      {v[1],
       KAVMIR_LINE_KIND_TCPIP,
       numbered,
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingCall, kKeyBbs,
        kKeyAborted, kKeyTcpIp}},
      {v[2],
       0,
       numbered,
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingSession, kKeyAborted}},
      {v[2],
       KAVMIR_LINE_KIND_TCPIP,
       numbered,
       {kLegendHeader, kKeyStatus, kKeyLine, kKeyIncomingSession, kKeyAborted}},
  };
  for (const Case& c : cases) {
    Outcome out =
        Call(c.variant.fn, "", On({KAVMIR_DETAIL_STATUS}), c.line_kind);
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
    EXPECT_EQ(out.report, CrLf(Join({c.table, c.legend})))
        << c.variant.name << " line kind " << c.line_kind;
  }
}

// --- Cells -------------------------------------------------------------------

// Letters in the order I, B, A, T; the outgoing bit has none; all four
// letters are written whole, one wider than the column.
TEST(DetailTableTest, StatusLetters) {
  std::string work;
  for (const std::int32_t flags : {0, 0x2000, 0x10, 0x20000, 0x1110, 0x21110}) {
    Session s = OrdinarySession();
    s.flags = flags;
    work += WorkOf({s}, false);
  }
  Outcome out = Call(Library().MakeDetailTable, work,
                     On({KAVMIR_DETAIL_STATUS, KAVMIR_DETAIL_BBS_ROWS}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, CrLf({
                            At(38, "╔═══╗"),
                            At(38, "║ 1 ║"),
                            At(38, "╟───╢"),
                            At(38, "║   ║"),
                            At(38, "║   ║"),
                            At(38, "║  A║"),
                            At(38, "║  T║"),
                            At(38, "║IBA║"),
                            At(37, "║IBAT║"),
                            At(38, "╚═══╝"),
                            kLegendHeader,
                            kKeyStatus,
                            kKeyIncomingCall,
                            kKeyBbs,
                            kKeyAborted,
                        }));
}

// A rate of 0 has a stand-in of its own in each variant.
TEST(DetailTableTest, CpsZero) {
  Session session = OrdinarySession();
  session.cps = 0;
  const std::array<Variant, 3> v = Variants();
  ExpectTables(
      {
          {v[0],
           {At(36, "╔═════╗"), At(36, "║ CPS ║"), At(36, "╟─────╢"),
            At(36, "║ n/a ║"), At(36, "╚═════╝")}},
          {v[1],
           {At(34, "╔═══╤═════╗"), At(34, "║ # │ CPS ║"), At(34, "╟───┼─────╢"),
            At(34, "║  2│ n/a ║"), At(34, "╚═══╧═════╝")}},
          {v[2],
           {At(32, "╔═══╤═════════╗"), At(32, "║ # │   CPS   ║"),
            At(32, "╟───┼─────────╢"), At(32, "║  2│      n/a║"),
            At(32, "╚═══╧═════════╝")}},
      },
      {session}, On({KAVMIR_DETAIL_CPS}));
}

// Byte counts: five characters and a space; seven characters written whole;
// the total is a 32-bit sum that wraps to a negative count.
TEST(DetailTableTest, ByteCells) {
  Session small = OrdinarySession();
  small.sent = 1001;
  small.received = 0;
  Session large = OrdinarySession();
  large.sent = 1024000;
  large.received = 24;
  Session wrapping = OrdinarySession();
  wrapping.sent = 2147483647;
  wrapping.received = 1;
  Outcome out =
      Call(Library().MakeDetailTable, WorkOf({small, large, wrapping}, false),
           On({KAVMIR_DETAIL_BYTES_SENT, KAVMIR_DETAIL_BYTES_RECEIVED,
               KAVMIR_DETAIL_BYTES_TOTAL}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, CrLf({
                            At(29, "╔══════╤══════╤══════╗"),
                            At(29, "║ Посл.│Получ.│Всего ║"),
                            At(29, "╟──────┼──────┼──────╢"),
                            At(29, "║ 1.0K │   0b │ 1.0K ║"),
                            At(28, "║1000.0K│  24b │1000.0K║"),
                            At(26, "║2048.0M│   1b │-2147483648b║"),
                            At(29, "╚══════╧══════╧══════╝"),
                        }));
}

TEST(DetailTableTest, ATwentyCharacterAddressWidensItsRow) {
  Session session = OrdinarySession();
  session.address = "2:5020/1234.5678@fid";
  ASSERT_EQ(session.address.size(), 20u);
  Outcome out = Call(Library().MakeDetailTable, WorkOf({session}, false),
                     On({KAVMIR_DETAIL_ADDRESS}));
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, CrLf({
                            At(31, "╔════════════════╗"),
                            At(31, "║  FTN Адpесс    ║"),
                            At(31, "╟────────────────╢"),
                            At(29, "║2:5020/1234.5678@fid║"),
                            At(31, "╚════════════════╝"),
                        }));
}

// Start, end and duration over midnight; the stamps' characters 13 to 17
// are the times, whatever stands around them.
TEST(DetailTableTest, DurationOverMidnight) {
  Session session = OrdinarySession();
  session.start = kavmir_test::Stamp("23:50:00");
  session.end = "14/12/26 xx 00:10 and more";
  const std::array<Variant, 3> v = Variants();
  const std::vector<std::string> numbered = {
      At(28, "╔═══╤═════╤═════╤═══════╗"), At(28, "║ # │Hачал│Конец│ Всего ║"),
      At(28, "╟───┼─────┼─────┼───────╢"), At(28, "║  2│23:50│00:10│ 00:20 ║"),
      At(28, "╚═══╧═════╧═════╧═══════╝")};
  ExpectTables(
      {
          {v[0],
           {At(28, "╔═══════╤═══════╤═══════╗"),
            At(28, "║Hачало │ Конец │ Всего ║"),
            At(28, "╟───────┼───────┼───────╢"),
            At(28, "║ 23:50 │ 00:10 │ 00:20 ║"),
            At(28, "╚═══════╧═══════╧═══════╝")}},
          {v[1], numbered},
          {v[2], numbered},
      },
      {session},
      On({KAVMIR_DETAIL_START, KAVMIR_DETAIL_DURATION, KAVMIR_DETAIL_END}));
}

// --- Bad input ---------------------------------------------------------------

// Whatever the work file holds, the call reads on and returns 21.
TEST(DetailTableTest, BadWorkFilesAreReadAsTheyStand) {
  const std::vector<std::string> head = {
      At(24, "╔════════════════╤══════╤══════╗"),
      At(24, "║  FTN Адpесс    │ Посл.│Получ.║"),
      At(24, "╟────────────────┼──────┼──────╢")};
  const std::string closing = At(24, "╚════════════════╧══════╧══════╝");
  const std::string ordinary_row = At(24, "║2:5020/1        │ 1.0K │ 999b ║");

  const std::string two = WorkOf({OrdinarySession(), OrdinarySession()}, false);

  struct Case {
    const char* name;
    std::string work;
    std::vector<std::string> rows;
  } cases[] = {
      {"empty file", "", {}},
      {"only blanks", "\r\n  \r\n\t\r\n\r\n", {}},
      {"record cut short",
       CrLf({"272", "2:5020/1", "", "", "", "", "33600", "1001"}),
       {At(24, "║2:5020/1        │ 1.0K │   0b ║")}},
      // Line 8 of the first record, the bytes sent: a token that does not
      // convert reads as 0.
      {"malformed integer",
       WithLine(two, kavmir_test::kSessionLines, 0, 8, "12x4"),
       {At(24, "║2:5020/1        │   0b │ 999b ║"), ordinary_row}},
      {"0x1A between records",
       WorkOf({OrdinarySession()}, false) + "\x1A" +
           WorkOf({OrdinarySession()}, false),
       {ordinary_row}},
      {"0x1A inside a record",
       "272\r\n2:50\x1A"
       "20/1\r\n",
       {At(24, "║2:50            │   0b │   0b ║")}},
      // The flags' line end runs to the end of the file: one row of flags
      // and nothing else.
      {"LF line ends",
       WithLineEnds(two, "\n"),
       {At(24, "║                │   0b │   0b ║")}},
      // The first 255 bytes of the line are the address; the row is cut at
      // 255 characters and still ends in its edge. The next record is read
      // in step.
      {"overlong line",
       WithLine(two, kavmir_test::kSessionLines, 0, 2,
                std::string(255, 'a') + std::string(45, 'b')),
       {"║" + std::string(253, 'a') + "║", ordinary_row}},
  };
  for (const Case& c : cases) {
    Outcome out = Call(Library().MakeDetailTable, c.work,
                       On({KAVMIR_DETAIL_ADDRESS, KAVMIR_DETAIL_BYTES_SENT,
                           KAVMIR_DETAIL_BYTES_RECEIVED}));
    EXPECT_EQ(out.result, KAVMIR_RESULT_DONE) << c.name;
    EXPECT_EQ(out.report, CrLf(Join({head, c.rows, {closing}}))) << c.name;
  }
}

// --- Files -------------------------------------------------------------------

// The table starts where a 0x1A in the report's tail stood.
TEST(DetailTableTest, AppendsToTheReport) {
  const Switches switches = On({KAVMIR_DETAIL_ADDRESS});
  const Outcome out = kavmir_test::CallExport(
      Library().MakeDetailTable, "", {switches.begin(), switches.end()},
      "old line\r\n\x1A\x1A");
  EXPECT_EQ(out.result, KAVMIR_RESULT_DONE);
  EXPECT_EQ(out.report, "old line\r\n" + CrLf({At(31, "╔════════════════╗"),
                                               At(31, "║  FTN Адpесс    ║"),
                                               At(31, "╟────────────────╢"),
                                               At(31, "╚════════════════╝")}));
}

// A missing work file: 96, and the report, 0x1A in its tail included, is
// left byte for byte as it was.
TEST(DetailTableTest, MissingWorkFile) {
  const std::string old_report = "old line\r\n\x1A";
  const Switches switches = AllOn();
  for (const Variant& variant : Variants()) {
    const Outcome out =
        kavmir_test::CallExport(variant.fn, std::nullopt,
                                {switches.begin(), switches.end()}, old_report);
    EXPECT_EQ(out.result, KAVMIR_RESULT_WORK_FILE_NOT_OPENED) << variant.name;
    EXPECT_EQ(out.report, old_report) << variant.name;
  }
}

// A missing report: 48, and no report is made. The report is opened first,
// so a missing work file too still gives 48.
TEST(DetailTableTest, MissingReport) {
  const Switches switches = AllOn();
  for (const Variant& variant : Variants()) {
    for (bool work_exists : {true, false}) {
      const std::optional<std::string> work =
          work_exists ? std::optional<std::string>(
                            WorkOf({OrdinarySession()}, variant.numbered))
                      : std::nullopt;
      const Outcome out = kavmir_test::CallExport(
          variant.fn, work, {switches.begin(), switches.end()}, std::nullopt);
      EXPECT_EQ(out.result, KAVMIR_RESULT_REPORT_NOT_OPENED)
          << variant.name << " " << work_exists;
      EXPECT_EQ(out.report, "<missing>") << variant.name;
    }
  }
}

}  // namespace
