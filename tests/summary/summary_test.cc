// SPDX-License-Identifier: MIT
//
// The line summaries end to end: MakeSummaryTable and MakeSummaryTableI
// called through the shared library as the host calls them.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace {

using kavmir_test::Boxed;
using kavmir_test::CallFolder;
using kavmir_test::Cp;
using kavmir_test::CrLf;
using kavmir_test::Library;
using kavmir_test::Rep;
using kavmir_test::Spaces;

constexpr int32_t kAborted = 0x10;
constexpr int32_t kIncoming = 0x100;
constexpr int32_t kBbs = 0x1000;
constexpr int32_t kOutgoing = 0x2000;

// --- Work files --------------------------------------------------------------

struct SummarySession {
  int32_t flags;
  std::string speed;
  int32_t sent;
  int32_t received;
  int32_t cps;
  std::string start;  // HH:MM
  std::string end;
};

// The session work file of `sessions`; the stamps carry seconds behind
// their clock texts.
std::string WorkFileOf(const std::vector<SummarySession>& sessions) {
  std::vector<kavmir_test::Session> records;
  for (const SummarySession& s : sessions) {
    kavmir_test::Session record;
    record.flags = s.flags;
    record.speed = s.speed;
    record.sent = s.sent;
    record.received = s.received;
    record.cps = s.cps;
    record.start = kavmir_test::Stamp(s.start + ":10");
    record.end = kavmir_test::Stamp(s.end + ":59");
    records.push_back(record);
  }
  return kavmir_test::SessionWorkFile(records);
}

// --- The switch record -------------------------------------------------------

// The SummarySwitches record: the switches `on`, the two hour fields and
// the nominal speed.
class SummaryRecord {
 public:
  SummaryRecord(const std::vector<KavmirSummarySwitch>& on,
                std::string_view start_hour, std::string_view end_hour,
                std::string_view nominal_speed) {
    for (KavmirSummarySwitch s : on) record_.Switch[s] = 1;
    SetText(record_.PeriodStartHour, 3, start_hour);
    SetText(record_.PeriodEndHour, 3, end_hour);
    SetText(record_.NominalSpeed, sizeof record_.NominalSpeed, nominal_speed);
  }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(&record_); }
  SummarySwitches& record() { return record_; }
  uint8_t& operator[](KavmirSummarySwitch s) { return record_.Switch[s]; }
  std::array<uint8_t, sizeof(SummarySwitches)> bytes() const {
    std::array<uint8_t, sizeof(SummarySwitches)> bytes;
    std::memcpy(bytes.data(), &record_, sizeof record_);
    return bytes;
  }

 private:
  // A text that the field holds whole.
  static void SetText(uint8_t* field, std::size_t size, std::string_view text) {
    EXPECT_EQ(KavmirSetShortText(field, size, text.data(), text.size()),
              text.size());
  }
  SummarySwitches record_{};
};

// Every switch but the bar spacer.
const std::vector<KavmirSummarySwitch> kAllButSpacer = {
    KAVMIR_SUMMARY_ALL_ROW,
    KAVMIR_SUMMARY_BBS_ROW,
    KAVMIR_SUMMARY_INCOMING_ROW,
    KAVMIR_SUMMARY_OUTGOING_ROW,
    KAVMIR_SUMMARY_ABORTED_ROW,
    KAVMIR_SUMMARY_SENT,
    KAVMIR_SUMMARY_RECEIVED,
    KAVMIR_SUMMARY_TOTAL,
    KAVMIR_SUMMARY_CPS,
    KAVMIR_SUMMARY_ONLINE,
    KAVMIR_SUMMARY_TIME_HISTOGRAM,
    KAVMIR_SUMMARY_SESSIONS_HISTOGRAM,
    KAVMIR_SUMMARY_SPEED_SECTION,
    KAVMIR_SUMMARY_SESSIONS_SHARE,
    KAVMIR_SUMMARY_TIME_SHARE,
};

// --- Expected report text ----------------------------------------------------

using Lines = std::vector<std::string>;  // UTF-8, without line ends

void Add(Lines* lines, const Lines& more) {
  lines->insert(lines->end(), more.begin(), more.end());
}

const std::string kAxis = Spaces(23) + "│";
const std::string kScale =
    Spaces(23) + "├" + Rep(Rep("─", 9) + "┬", 3) + Rep("─", 9) + "┐";
const std::string kScaleCaption =
    "                       0        25%       50%       75%       100%";

// The head and closing row of a table with no column switched on: the top
// border is "╔═", so it and the rows derived from it are two characters.
const Lines kNoColumnsHead = {Spaces(39) + "╔═", Spaces(40) + "║",
                              Spaces(39) + "╟╢"};
const std::string kNoColumnsClosing = Spaces(39) + "╚╝";

// The full frame of the dial-up form (79 characters, at the margin).
const std::string kTopBorder = "╔" + Rep("═", 24) + "╤" +
                               Rep(Rep("═", 6) + "╤", 3) +
                               Rep(Rep("═", 7) + "╤", 3) + Rep("═", 7) + "╗";
const std::string kSeparator = "╟" + Rep("─", 24) + "┼" +
                               Rep(Rep("─", 6) + "┼", 3) +
                               Rep(Rep("─", 7) + "┼", 3) + Rep("─", 7) + "╢";
const std::string kClosing = "╚" + Rep("═", 24) + "╧" +
                             Rep(Rep("═", 6) + "╧", 3) +
                             Rep(Rep("═", 7) + "╧", 3) + Rep("═", 7) + "╝";

class SummaryTest : public ::testing::Test {
 protected:
  // Runs the dial-up form (or the TCP/IP form) on `sessions` with a report
  // that holds one old line, and returns what the call appended.
  std::string Run(const std::vector<SummarySession>& sessions,
                  SummaryRecord& switches, int32_t line_kind = 0,
                  bool tcpip_form = false) {
    CallFolder folder(WorkFileOf(sessions), kavmir_test::kOldReport, line_kind);
    auto fn =
        tcpip_form ? Library().MakeSummaryTableI : Library().MakeSummaryTable;
    EXPECT_NE(fn, nullptr);
    if (fn == nullptr) return "";
    EXPECT_EQ(fn(&folder.request(), switches.data()), KAVMIR_RESULT_DONE);
    return folder.Appended();
  }
};

// --- The dial-up form --------------------------------------------------------

TEST_F(SummaryTest, EmptyWorkFileWithEverythingOn) {
  SummaryRecord switches(kAllButSpacer, "08", "20", "28800");
  const std::string zero_bytes = "   0b │   0b │   0b │";
  const std::string dashes = "  --  │  --  │  --  │  --   │";
  // clang-format off
  Lines want = {
      kTopBorder,
      "║" + Spaces(24) + "│Посл. │Получ.│Всего │Сp. CPS│Hа лин.│ % Сес.│ % Вp. ║",
      kSeparator,
      "║ Всего сессий         0 │" + zero_bytes + "  n/a  │ 00:00 │100.00%│  0.00%║",
      "║ Входящих звонков     0 │" + zero_bytes + "  n/a  │ 00:00 │     0%│  0.00%║",
      "║ Всего BBS звонков    0 │" + dashes + " 00:00 │     0%│  0.00%║",
      "║ Исходящих звонков    0 │" + zero_bytes + "  n/a  │ 00:00 │     0%│  0.00%║",
      "║ Пpеpванных сессий    0 │" + dashes + " 00:00 │     0%│  0.00%║",
      kClosing,
  };
  // clang-format on
  Add(&want, Boxed("Суммаpная гистогpамма по вpемени", 22));
  Add(&want,
      {kAxis, "        Общая загpузка │   0.00%",
       "           Вызовов BBS │   0.00%", "       Входящих сессий │   0.00%",
       "      Исходящих сессий │   0.00%", kScale, kScaleCaption});
  Add(&want, Boxed("Сумаpная гистогpамма по сессиям", 22));
  Add(&want,
      {kAxis, "     Пpеpванных сессий │   0.00%",
       "           Вызовов BBS │   0.00%", "       Входящих сессий │   0.00%",
       "      Исходящих сессий │   0.00%", kScale, kScaleCaption});
  Add(&want, {"\r"});  // the section starts with 0x0D 0x0D 0x0A
  Add(&want, Boxed("Сpедняя скоpость соединения", 24));
  Add(&want, {" 0.00bps, 0.00%    0[" + Spaces(40) + "] 28800"});

  std::string got = Run({}, switches);
  EXPECT_EQ(got, CrLf(want));
  EXPECT_NE(got.find("\r\r\n"), std::string::npos);
}

TEST_F(SummaryTest, BbsCallThatAlsoCameIn) {
  // The BBS call counts in the BBS row and is taken out of the incoming
  // row's count and time, but its bytes and rate stay in the incoming sums.
  // The outgoing session has no rate: it counts everywhere but in the CPS.
  std::vector<SummarySession> sessions = {
      {kBbs | kIncoming, "14400", 100, 200, 50, "10:00", "10:30"},
      {kIncoming, "33600", 2048, 4096, 1000, "11:00", "11:15"},
      {kOutgoing, "", 500, 0, 0, "12:00", "12:05"},
  };
  std::vector<KavmirSummarySwitch> on = kAllButSpacer;
  std::erase(on, KAVMIR_SUMMARY_SPEED_SECTION);
  SummaryRecord switches(on, "08", "20", "28800");
  // clang-format off
  Lines want = {
      kTopBorder,
      "║" + Spaces(24) + "│Посл. │Получ.│Всего │Сp. CPS│Hа лин.│ % Сес.│ % Вp. ║",
      kSeparator,
      "║ Всего сессий         3 │ 2.6K │ 4.2K │ 6.8K │ 525.0 │ 00:50 │100.00%│  6.94%║",
      "║ Входящих звонков     1 │ 2.1K │ 4.2K │ 6.3K │ 525.0 │ 00:15 │ 33.33%│ 30.00%║",
      "║ Всего BBS звонков    1 │  --  │  --  │  --  │  --   │ 00:30 │ 33.33%│ 60.00%║",
      "║ Исходящих звонков    1 │ 500b │   0b │ 500b │  n/a  │ 00:05 │ 33.33%│ 10.00%║",
      "║ Пpеpванных сессий    0 │  --  │  --  │  --  │  --   │ 00:00 │  0.00%│  0.00%║",
      kClosing,
  };
  // clang-format on
  Add(&want, Boxed("Суммаpная гистогpамма по вpемени", 22));
  Add(&want, {kAxis, "        Общая загpузка │" + Rep("█", 3) + "   6.94%",
              "           Вызовов BBS │" + Rep("░", 24) + "  60.00%",
              "       Входящих сессий │" + Rep("▒", 12) + "  30.00%",
              "      Исходящих сессий │" + Rep("▓", 4) + "  10.00%", kScale,
              kScaleCaption});
  Add(&want, Boxed("Сумаpная гистогpамма по сессиям", 22));
  Add(&want, {kAxis, "     Пpеpванных сессий │   0.00%",
              "           Вызовов BBS │" + Rep("░", 13) + "  33.33%",
              "       Входящих сессий │" + Rep("▒", 13) + "  33.33%",
              "      Исходящих сессий │" + Rep("▓", 13) + "  33.33%", kScale,
              kScaleCaption});
  EXPECT_EQ(Run(sessions, switches), CrLf(want));
}

TEST_F(SummaryTest, JoinedLineRunsPastADay) {
  // 15:00 and 16:05 on line: 31:05 for the line, while the outgoing time
  // wraps at a day. The period is the joined hours "" and "24": 1440.
  std::vector<SummarySession> sessions = {
      {kOutgoing, "28800", 0, 0, 0, "00:00", "15:00"},
      {kOutgoing, "28800", 0, 0, 0, "01:00", "17:05"},
  };
  SummaryRecord switches(
      {KAVMIR_SUMMARY_ALL_ROW, KAVMIR_SUMMARY_OUTGOING_ROW,
       KAVMIR_SUMMARY_ONLINE, KAVMIR_SUMMARY_TIME_HISTOGRAM,
       KAVMIR_SUMMARY_SPEED_SECTION, KAVMIR_SUMMARY_TIME_SHARE},
      "24", "", "28800");
  const std::string indent = Spaces(19);  // 42-character frame
  // clang-format off
  Lines want = {
      indent + "╔" + Rep("═", 24) + "╤" + Rep("═", 7) + "╤" + Rep("═", 7) + "╗",
      indent + "║" + Spaces(24) + "│Hа лин.│ % Вp. ║",
      indent + "╟" + Rep("─", 24) + "┼" + Rep("─", 7) + "┼" + Rep("─", 7) + "╢",
      indent + "║ Всего сессий         2 │ 31:05 │129.51%║",
      indent + "║ Исходящих звонков    2 │ 07:05 │ 22.79%║",
      indent + "╚" + Rep("═", 24) + "╧" + Rep("═", 7) + "╧" + Rep("═", 7) + "╝",
  };
  // clang-format on
  Add(&want, Boxed("Суммаpная гистогpамма по вpемени", 22));
  // 1865 / 1440 of the scale: 51.8 blocks, past the end of the scale.
  Add(&want, {kAxis, "        Общая загpузка │" + Rep("█", 52) + " 129.51%",
              "      Исходящих сессий │" + Rep("▓", 9) + "  22.79%", kScale,
              kScaleCaption});
  // The speed section's switch is cleared: no speed section.
  EXPECT_EQ(Run(sessions, switches, KAVMIR_LINE_KIND_JOINED), CrLf(want));
  EXPECT_EQ(switches[KAVMIR_SUMMARY_SPEED_SECTION], 0);
}

TEST_F(SummaryTest, OutgoingBarIsPresentForSessionsNeitherIncomingNorAborted) {
  // One session of 30 minutes that is not outgoing, so the outgoing bar has
  // no time to show. It still draws one block when the session is neither
  // incoming nor aborted; counting an incoming and aborted session out
  // twice, or an aborted one not at all, must not make it "present".
  struct Case {
    const char* what;
    int32_t flags;
    std::string outgoing_bar;
  } cases[] = {
      {"incoming and aborted", kIncoming | kAborted, "   0.00%"},
      {"aborted alone", kAborted, "   0.00%"},
      {"incoming alone", kIncoming, "   0.00%"},
      {"neither", 0, "▓   0.00%"},
  };
  for (const Case& c : cases) {
    std::vector<SummarySession> sessions = {
        {c.flags, "33600", 0, 0, 0, "10:00", "10:30"},
    };
    SummaryRecord switches({KAVMIR_SUMMARY_ALL_ROW, KAVMIR_SUMMARY_OUTGOING_ROW,
                            KAVMIR_SUMMARY_TIME_HISTOGRAM},
                           "08", "20", "");
    // clang-format off
    Lines want = {
        Spaces(27) + "╔" + Rep("═", 24) + "╗",
        Spaces(27) + "║" + Spaces(24) + "║",
        Spaces(27) + "╟" + Rep("─", 24) + "╢",
        Spaces(27) + "║ Всего сессий         1 ║",
        Spaces(27) + "║ Исходящих звонков    0 ║",
        Spaces(27) + "╚" + Rep("═", 24) + "╝",
    };
    // clang-format on
    Add(&want, Boxed("Суммаpная гистогpамма по вpемени", 22));
    // 30 of 720 minutes: 1.67 blocks, 4.17 %.
    Add(&want,
        {kAxis, "        Общая загpузка │" + Rep("█", 2) + "   4.17%",
         "      Исходящих сессий │" + c.outgoing_bar, kScale, kScaleCaption});
    EXPECT_EQ(Run(sessions, switches), CrLf(want)) << c.what;
  }
}

TEST_F(SummaryTest, TheLabelColumnOff) {
  // Without the label column the border starts with "╔═" and is one longer than
  // the caption row; the rows still carry their labels.
  std::vector<SummarySession> sessions = {
      {kIncoming, "33600", 1500, 0, 0, "10:00", "10:10"},
  };
  SummaryRecord switches({KAVMIR_SUMMARY_INCOMING_ROW,
                          KAVMIR_SUMMARY_OUTGOING_ROW, KAVMIR_SUMMARY_SENT},
                         "08", "20", "28800");
  // clang-format off
  Lines want = {
      Spaces(36) + "╔═" + Rep("═", 6) + "╗",
      Spaces(36) + "║Посл. ║",
      Spaces(36) + "╟" + Rep("─", 7) + "╢",
      Spaces(24) + "║ Входящих звонков     1 │ 1.5K ║",
      Spaces(24) + "║ Исходящих звонков    0 │   0b ║",
      Spaces(36) + "╚" + Rep("═", 7) + "╝",
  };
  // clang-format on
  EXPECT_EQ(Run(sessions, switches), CrLf(want));
}

TEST_F(SummaryTest, PeriodOfTheWholeLineBar) {
  // One session of 12 hours against the period the hour fields give.
  std::vector<SummarySession> sessions = {{0, "", 0, 0, 0, "00:00", "12:00"}};
  struct Case {
    const char* what;
    int32_t line_kind;
    bool tcpip_form;
    const char* start_hour;
    const char* end_hour;
    std::string bar;
  } cases[] = {
      {"equal hours are a whole day", 0, false, "08", "08",
       "        Общая загpузка │" + Rep("█", 20) + "  50.00%"},
      {"difference form past midnight: 18 hours", 0, false, "06", "",
       "        Общая загpузка │" + Rep("█", 27) + "  66.67%"},
      {"joined form on TCP/IP lines: 6 hours", KAVMIR_LINE_KIND_TCPIP, false,
       "06", "", "        Общая загpузка │" + Rep("█", 80) + " 200.00%"},
      {"joined form on joined lines", KAVMIR_LINE_KIND_JOINED, false, "06", "",
       "        Общая загpузка │" + Rep("█", 80) + " 200.00%"},
      {"the TCP/IP form always joins", 0, true, "06", "",
       "        Общая занятость│" + Rep("█", 80) + " 200.00%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SummaryRecord switches({KAVMIR_SUMMARY_TIME_HISTOGRAM}, c.start_hour,
                           c.end_hour, "28800");
    std::string report = Run(sessions, switches, c.line_kind, c.tcpip_form);
    EXPECT_NE(report.find(Cp(c.bar) + "\r\n"), std::string::npos) << report;
  }
}

TEST_F(SummaryTest, HourFieldsAreReadToTheirTwoCharacters) {
  // The end hour's length byte claims a third character; behind the field
  // stands the nominal speed's length byte, a digit here. Read past its
  // three bytes, the end hour would be 085 hours.
  std::vector<SummarySession> sessions = {{0, "", 0, 0, 0, "00:00", "12:00"}};
  SummaryRecord switches({KAVMIR_SUMMARY_TIME_HISTOGRAM}, "08", "08", "");
  switches.record().PeriodEndHour[0] = 3;
  switches.record().NominalSpeed[0] = '5';
  std::string report = Run(sessions, switches);
  EXPECT_NE(report.find(
                Cp("        Общая загpузка │" + Rep("█", 20) + "  50.00%\r\n")),
            std::string::npos)
      << report;
}

TEST_F(SummaryTest, LongBarsStopAtTwoHundredBlocks) {
  // Two sessions of 23 hours on a joined line of one hour ("0" and "1").
  std::vector<SummarySession> sessions = {
      {0, "", 0, 0, 0, "00:00", "23:00"},
      {0, "", 0, 0, 0, "00:00", "23:00"},
  };
  SummaryRecord switches({KAVMIR_SUMMARY_TIME_HISTOGRAM}, "1", "0", "");
  Lines want = kNoColumnsHead;
  Add(&want, {kNoColumnsClosing});
  Add(&want, Boxed("Суммаpная гистогpамма по вpемени", 22));
  Add(&want, {kAxis, "        Общая загpузка │" + Rep("█", 200) + " 4600.00%",
              kScale, kScaleCaption});
  EXPECT_EQ(Run(sessions, switches, KAVMIR_LINE_KIND_JOINED), CrLf(want));
}

TEST_F(SummaryTest, HistogramBySessions) {
  std::vector<SummarySession> thousand(1000,
                                       SummarySession{0, "", 0, 0, 0, "", ""});
  thousand[500].flags = kAborted;
  const SummarySession outgoing{kOutgoing, "", 0, 0, 0, "", ""};
  const SummarySession aborted{kAborted, "", 0, 0, 0, "", ""};
  struct Case {
    const char* what;
    std::vector<SummarySession> sessions;
    std::vector<KavmirSummarySwitch> switches;
    Lines rows;  // the row switches of the bars write their table rows
    Lines bars;
  } cases[] = {
      {"one aborted session in 1000 still shows",
       thousand,
       {KAVMIR_SUMMARY_ABORTED_ROW, KAVMIR_SUMMARY_SESSIONS_HISTOGRAM},
       {Spaces(27) + "║ Пpеpванных сессий    1 ║"},
       {"     Пpеpванных сессий │█   0.10%"}},
      {"100 % ends under the last tick",
       {outgoing, outgoing},
       {KAVMIR_SUMMARY_OUTGOING_ROW, KAVMIR_SUMMARY_SESSIONS_HISTOGRAM},
       {Spaces(27) + "║ Исходящих звонков    2 ║"},
       {"      Исходящих сессий │" + Rep("▓", 40) + " 100.00%"}},
      {"the spacer follows every bar",
       {aborted, outgoing},
       {KAVMIR_SUMMARY_OUTGOING_ROW, KAVMIR_SUMMARY_ABORTED_ROW,
        KAVMIR_SUMMARY_SESSIONS_HISTOGRAM, KAVMIR_SUMMARY_BAR_SPACER},
       {Spaces(27) + "║ Исходящих звонков    1 ║",
        Spaces(27) + "║ Пpеpванных сессий    1 ║"},
       {"     Пpеpванных сессий │" + Rep("█", 20) + "  50.00%", kAxis,
        "      Исходящих сессий │" + Rep("▓", 20) + "  50.00%", kAxis}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SummaryRecord switches(c.switches, "08", "20", "");
    // Without the label column a row is its label cell alone: 26 characters.
    Lines want = kNoColumnsHead;
    Add(&want, c.rows);
    Add(&want, {kNoColumnsClosing});
    Add(&want, Boxed("Сумаpная гистогpамма по сессиям", 22));
    Add(&want, {kAxis});
    Add(&want, c.bars);
    Add(&want, {kScale, kScaleCaption});
    EXPECT_EQ(Run(c.sessions, switches), CrLf(want));
  }
  // The 40th block stands under the scale's last tick.
  EXPECT_EQ(Cp(kScale).find(Cp("┐")),
            Cp("      Исходящих сессий │").size() + 39);
}

TEST_F(SummaryTest, AverageConnectionSpeed) {
  const SummarySession s14400{0, "14400", 0, 0, 0, "", ""};
  const SummarySession s28800{0, "28800", 0, 0, 0, "", ""};
  const SummarySession none{0, "", 0, 0, 0, "", ""};
  struct Case {
    const char* what;
    std::vector<SummarySession> sessions;
    const char* nominal;
    std::string line;
  } cases[] = {
      {"equal to the nominal speed",
       {s28800, s28800},
       "28800",
       "28800.00bps, 100.00%    0[" + Rep("░", 40) + "] 28800"},
      {"half of it",
       {s14400, s14400},
       "28800",
       "14400.00bps, 50.00%    0[" + Rep("░", 20) + Spaces(20) + "] 28800"},
      {"no speed",
       {none, none},
       "28800",
       " 0.00bps, 0.00%    0[" + Spaces(40) + "] 28800"},
      {"no sessions",
       {},
       "28800",
       " 0.00bps, 0.00%    0[" + Spaces(40) + "] 28800"},
      {"the nominal text is shown as given",
       {s28800},
       "28800 bps",
       "28800.00bps, 100.00%    0[" + Rep("░", 40) + "] 28800 bps"},
      {"ten times the nominal speed",
       {s14400},
       "1440",
       "14400.00bps, 1000.00%    0[" + Rep("░", 200) + "] 1440"},
      // Nothing to measure against: the mean speed alone.
      {"empty nominal speed", {s14400}, "", "14400.00bps"},
      {"nominal speed 0", {s14400}, "0", "14400.00bps"},
      {"nominal speed not a number", {s14400}, "fast", "14400.00bps"},
      {"negative nominal speed", {s14400}, "-9600", "14400.00bps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SummaryRecord switches({KAVMIR_SUMMARY_SPEED_SECTION}, "08", "20",
                           c.nominal);
    Lines want = kNoColumnsHead;
    Add(&want, {kNoColumnsClosing, "\r"});
    Add(&want, Boxed("Сpедняя скоpость соединения", 24));
    Add(&want, {c.line});
    EXPECT_EQ(Run(c.sessions, switches), CrLf(want));
  }
}

// --- The TCP/IP form ---------------------------------------------------------

TEST_F(SummaryTest, TcpIpFormDifferences) {
  // Other captions and labels, no BBS row or bars although its switch is on,
  // the joined period ("" and "06": 6 hours), no speed section although
  // its switch is on.
  std::vector<SummarySession> sessions = {
      {kIncoming, "33600", 1024, 0, 100, "10:00", "10:36"},
      {kOutgoing, "33600", 0, 2048, 0, "10:00", "10:54"},
  };
  SummaryRecord switches(kAllButSpacer, "06", "", "28800");
  // clang-format off
  Lines want = {
      kTopBorder,
      "║" + Spaces(24) + "│ Посл.│Получ.│Всего │Сp. CPS│Hа лин.│% Сесс.│% Вpемя║",
      kSeparator,
      "║ Всего сессий         2 │ 1.0K │ 2.0K │ 3.0K │ 100.0 │ 01:30 │100.00%│ 25.00%║",
      "║ Входящих сессий      1 │ 1.0K │   0b │ 1.0K │ 100.0 │ 00:36 │ 50.00%│ 40.00%║",
      "║ Исходящих сессий     1 │   0b │ 2.0K │ 2.0K │  n/a  │ 00:54 │ 50.00%│ 60.00%║",
      "║ Пpеpванных сессий    0 │  --  │  --  │  --  │  --   │ 00:00 │  0.00%│  0.00%║",
      kClosing,
  };
  // clang-format on
  Add(&want, Boxed("Общая гистогpамма по вpемени", 24));
  Add(&want, {kAxis, "        Общая занятость│" + Rep("█", 10) + "  25.00%",
              "       Входящих сессий │" + Rep("▒", 16) + "  40.00%",
              "      Исходящих сессий │" + Rep("▓", 24) + "  60.00%", kScale,
              kScaleCaption});
  Add(&want, Boxed("Суммаpная гистогpамма по сессиям", 22));
  Add(&want, {kAxis, "     Пpеpванных сессий │   0.00%",
              "       Входящих сессий │" + Rep("▒", 20) + "  50.00%",
              "      Исходящих сессий │" + Rep("▓", 20) + "  50.00%", kScale,
              kScaleCaption});
  EXPECT_EQ(Run(sessions, switches, 0, /*tcpip_form=*/true), CrLf(want));
  EXPECT_EQ(switches[KAVMIR_SUMMARY_SPEED_SECTION], 0);
}

// --- The speed switch and the open failures ---------------------------------

TEST_F(SummaryTest, SpeedSwitchIsClearedInTheCallersRecord) {
  constexpr int32_t kDone = KAVMIR_RESULT_DONE;
  constexpr int32_t kNoWork = KAVMIR_RESULT_WORK_FILE_NOT_OPENED;
  struct Case {
    bool tcpip_form;
    int32_t line_kind;
    bool work_exists;
    int32_t result;
    uint8_t speed_section;
  } cases[] = {
      {false, 0, true, kDone, 1},
      {false, 0, false, kNoWork, 1},
      {false, KAVMIR_LINE_KIND_JOINED, true, kDone, 0},
      {false, KAVMIR_LINE_KIND_TCPIP, true, kDone, 0},
      {false, KAVMIR_LINE_KIND_TCPIP, false, kNoWork, 0},
      {true, 0, true, kDone, 0},
      {true, 0, false, kNoWork, 0},
      {true, KAVMIR_LINE_KIND_JOINED, true, kDone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "form " << (c.tcpip_form ? "I" : "") << " kind "
                 << c.line_kind << " work " << c.work_exists);
    SummaryRecord switches(
        {KAVMIR_SUMMARY_ALL_ROW, KAVMIR_SUMMARY_SPEED_SECTION}, "08", "20",
        "28800");
    switches.record().NominalSpeed[178] = 0xEE;  // behind the speed's text
    SummaryRecord before = switches;
    CallFolder folder(
        c.work_exists ? std::optional<std::string>("") : std::nullopt,
        kavmir_test::kOldReport, c.line_kind);
    auto fn =
        c.tcpip_form ? Library().MakeSummaryTableI : Library().MakeSummaryTable;
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(&folder.request(), switches.data()), c.result);
    EXPECT_EQ(switches[KAVMIR_SUMMARY_SPEED_SECTION], c.speed_section);
    before[KAVMIR_SUMMARY_SPEED_SECTION] = c.speed_section;
    EXPECT_EQ(switches.bytes(), before.bytes());  // nothing else written
  }
}

TEST_F(SummaryTest, FailedOpens) {
  for (bool tcpip_form : {false, true}) {
    SCOPED_TRACE(tcpip_form ? "TCP/IP form" : "dial-up form");
    auto fn =
        tcpip_form ? Library().MakeSummaryTableI : Library().MakeSummaryTable;
    ASSERT_NE(fn, nullptr);
    SummaryRecord switches(kAllButSpacer, "08", "20", "28800");
    const std::string work = WorkFileOf({{kIncoming, "", 1, 2, 3, "", ""}});

    // The work file is opened first: without it nothing is written.
    CallFolder no_work(std::nullopt, kavmir_test::kOldReportWithEnd);
    EXPECT_EQ(fn(&no_work.request(), switches.data()),
              KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
    EXPECT_EQ(no_work.Report(), kavmir_test::kOldReportWithEnd);

    // Without a report the work file is closed again, and no report made.
    CallFolder no_report(work, std::nullopt);
    EXPECT_EQ(fn(&no_report.request(), switches.data()),
              KAVMIR_RESULT_REPORT_NOT_OPENED);
    EXPECT_EQ(no_report.Report(), "<missing>");

    // Both closed: the next call opens both again.
    no_report.WriteReport("");
    EXPECT_EQ(fn(&no_report.request(), switches.data()), KAVMIR_RESULT_DONE);
  }
}

}  // namespace
