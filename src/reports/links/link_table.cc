// SPDX-License-Identifier: MIT

#include "reports/links/link_table.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/short_text.h"
#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/column_table.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/links/link_record.h"
#include "textfile/part_reading.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// Columns in switch order; each caption is as wide as its column.
struct Column {
  KavmirLinkSwitch shown_by;
  std::string_view caption;
};

constexpr Column kColumns[] = {
    {KAVMIR_LINK_ADDRESS, "    FTN Адpес    "_cp866},
    {KAVMIR_LINK_SESSIONS, " N "_cp866},
    {KAVMIR_LINK_SENT, "Посл. "_cp866},
    {KAVMIR_LINK_RECEIVED, "Получ."_cp866},
    {KAVMIR_LINK_TOTAL, "Всего "_cp866},
    {KAVMIR_LINK_TIME, "Hа лин."_cp866},
    {KAVMIR_LINK_TIME_SHARE, " %Time "_cp866},
    {KAVMIR_LINK_MAILER, "      Мейлеp      "_cp866},
};
static_assert(std::size(kColumns) == KAVMIR_LINK_SWITCH_COUNT);

constexpr std::size_t kAddressWidth = 16;  // behind the cell's leading space
constexpr int kSessionsWidth = 3;
// A session count wider than its column is shown as this text.
constexpr std::string_view kSessionsCap = "999";
constexpr std::size_t kByteCountWidth = 6;
constexpr std::size_t kTimeWidth = 6;  // behind the cell's leading space
constexpr int kShareWidth = 6;         // in front of the "%"
constexpr int kShareDecimals = 2;
constexpr std::size_t kMailerWidth = 18;

// --- Cells -------------------------------------------------------------------

// Appends a cell: the cells of the columns, as the table's layout says.
void AppendCell(const Column& column, const LinkRecord& record,
                std::int32_t total_minutes, TextBuilder* row) {
  char scratch[std::max(kIntegerDigitsSize, kByteCountTextSize)];
  switch (column.shown_by) {
    case KAVMIR_LINK_ADDRESS:
      // A space, then the address cut or padded to 16.
      row->Append(' ');
      row->AppendFitted(record.address.view(), kAddressWidth);
      return;
    case KAVMIR_LINK_SESSIONS: {
      // The count right-aligned in 3; a wider text (1000 and up, -100 and
      // down) becomes "999".
      const std::size_t n = IntegerDigits(record.sessions, scratch);
      if (n > static_cast<std::size_t>(kSessionsWidth)) {
        row->Append(kSessionsCap);
      } else {
        row->AppendRepeated(' ', static_cast<std::size_t>(kSessionsWidth) - n)
            .Append(std::string_view(scratch, n));
      }
      return;
    }
    case KAVMIR_LINK_SENT:
    case KAVMIR_LINK_RECEIVED:
    case KAVMIR_LINK_TOTAL: {
      // The byte-count text right-aligned in 6; a wider one is written
      // whole.
      const std::int32_t bytes =
          column.shown_by == KAVMIR_LINK_SENT ? record.bytes_sent
          : column.shown_by == KAVMIR_LINK_RECEIVED
              ? record.bytes_received
              : WrapAdd(record.bytes_sent, record.bytes_received);
      const std::size_t n = ByteCountText(bytes, ByteUnit::kWith, scratch);
      if (n < kByteCountWidth) row->AppendRepeated(' ', kByteCountWidth - n);
      row->Append(std::string_view(scratch, n));
      return;
    }
    case KAVMIR_LINK_TIME: {
      // A space, then the duration padded to 6; a longer one is written
      // whole.
      const std::string_view time = record.time_on_line.view();
      row->Append(' ').Append(time);
      if (time.size() < kTimeWidth) {
        row->AppendRepeated(' ', kTimeWidth - time.size());
      }
      return;
    }
    case KAVMIR_LINK_TIME_SHARE: {
      // The link's minutes as a percentage of all links' minutes,
      // "100.00%". Floating-point order: t / T x 100.
      const double share =
          static_cast<double>(ClockToMinutes(record.time_on_line.view())) /
          static_cast<double>(total_minutes) * 100.0;
      row->Append(FormatFixed(share, kShareWidth, kShareDecimals).view())
          .Append('%');
      return;
    }
    case KAVMIR_LINK_MAILER:
      // The mailer name cut or padded to 18.
      row->AppendFitted(record.mailer.view(), kMailerWidth);
      return;
    case KAVMIR_LINK_SWITCH_COUNT:
      return;
  }
}

}  // namespace

// --- The table ---------------------------------------------------------------

std::int32_t MakeLinkTable(const ReportRequest& request,
                           const std::uint8_t* switches) {
  const Switches<KavmirLinkSwitch> on(switches);
  const ShownColumns<Column> shown(
      kColumns, [&](const Column& column) { return on.On(column.shown_by); });

  CallFiles files(request);
  if (std::int32_t result = files.OpenReport(); result != kOpened) {
    return result;
  }
  // The head goes out before the work file is opened: a work file that
  // cannot be opened leaves it in the report.
  const TableFrame frame = shown.Frame();
  WriteTableHead(files.report(), frame);

  // First pass: the time on line of all links.
  if (std::int32_t result = files.OpenWork(); result != kOpened) {
    return result;
  }
  const std::int32_t total_minutes =
      SumLinkFile(files.work()).TimeMinutesOrOne();
  (void)files.work().Close();

  // Second pass: the rows.
  if (std::int32_t result = files.OpenWork(); result != kOpened) {
    return result;
  }
  WriteRowsInParts<LinkRecord>(
      files.work(), files.report(),
      [](TextFile& file, LinkRecord* record) { ReadLinkRecord(file, record); },
      [&](const LinkRecord& record, TextFile& out) {
        WriteCentred(out,
                     shown
                         .Row([&](const Column& column, TextBuilder* text) {
                           AppendCell(column, record, total_minutes, text);
                         })
                         .view());
      },
      CursorTakesLinkRecord);
  WriteCentred(files.report(), frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
