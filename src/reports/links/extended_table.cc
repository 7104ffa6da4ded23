#include "reports/links/extended_table.h"

#include <span>
#include <string_view>

#include "frame/call_files.h"
#include "page/cp866.h"
#include "page/page.h"
#include "reports/links/link_record.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// The address column has no switch and always comes first; the switched
// columns follow in switch order. Each caption is as wide as its column.
constexpr std::string_view kAddressCaption = "  FTN Адpес     "_cp866;
constexpr std::string_view kSwitchedCaptions[kExtendedTableSwitchCount] = {
    "      Имя сисоп       "_cp866,  // sysop
    "  Втоpое AKA  "_cp866,          // second AKA
    "      Имя станции     "_cp866,  // station
};

enum SwitchedColumn : int { kSysopColumn, kSecondAkaColumn, kStationColumn };

constexpr std::size_t kAddressWidth = 15;  // behind the cell's leading space
constexpr std::size_t kSysopWidth = 22;
constexpr std::size_t kSecondAkaWidth = 14;
constexpr std::size_t kStationWidth = 22;

// --- Cells -------------------------------------------------------------------

ShortText Fitted(ShortText text, std::size_t width) {
  text.FitRight(width);
  return text;
}

// A space, then the address cut or padded to 15.
ShortText AddressCell(const ShortText& address) {
  ShortText cell(" ");
  cell.Append(Fitted(address, kAddressWidth).view());
  return cell;
}

// The second address of a space-separated address list: everything up to
// and including the first space is dropped (when there is one), then
// everything from the next space on. "A B C" gives "B", "A" gives "A",
// " A B" gives "A", "A " gives "".
ShortText SecondAka(const ShortText& akas) {
  std::string_view rest = akas.view();
  if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    rest.remove_prefix(space + 1);
  }
  if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    rest = rest.substr(0, space);
  }
  return ShortText(rest);
}

ShortText SwitchedCell(int column, const LinkRecord& record) {
  switch (column) {
    case kSysopColumn:
      return Fitted(record.sysop, kSysopWidth);
    case kSecondAkaColumn:
      return Fitted(SecondAka(record.akas), kSecondAkaWidth);
    case kStationColumn:
      return Fitted(record.station, kStationWidth);
  }
  return ShortText();
}

ShortText BuildRow(const LinkRecord& record, const std::uint8_t* switches) {
  RowBuilder row;
  row.AddCell(AddressCell(record.address).view());
  for (int column = 0; column < kExtendedTableSwitchCount; ++column) {
    if (switches[column] != 0) {
      row.AddCell(SwitchedCell(column, record).view());
    }
  }
  return row.Finish();
}

TableFrame BuildFrame(const std::uint8_t* switches) {
  std::string_view captions[1 + kExtendedTableSwitchCount];
  std::size_t count = 0;
  captions[count++] = kAddressCaption;
  for (int column = 0; column < kExtendedTableSwitchCount; ++column) {
    if (switches[column] != 0) captions[count++] = kSwitchedCaptions[column];
  }
  return BuildTableFrame(std::span<const std::string_view>(captions, count));
}

}  // namespace

// --- The table ---------------------------------------------------------------

std::int32_t MakeExtendedTable(const ReportRequest& request,
                               const std::uint8_t* switches) {
  CallFiles files(request);
  if (std::int32_t result = files.OpenBoth(OpenOrder::kWorkFirst);
      result != kOpened) {
    return result;
  }
  const TableFrame frame = BuildFrame(switches);
  WriteTableHead(files.report(), frame);
  while (!files.work().AtEndOfData()) {
    LinkRecord record = ReadLinkRecord(files.work());
    WriteCentred(files.report(), BuildRow(record, switches).view());
  }
  WriteCentred(files.report(), frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
