// SPDX-License-Identifier: MIT
//
// The session detail tables, in three divisions kept in this order:
//   1. layout: captions (whose lengths are the column widths), cell texts,
//      and each variant's columns and legend as data;
//   2. cell and row builders;
//   3. the table function.

#include "reports/session/detail_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "base/short_text.h"
#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/column_table.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/session/session_record.h"
#include "textfile/part_reading.h"

namespace kavmir {
namespace {

// --- 1. Layout ---------------------------------------------------------------

// What a column shows of a session.
enum class Cell {
  kStatus,      // status letters
  kLineNumber,  // the line the session ran on
  kAddress,     // remote address, or "BBS Call"
  kSpeed,       // connection speed as the host wrote it
  kBytesSent,   // byte counts, or " --" for a BBS call
  kBytesReceived,
  kBytesTotal,
  kCps,    // rate, a stand-in for 0, or " --" for a BBS call
  kStart,  // HH:MM of the stamps
  kEnd,
  kDuration,  // end minus start, modulo 24 hours
};

// How a cell's text is put into its column. A text longer than the column
// is never cut: it widens its row.
enum class Fill {
  kPadEnd,    // spaces at its end up to the column's width
  kPadFront,  // spaces in front up to the column's width (right-aligned)
  kSpaced,    // one space on either side, nothing else
  kBare,      // as it is
};

struct Column {
  Cell cell;
  std::optional<KavmirDetailSwitch> shown_by;  // none: always shown
  std::string_view caption;                    // exactly as wide as the column
  Fill fill;
};

struct LegendEntry {
  std::string_view key;
  std::string_view meaning;
  bool tcpip_line_only;  // written only for a line of kind 0x2005
};

struct VariantLayout {
  SessionLayout records;
  std::span<const Column> columns;  // left to right
  std::string_view unknown_cps;     // the rate cell of a session with CPS 0
  std::span<const LegendEntry> legend;
};

// Cell texts that stand for a value.
constexpr std::string_view kBbsCallAddress = "BBS Call";
constexpr std::string_view kNoFigure = " --";  // BBS call: no counts

// Captions shared by the variants.
constexpr std::string_view kStatusCaption = " 1 ";
constexpr std::string_view kLineNumberCaption = " # ";
constexpr std::string_view kSpeedCaption = " DCE ";
constexpr std::string_view kReceivedCaption = "Получ."_cp866;
constexpr std::string_view kTotalCaption = "Всего "_cp866;
constexpr std::string_view kNarrowCpsCaption = " CPS ";
constexpr std::string_view kDurationCaption = " Всего "_cp866;
constexpr std::string_view kShortStartCaption = "Hачал"_cp866;
constexpr std::string_view kShortEndCaption = "Конец"_cp866;
constexpr std::string_view kSentCaption = "Посл. "_cp866;

constexpr Column kSingleLineColumns[] = {
    {Cell::kStatus, KAVMIR_DETAIL_STATUS, kStatusCaption, Fill::kPadFront},
    // Spelt so on purpose: "Адpесс" with a double "с" in this table only.
    {Cell::kAddress, KAVMIR_DETAIL_ADDRESS, "  FTN Адpесс    "_cp866,
     Fill::kPadEnd},
    {Cell::kSpeed, KAVMIR_DETAIL_DCE, kSpeedCaption, Fill::kPadEnd},
    {Cell::kBytesSent, KAVMIR_DETAIL_BYTES_SENT, " Посл."_cp866, Fill::kPadEnd},
    {Cell::kBytesReceived, KAVMIR_DETAIL_BYTES_RECEIVED, kReceivedCaption,
     Fill::kPadEnd},
    {Cell::kBytesTotal, KAVMIR_DETAIL_BYTES_TOTAL, kTotalCaption,
     Fill::kPadEnd},
    {Cell::kCps, KAVMIR_DETAIL_CPS, kNarrowCpsCaption, Fill::kPadEnd},
    {Cell::kStart, KAVMIR_DETAIL_START, "Hачало "_cp866, Fill::kSpaced},
    {Cell::kEnd, KAVMIR_DETAIL_END, " Конец "_cp866, Fill::kSpaced},
    {Cell::kDuration, KAVMIR_DETAIL_DURATION, kDurationCaption, Fill::kSpaced},
};

constexpr Column kMultiLineColumns[] = {
    {Cell::kStatus, KAVMIR_DETAIL_STATUS, kStatusCaption, Fill::kPadFront},
    {Cell::kLineNumber, std::nullopt, kLineNumberCaption, Fill::kPadFront},
    {Cell::kAddress, KAVMIR_DETAIL_ADDRESS, "  FTN Адpес     "_cp866,
     Fill::kPadEnd},
    {Cell::kSpeed, KAVMIR_DETAIL_DCE, kSpeedCaption, Fill::kPadEnd},
    {Cell::kBytesSent, KAVMIR_DETAIL_BYTES_SENT, kSentCaption, Fill::kPadEnd},
    {Cell::kBytesReceived, KAVMIR_DETAIL_BYTES_RECEIVED, kReceivedCaption,
     Fill::kPadEnd},
    {Cell::kBytesTotal, KAVMIR_DETAIL_BYTES_TOTAL, kTotalCaption,
     Fill::kPadEnd},
    {Cell::kCps, KAVMIR_DETAIL_CPS, kNarrowCpsCaption, Fill::kPadEnd},
    {Cell::kStart, KAVMIR_DETAIL_START, kShortStartCaption, Fill::kBare},
    {Cell::kEnd, KAVMIR_DETAIL_END, kShortEndCaption, Fill::kBare},
    {Cell::kDuration, KAVMIR_DETAIL_DURATION, kDurationCaption, Fill::kSpaced},
};

// No speed column: the speed is read and not shown.
constexpr Column kTcpIpColumns[] = {
    {Cell::kStatus, KAVMIR_DETAIL_STATUS, kStatusCaption, Fill::kPadFront},
    {Cell::kLineNumber, std::nullopt, kLineNumberCaption, Fill::kPadFront},
    {Cell::kAddress, KAVMIR_DETAIL_ADDRESS, "   FTN Адpес      "_cp866,
     Fill::kPadEnd},
    {Cell::kBytesSent, KAVMIR_DETAIL_BYTES_SENT, kSentCaption, Fill::kPadEnd},
    {Cell::kBytesReceived, KAVMIR_DETAIL_BYTES_RECEIVED, kReceivedCaption,
     Fill::kPadEnd},
    {Cell::kBytesTotal, KAVMIR_DETAIL_BYTES_TOTAL, kTotalCaption,
     Fill::kPadEnd},
    {Cell::kCps, KAVMIR_DETAIL_CPS, "   CPS   ", Fill::kPadFront},
    {Cell::kStart, KAVMIR_DETAIL_START, kShortStartCaption, Fill::kBare},
    {Cell::kEnd, KAVMIR_DETAIL_END, kShortEndCaption, Fill::kBare},
    {Cell::kDuration, KAVMIR_DETAIL_DURATION, kDurationCaption, Fill::kSpaced},
};

// Legend entries, each written as twelve spaces, key, " - ", meaning.
constexpr LegendEntry kStatusKey = {"1", "Статус"_cp866, false};
constexpr LegendEntry kLineNumberKey = {"#", "Hомеp линии"_cp866, false};
constexpr LegendEntry kBbsKey = {"B", "Вызов BBS"_cp866, false};
constexpr LegendEntry kAbortedKey = {"A", "Пpеpванная сессия"_cp866, false};
constexpr LegendEntry kTcpIpKey = {"T", "TCP/IP сессия"_cp866, true};

constexpr LegendEntry kSingleLineLegend[] = {
    kStatusKey, {"I", "Входящий звонок"_cp866, false}, kBbsKey, kAbortedKey,
    kTcpIpKey,
};
constexpr LegendEntry kMultiLineLegend[] = {
    kStatusKey, kLineNumberKey, {"I", "Входящий звонок"_cp866, false},
    kBbsKey,    kAbortedKey,    kTcpIpKey,
};
// Sessions, not calls; no BBS calls and no "T" line.
constexpr LegendEntry kTcpIpLegend[] = {
    kStatusKey,
    kLineNumberKey,
    {"I", "Входящая сессия"_cp866, false},
    kAbortedKey,
};

constexpr VariantLayout kSingleLineLayout = {
    SessionLayout::kPlain, kSingleLineColumns, " n/a", kSingleLineLegend};
constexpr VariantLayout kMultiLineLayout = {
    SessionLayout::kNumbered, kMultiLineColumns, " n/a", kMultiLineLegend};
constexpr VariantLayout kTcpIpLayout = {SessionLayout::kNumbered, kTcpIpColumns,
                                        "n/a", kTcpIpLegend};

static_assert(std::size(kSingleLineColumns) <= kMaxTableColumns &&
              std::size(kMultiLineColumns) <= kMaxTableColumns &&
              std::size(kTcpIpColumns) <= kMaxTableColumns);

// Status letters, in the order they are written.
struct StatusLetter {
  std::int32_t flag;
  char letter;
};
constexpr StatusLetter kStatusLetters[] = {
    {kSessionIncoming, 'I'},
    {kSessionBbsCall, 'B'},
    {kSessionAborted, 'A'},
    {kSessionTcpIp, 'T'},
};

const VariantLayout& LayoutOf(DetailVariant variant) {
  switch (variant) {
    case DetailVariant::kMultiLine:
      return kMultiLineLayout;
    case DetailVariant::kTcpIp:
      return kTcpIpLayout;
    case DetailVariant::kSingleLine:
      break;
  }
  return kSingleLineLayout;
}

// --- 2. Cell and row builders ------------------------------------------------

// Room for the text of any cell: a clock text, a byte count, an integer,
// the status letters.
constexpr std::size_t kCellScratchSize =
    std::max({kClockTextSize, kByteCountTextSize, kIntegerDigitsSize,
              std::size(kStatusLetters)});

// The text of a cell before it is fitted into its column: a view of the
// record, of a fixed text, or of `scratch` (room for kCellScratchSize
// bytes).
std::string_view CellText(Cell cell, const SessionRecord& session,
                          const VariantLayout& layout, char* scratch) {
  const bool bbs_call = session.Has(kSessionBbsCall);
  auto byte_count = [&](std::int32_t bytes) {
    if (bbs_call) return kNoFigure;
    return std::string_view(scratch,
                            ByteCountText(bytes, ByteUnit::kWith, scratch));
  };
  switch (cell) {
    case Cell::kStatus: {
      std::size_t n = 0;
      for (const StatusLetter& status : kStatusLetters) {
        if (session.Has(status.flag)) scratch[n++] = status.letter;
      }
      return {scratch, n};
    }
    case Cell::kLineNumber:
      return {scratch, IntegerDigits(session.line_number, scratch)};
    case Cell::kAddress:
      return bbs_call ? kBbsCallAddress : session.remote_address.view();
    case Cell::kSpeed:
      return session.connect_speed.view();
    case Cell::kBytesSent:
      return byte_count(session.bytes_sent);
    case Cell::kBytesReceived:
      return byte_count(session.bytes_received);
    case Cell::kBytesTotal:
      return byte_count(WrapAdd(session.bytes_sent, session.bytes_received));
    case Cell::kCps:
      if (bbs_call) return kNoFigure;  // wins over a CPS of 0
      if (session.cps == 0) return layout.unknown_cps;
      return {scratch, IntegerDigits(session.cps, scratch)};
    case Cell::kStart:
      return session.StartClock();
    case Cell::kEnd:
      return session.EndClock();
    case Cell::kDuration:
      return {scratch,
              ClockText(ClockPartsDifference(SplitClock(session.StartClock()),
                                             SplitClock(session.EndClock())),
                        scratch)};
  }
  return {};
}

// Appends a cell fitted into its column. A text longer than the column is
// never cut: it widens its row.
void AppendCell(const Column& column, std::string_view text, TextBuilder* row) {
  const std::size_t width = column.caption.size();
  const std::size_t fill = text.size() < width ? width - text.size() : 0;
  switch (column.fill) {
    case Fill::kPadEnd:
      row->Append(text).AppendRepeated(' ', fill);
      return;
    case Fill::kPadFront:
      row->AppendRepeated(' ', fill).Append(text);
      return;
    case Fill::kSpaced:
      row->Append(' ').Append(text).Append(' ');
      return;
    case Fill::kBare:
      row->Append(text);
      return;
  }
}

using DetailColumns = ShownColumns<Column>;

DetailColumns ColumnsShown(const VariantLayout& layout,
                           const Switches<KavmirDetailSwitch>& switches) {
  return DetailColumns(layout.columns, [&](const Column& column) {
    return !column.shown_by || switches.On(*column.shown_by);
  });
}

// A data row; one longer than 255 characters is cut there, as every built
// text is.
ShortText SessionRow(const DetailColumns& shown, const SessionRecord& session,
                     const VariantLayout& layout) {
  return shown.Row([&](const Column& column, TextBuilder* row) {
    char scratch[kCellScratchSize];
    AppendCell(column, CellText(column.cell, session, layout, scratch), row);
  });
}

void WriteLegend(TextFile& report, const VariantLayout& layout,
                 std::int32_t line_kind) {
  WriteLegendHeader(report);
  for (const LegendEntry& entry : layout.legend) {
    if (entry.tcpip_line_only && line_kind != KAVMIR_LINE_KIND_TCPIP) continue;
    WriteLegendLine(report, entry.key, entry.meaning);
  }
}

}  // namespace

// --- 3. The table function ---------------------------------------------------

std::int32_t MakeDetailTable(const ReportRequest& request,
                             const std::uint8_t* switches,
                             DetailVariant variant) {
  const VariantLayout& layout = LayoutOf(variant);
  CallFiles files(request);
  if (std::int32_t result = files.OpenBoth(OpenOrder::kReportFirst);
      result != kOpened) {
    return result;
  }
  TextFile& report = files.report();
  TextFile& work = files.work();

  const Switches<KavmirDetailSwitch> on(switches);
  const DetailColumns shown = ColumnsShown(layout, on);
  const TableFrame frame = shown.Frame();
  WriteTableHead(report, frame);

  const bool bbs_rows = on.On(KAVMIR_DETAIL_BBS_ROWS);
  // The rows of a part of the work file, made in memory (on either of two
  // threads, for a large file), then written in order.
  WriteRowsInParts<SessionRecord>(
      work, report,
      [&](TextFile& file, SessionRecord* session) {
        ReadSessionRecord(file, layout.records, session);
      },
      [&](const SessionRecord& session, TextFile& out) {
        if (session.Has(kSessionBbsCall) && !bbs_rows) return;  // no trace
        WriteCentred(out, SessionRow(shown, session, layout).view());
      },
      [&](FieldCursor& cursor) {
        return CursorTakesSessionRecord(cursor, layout.records);
      });
  WriteCentred(report, frame.closing_row.view());

  if (on.On(KAVMIR_DETAIL_STATUS)) {
    WriteLegend(report, layout, request.LineKind);
  }
  return files.Finish();
}

}  // namespace kavmir
