#include "reports/links/link_table.h"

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
  // Floating-point order: t / T x 100.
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

ShortText Cell(const Column& column, const LinkRecord& record,
               std::int32_t total_minutes) {
  switch (column.shown_by) {
    case KAVMIR_LINK_ADDRESS:
      return AddressCell(record.address);
    case KAVMIR_LINK_SESSIONS:
      return SessionsCell(record.sessions);
    case KAVMIR_LINK_SENT:
      return ByteCountCell(record.bytes_sent);
    case KAVMIR_LINK_RECEIVED:
      return ByteCountCell(record.bytes_received);
    case KAVMIR_LINK_TOTAL:
      return ByteCountCell(WrapAdd(record.bytes_sent, record.bytes_received));
    case KAVMIR_LINK_TIME:
      return TimeCell(record.time_on_line);
    case KAVMIR_LINK_TIME_SHARE:
      return ShareCell(ClockToMinutes(record.time_on_line.view()),
                       total_minutes);
    case KAVMIR_LINK_MAILER:
      return MailerCell(record.mailer);
    case KAVMIR_LINK_SWITCH_COUNT:
      break;
  }
  return ShortText();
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
  while (!files.work().AtEndOfData()) {
    const LinkRecord record = ReadLinkRecord(files.work());
    WriteCentred(files.report(), shown
                                     .Row([&](const Column& column) {
                                       return Cell(column, record,
                                                   total_minutes);
                                     })
                                     .view());
  }
  WriteCentred(files.report(), frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
