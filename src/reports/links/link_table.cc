#include "reports/links/link_table.h"

#include <span>
#include <string_view>

#include "frame/call_files.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/links/link_record.h"
#include "textfile/short_text.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// Columns in switch order; each caption is as wide as its column.
enum LinkColumn : int {
  kAddressColumn,
  kSessionsColumn,
  kSentColumn,
  kReceivedColumn,
  kTotalColumn,
  kTimeColumn,
  kShareColumn,
  kMailerColumn,
};

constexpr std::string_view kCaptions[kLinkTableSwitchCount] = {
    "    FTN Адpес    "_cp866,
    " N "_cp866,
    "Посл. "_cp866,
    "Получ."_cp866,
    "Всего "_cp866,
    "Hа лин."_cp866,
    " %Time "_cp866,
    "      Мейлеp      "_cp866,
};

constexpr std::size_t kAddressWidth = 16;  // behind the cell's leading space
constexpr int kSessionsWidth = 3;
// A session count wider than its column is shown as this text.
constexpr std::string_view kSessionsCap = "999";
constexpr std::size_t kByteCountWidth = 6;
constexpr std::size_t kTimeWidth = 6;  // behind the cell's leading space
constexpr int kShareWidth = 6;         // in front of the "%"
constexpr int kShareDecimals = 2;
constexpr std::size_t kMailerWidth = 18;

// The total time on line before the first record.
constexpr std::string_view kNoTime = "00:00";

// --- Cells -------------------------------------------------------------------

// A space, then the address cut or padded to 16.
ShortText AddressCell(const ShortText& address) {
  ShortText fitted = address;
  fitted.FitRight(kAddressWidth);
  ShortText cell(" ");
  cell.Append(fitted.view());
  return cell;
}

// The count right-aligned in 3; a wider text (1000 and up, -100 and down)
// becomes "999".
ShortText SessionsCell(std::int32_t sessions) {
  ShortText cell = FormatInteger(sessions, kSessionsWidth);
  if (cell.size() > static_cast<std::size_t>(kSessionsWidth)) {
    cell = ShortText(kSessionsCap);
  }
  return cell;
}

// The byte-count text right-aligned in 6; a wider one is written whole.
ShortText ByteCountCell(std::int32_t bytes) {
  ShortText cell = FormatByteCount(bytes);
  cell.PadLeft(kByteCountWidth);
  return cell;
}

// A space, then the duration padded to 6; a longer one is written whole.
ShortText TimeCell(const ShortText& time_on_line) {
  ShortText cell(" ");
  cell.Append(time_on_line.view()).PadRight(1 + kTimeWidth);
  return cell;
}

// The link's minutes as a percentage of all links' minutes, "100.00%".
// REQUIRES: total_minutes != 0.
ShortText ShareCell(std::int32_t minutes, std::int32_t total_minutes) {
  double share =
      static_cast<double>(minutes) / static_cast<double>(total_minutes) * 100.0;
  ShortText cell = FormatFixed(share, kShareWidth, kShareDecimals);
  cell.Append('%');
  return cell;
}

// The mailer name cut or padded to 18.
ShortText MailerCell(const ShortText& mailer) {
  ShortText cell = mailer;
  cell.FitRight(kMailerWidth);
  return cell;
}

ShortText Cell(int column, const LinkRecord& record,
               std::int32_t total_minutes) {
  switch (column) {
    case kAddressColumn:
      return AddressCell(record.address);
    case kSessionsColumn:
      return SessionsCell(record.sessions);
    case kSentColumn:
      return ByteCountCell(record.bytes_sent);
    case kReceivedColumn:
      return ByteCountCell(record.bytes_received);
    case kTotalColumn:
      return ByteCountCell(WrapAdd(record.bytes_sent, record.bytes_received));
    case kTimeColumn:
      return TimeCell(record.time_on_line);
    case kShareColumn:
      return ShareCell(ClockToMinutes(record.time_on_line.view()),
                       total_minutes);
    case kMailerColumn:
      return MailerCell(record.mailer);
  }
  return ShortText();
}

ShortText BuildRow(const LinkRecord& record, const std::uint8_t* switches,
                   std::int32_t total_minutes) {
  RowBuilder row;
  for (int column = 0; column < kLinkTableSwitchCount; ++column) {
    if (switches[column] != 0) {
      row.AddCell(Cell(column, record, total_minutes).view());
    }
  }
  return row.Finish();
}

TableFrame BuildFrame(const std::uint8_t* switches) {
  std::string_view captions[kLinkTableSwitchCount];
  std::size_t count = 0;
  for (int column = 0; column < kLinkTableSwitchCount; ++column) {
    if (switches[column] != 0) captions[count++] = kCaptions[column];
  }
  return BuildTableFrame(std::span<const std::string_view>(captions, count));
}

}  // namespace

// --- The table ---------------------------------------------------------------

std::int32_t MakeLinkTable(const ReportRequest& request,
                           const std::uint8_t* switches) {
  CallFiles files(request);
  if (std::int32_t result = files.OpenReport(); result != kOpened) {
    return result;
  }
  // The head goes out before the work file is opened: a work file that
  // cannot be opened leaves it in the report.
  const TableFrame frame = BuildFrame(switches);
  WriteTableHead(files.report(), frame);

  // First pass: the time on line of all links, hours growing without limit.
  ShortText total_time(kNoTime);
  if (std::int32_t result = files.OpenWork(); result != kOpened) {
    return result;
  }
  while (!files.work().AtEndOfData()) {
    LinkRecord record = ReadLinkRecord(files.work());
    total_time = AddDurations(record.time_on_line.view(), total_time.view());
  }
  files.work().Close();

  // Second pass: the rows.
  if (std::int32_t result = files.OpenWork(); result != kOpened) {
    return result;
  }
  std::int32_t total_minutes = ClockToMinutes(total_time.view());
  if (total_minutes == 0) total_minutes = 1;
  while (!files.work().AtEndOfData()) {
    LinkRecord record = ReadLinkRecord(files.work());
    WriteCentred(files.report(),
                 BuildRow(record, switches, total_minutes).view());
  }
  WriteCentred(files.report(), frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
