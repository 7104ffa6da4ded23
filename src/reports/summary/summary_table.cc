// SPDX-License-Identifier: MIT

#include "reports/summary/summary_table.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/short_text.h"
#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/summary/line_totals.h"
#include "reports/summary/summary_histograms.h"

namespace kavmir {
namespace {

// --- Layout constants --------------------------------------------------------

inline constexpr std::size_t kLabelWidth = 24;
// Byte cells are padded on the right to this width; kNoByteCount has the same six characters, so a
// dashed cell lines up with a filled one.
inline constexpr std::size_t kByteCellWidth = 6;
// The CPS and on-line cells: one space, then the text padded to this width.
inline constexpr std::size_t kPaddedValueWidth = 6;

// One space, this label and a count formatted to width 7 give 23 characters, which LabelCell pads
// to kLabelWidth.
inline constexpr std::string_view kAllLabel = "Всего сессий   "_cp866;
inline constexpr std::string_view kBbsLabel = "Всего BBS звонков"_cp866;
inline constexpr std::string_view kAbortedLabel = "Пpеpванных сессий"_cp866;
inline constexpr std::string_view kNoByteCount = "  --  ";
// Seven characters: the same width as one space plus a value padded to kPaddedValueWidth, which is
// how the filled CPS cells are built.
inline constexpr std::string_view kNoCps = "  --   ";
// Goes through PaddedValueCell like a real rate, so the cell keeps the width of the filled CPS
// cells.
inline constexpr std::string_view kNoRate = " n/a";
// The all-sessions row is its own whole, so its session share is written as this fixed text
// instead of being computed.
inline constexpr std::string_view kWholeShare = "100.00%";

// What the two forms of the summary differ in.
struct VariantData {
  // Read by MakeSummaryTable before the files are opened; when false, the speed switch is cleared
  // only for joined and TCP/IP lines.
  bool always_clears_speed;   // byte 12 cleared on every call
  bool period_always_joined;  // else only for joined and TCP/IP lines
  // Passed on as TotalsRules::adds_connect_speed when the totals are gathered.
  bool adds_connect_speed;
  // When false, WriteRows skips the BBS row even if its switch is on.
  bool has_bbs_row;
  std::string_view sent_caption;
  std::string_view sessions_share_caption;
  std::string_view time_share_caption;
  std::string_view incoming_label;
  // The width of the count in the label cell, chosen so that this label and its count fit the
  // 24-character label cell.
  int incoming_width;
  std::string_view outgoing_label;
  int outgoing_width;
  SectionTexts sections;
};

inline constexpr VariantData kDialUp = {
    .always_clears_speed = false,
    .period_always_joined = false,
    .adds_connect_speed = true,
    .has_bbs_row = true,
    .sent_caption = "Посл. "_cp866,
    .sessions_share_caption = " % Сес."_cp866,
    .time_share_caption = " % Вp. "_cp866,
    .incoming_label = "Входящих звонков"_cp866,
    .incoming_width = 6,
    .outgoing_label = "Исходящих звонков"_cp866,
    .outgoing_width = 5,
    .sections = {.time_heading = "Суммаpная гистогpамма по вpемени"_cp866,
                 .whole_line_label = "        Общая загpузка │"_cp866,
                 // Spelt so on purpose: "Сумаpная", one "м", in this
                 // heading of the dial-up form only.
                 .sessions_heading = "Сумаpная гистогpамма по сессиям"_cp866,
                 .has_bbs_bars = true,
                 .has_speed_section = true},
};

inline constexpr VariantData kTcpIp = {
    .always_clears_speed = true,
    .period_always_joined = true,
    .adds_connect_speed = false,
    .has_bbs_row = false,
    .sent_caption = " Посл."_cp866,
    .sessions_share_caption = "% Сесс."_cp866,
    .time_share_caption = "% Вpемя"_cp866,
    .incoming_label = "Входящих сессий"_cp866,
    .incoming_width = 7,
    .outgoing_label = "Исходящих сессий"_cp866,
    .outgoing_width = 6,
    .sections = {.time_heading = "Общая гистогpамма по вpемени"_cp866,
                 .whole_line_label = "        Общая занятость│"_cp866,
                 .sessions_heading = "Суммаpная гистогpамма по сессиям"_cp866,
                 .has_bbs_bars = false,
                 .has_speed_section = false},
};

// Any variant other than kTcpIp gets the dial-up data.
const VariantData& DataOf(SummaryVariant variant) {
  return variant == SummaryVariant::kTcpIp ? kTcpIp : kDialUp;
}

// --- Frame -------------------------------------------------------------------

// The head differs from the common frame in its top border: it starts with
// "╔═", and the label column adds one "═" less. With the label column on
// the frame is the common one; with it off the border and the two lines
// derived from it are one longer than the caption row.
TableFrame SummaryFrame(const Switches<KavmirSummarySwitch>& on,
                        const VariantData& v) {
  struct Column {
    KavmirSummarySwitch which;
    std::string_view caption;
  };
  static constexpr std::string_view kLabelCaption = "                        ";
  static_assert(kLabelCaption.size() == kLabelWidth);
  const Column columns[] = {
      {KAVMIR_SUMMARY_ALL_ROW, kLabelCaption},
      {KAVMIR_SUMMARY_SENT, v.sent_caption},
      {KAVMIR_SUMMARY_RECEIVED, "Получ."_cp866},
      {KAVMIR_SUMMARY_TOTAL, "Всего "_cp866},
      {KAVMIR_SUMMARY_CPS, "Сp. CPS"_cp866},
      {KAVMIR_SUMMARY_ONLINE, "Hа лин."_cp866},
      {KAVMIR_SUMMARY_SESSIONS_SHARE, v.sessions_share_caption},
      {KAVMIR_SUMMARY_TIME_SHARE, v.time_share_caption},
  };

  // Only the switched-on captions are packed into the front of the array; `count` says how many of
  // them BuildTableFrame gets.
  std::array<std::string_view, std::extent_v<decltype(columns)>> captions;
  std::size_t count = 0;
  ShortText border(kBorderTopLeft);
  border.Append(kBorderDouble);
  for (const Column& column : columns) {
    if (!on.On(column.which)) continue;
    captions[count++] = column.caption;
    // The border already starts with "╔═", so the label column gets one "═" less; its 24-character
    // caption gives 1 + 23 = 24 rules before its tee.
    const std::size_t rule = column.which == KAVMIR_SUMMARY_ALL_ROW
                                 ? column.caption.size() - 1
                                 : column.caption.size();
    border.AppendRepeated(kBorderDouble, rule).Append(kBorderTopTee);
  }
  // The tee after the last column becomes the corner; with every column off the border stays "╔═".
  if (count > 0) border.ReplaceLast(kBorderTopRight);

  // Only the captions are taken from the common frame; the top border and the separator and
  // closing rows derived from it are replaced by this head's own border.
  TableFrame frame = BuildTableFrame(
      std::span<const std::string_view>(captions.data(), count));
  frame.top_border = border;
  frame.separator_row = SeparatorFromBorder(border);
  frame.closing_row = ClosingFromBorder(border);
  return frame;
}

// --- Rows --------------------------------------------------------------------

// The figures of one row.
struct RowFigures {
  KavmirSummarySwitch which;
  std::string_view label;
  std::int32_t count;
  int count_width;
  bool has_traffic;  // false: the byte and CPS cells show dashes
  std::int32_t sent;
  std::int32_t received;
  std::int32_t cps_sum;
  std::int32_t cps_count;
  ClockParts online;
};

ShortText LabelCell(const RowFigures& row) {
  ShortText cell(" ");
  cell.Append(row.label).Append(
      FormatInteger(row.count, row.count_width).view());
  // When the label and count are longer than kLabelWidth, the padding leaves the text as it is.
  return cell.PadRight(kLabelWidth);  // a longer text stays whole
}

ShortText ByteCell(std::int32_t bytes) {
  return FormatByteCount(bytes).PadRight(kByteCellWidth);
}

ShortText PaddedValueCell(ShortText value) {
  ShortText cell(" ");
  cell.Append(value.PadRight(kPaddedValueWidth).view());
  return cell;
}

ShortText ShareCell(double quotient) {
  // Floating-point order: the quotient first, then x 100.
  ShortText cell = FormatFixed(quotient * 100.0, 6, 2);
  cell.Append('%');
  return cell;
}

// The whole must not be 0; each caller either checks it or raises a zero whole to 1 first.
double Quotient(std::int32_t part, std::int32_t whole) {
  return static_cast<double>(part) / static_cast<double>(whole);
}

// Builds the row: the label cell always, the other cells by their columns.
ShortText BuildRow(const RowFigures& row, const LineTotals& t,
                   std::int32_t period_minutes,
                   const Switches<KavmirSummarySwitch>& on) {
  const bool all = row.which == KAVMIR_SUMMARY_ALL_ROW;
  RowBuilder builder;
  builder.AddCell(LabelCell(row).view());
  if (on.On(KAVMIR_SUMMARY_SENT)) {
    // Rows without traffic (BBS and aborted) show dashes in every byte column, whatever their sent
    // and received figures are.
    builder.AddCell(row.has_traffic ? ByteCell(row.sent).view() : kNoByteCount);
  }
  if (on.On(KAVMIR_SUMMARY_RECEIVED)) {
    builder.AddCell(row.has_traffic ? ByteCell(row.received).view()
                                    : kNoByteCount);
  }
  if (on.On(KAVMIR_SUMMARY_TOTAL)) {
    builder.AddCell(row.has_traffic
                        ? ByteCell(WrapAdd(row.sent, row.received)).view()
                        : kNoByteCount);
  }
  if (on.On(KAVMIR_SUMMARY_CPS)) {
    if (!row.has_traffic) {
      builder.AddCell(kNoCps);
    } else if (row.cps_count == 0) {
      builder.AddCell(PaddedValueCell(ShortText(kNoRate)).view());
    } else {
      // The mean rate of the row; for example a cps_sum of 2500 over a cps_count of 2 gives
      // 1250.0.
      builder.AddCell(
          PaddedValueCell(
              FormatFixed(Quotient(row.cps_sum, row.cps_count), 4, 1))
              .view());
    }
  }
  if (on.On(KAVMIR_SUMMARY_ONLINE)) {
    builder.AddCell(PaddedValueCell(JoinClock(row.online)).view());
  }
  if (on.On(KAVMIR_SUMMARY_SESSIONS_SHARE)) {
    if (all) {
      builder.AddCell(kWholeShare);
    } else if (t.session_count == 0) {
      ShortText none = FormatInteger(0, 6);
      builder.AddCell(none.Append('%').view());
    } else {
      builder.AddCell(ShareCell(Quotient(row.count, t.session_count)).view());
    }
  }
  // The all-sessions row is measured against the period; every other row against the all-sessions
  // on-line time, so 90 of 360 minutes gives 25.00%.
  if (on.On(KAVMIR_SUMMARY_TIME_SHARE)) {
    const std::int32_t minutes = MinutesOf(row.online);
    std::int32_t whole = period_minutes;
    if (!all) {
      whole = MinutesOf(t.online_all);
      // A line with no on-line time counts a whole of 1 minute, so the division stays defined and
      // the shares stay 0.00%.
      if (whole == 0) whole = 1;
    }
    builder.AddCell(ShareCell(Quotient(minutes, whole)).view());
  }
  return builder.Finish();
}

void WriteRows(TextFile& report, const LineTotals& t,
               std::int32_t period_minutes, const VariantData& v,
               const Switches<KavmirSummarySwitch>& on) {
  // BBS calls come in too: the incoming row counts them out of its sessions
  // and its time, but keeps their bytes and rates.
  const RowFigures rows[] = {
      {KAVMIR_SUMMARY_ALL_ROW, kAllLabel, t.session_count, 7, true, t.sent_all,
       t.received_all, t.cps_sum_all, t.cps_count_all, t.online_all},
      {KAVMIR_SUMMARY_INCOMING_ROW, v.incoming_label, t.IncomingWithoutBbs(),
       v.incoming_width, true, t.sent_incoming, t.received_incoming,
       t.cps_sum_incoming, t.cps_count_incoming, t.OnlineIncomingWithoutBbs()},
      {KAVMIR_SUMMARY_BBS_ROW, kBbsLabel, t.bbs_count, 5, false, 0, 0, 0, 0,
       t.online_bbs},
      {KAVMIR_SUMMARY_OUTGOING_ROW, v.outgoing_label, t.outgoing_count,
       v.outgoing_width, true, t.sent_outgoing, t.received_outgoing,
       t.cps_sum_outgoing, t.cps_count_outgoing, t.online_outgoing},
      {KAVMIR_SUMMARY_ABORTED_ROW, kAbortedLabel, t.aborted_count, 5, false, 0,
       0, 0, 0, t.online_aborted},
  };
  for (const RowFigures& row : rows) {
    // The variant's BBS flag is checked before the switch, so in the TCP/IP form a set BBS switch
    // still writes no BBS row.
    if (row.which == KAVMIR_SUMMARY_BBS_ROW && !v.has_bbs_row) continue;
    if (!on.On(row.which)) continue;
    WriteCentred(report, BuildRow(row, t, period_minutes, on).view());
  }
}

}  // namespace

// --- The summary call --------------------------------------------------------

std::int32_t MakeSummaryTable(const ReportRequest& request,
                              const SummaryRecordView& record,
                              SummaryVariant variant) {
  const VariantData& v = DataOf(variant);
  // The line kind changes three things: the speed switch, how the on-line time of all sessions is
  // summed and how the period is taken.
  const bool joined_line = request.LineKind == KAVMIR_LINE_KIND_JOINED;
  const bool tcpip_line = request.LineKind == KAVMIR_LINE_KIND_TCPIP;

  // Before anything else, even a failing open: these lines have no speed
  // section, and the caller keeps the cleared switch.
  if (v.always_clears_speed || joined_line || tcpip_line) {
    ClearSwitch(record.switches, KAVMIR_SUMMARY_SPEED_SECTION);
  }

  CallFiles files(request);
  // The work file is opened before the report; any result other than kOpened is returned to the
  // caller as it is, and nothing is written.
  if (std::int32_t result = files.OpenBoth(OpenOrder::kWorkFirst);
      result != kOpened) {
    return result;
  }
  TextFile& report = files.report();

  // The switches are read only after the speed switch may have been cleared, so a cleared switch
  // also keeps WriteSummarySections from writing the speed section on this call.
  const Switches<KavmirSummarySwitch> on(record.switches);
  // The head is written before the work file is read, so it depends only on the switches and the
  // variant.
  const TableFrame frame = SummaryFrame(on, v);
  WriteTableHead(report, frame);

  TotalsRules rules;
  // Joined lines sum the session durations for the all-sessions on-line time; every other line
  // sums the clock times.
  rules.online_all =
      joined_line ? OnlineSum::kDurations : OnlineSum::kClockTimes;
  rules.adds_connect_speed = v.adds_connect_speed;
  const LineTotals totals = GatherLineTotals(files.work(), rules);

  // The TCP/IP form always takes the period in the joined form; the dial-up form does so only for
  // joined and TCP/IP lines, and takes the difference of the hours otherwise.
  const PeriodForm form = v.period_always_joined || joined_line || tcpip_line
                              ? PeriodForm::kJoined
                              : PeriodForm::kDifference;
  const std::int32_t period_minutes =
      PeriodMinutes(record.period_start_hour, record.period_end_hour, form);

  // The rows come first, then the closing border, then the histogram and speed sections, all from
  // the one set of totals gathered above.
  WriteRows(report, totals, period_minutes, v, on);
  WriteCentred(report, frame.closing_row.view());
  WriteSummarySections(report, totals, period_minutes, v.sections, on,
                       record.nominal_speed);
  // The result of finishing the files is the result of the whole call.
  return files.Finish();
}

}  // namespace kavmir
