// SPDX-License-Identifier: MIT

#include "reports/links/extended_table.h"

#include <optional>
#include <string_view>

#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/column_table.h"
#include "page/cp866.h"
#include "page/page.h"
#include "reports/links/link_record.h"
#include "textfile/part_reading.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// The address column has no switch and always comes first; the switched
// columns follow in switch order. Each caption is as wide as its column.
struct Column {
  std::optional<KavmirExtendedSwitch> shown_by;  // none: always shown
  std::string_view caption;
};

constexpr Column kColumns[] = {
    {std::nullopt, "  FTN Адpес     "_cp866},
    {KAVMIR_EXTENDED_SYSOP, "      Имя сисоп       "_cp866},
    {KAVMIR_EXTENDED_SECOND_AKA, "  Втоpое AKA  "_cp866},
    {KAVMIR_EXTENDED_STATION, "      Имя станции     "_cp866},
};

constexpr std::size_t kAddressWidth = 15;  // behind the cell's leading space
constexpr std::size_t kSysopWidth = 22;
constexpr std::size_t kSecondAkaWidth = 14;
constexpr std::size_t kStationWidth = 22;

// --- Cells -------------------------------------------------------------------

// The second address of a space-separated address list: everything up to
// and including the first space is dropped (when there is one), then
// everything from the next space on. "A B C" gives "B", "A" gives "A",
// " A B" gives "A", "A " gives "".
std::string_view SecondAka(std::string_view akas) {
  std::string_view rest = akas;
  if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    rest.remove_prefix(space + 1);
  }
  if (std::size_t space = rest.find(' '); space != std::string_view::npos) {
    rest = rest.substr(0, space);
  }
  return rest;
}

// Appends the cell of `column`: a space, then the address cut or padded to
// 15; the other texts cut or padded to their columns.
void AppendCell(const Column& column, const LinkRecord& record,
                TextBuilder* row) {
  if (!column.shown_by) {
    row->Append(' ').AppendFitted(record.address.view(), kAddressWidth);
    return;
  }
  switch (*column.shown_by) {
    case KAVMIR_EXTENDED_SYSOP:
      row->AppendFitted(record.sysop.view(), kSysopWidth);
      return;
    case KAVMIR_EXTENDED_SECOND_AKA:
      row->AppendFitted(SecondAka(record.akas.view()), kSecondAkaWidth);
      return;
    case KAVMIR_EXTENDED_STATION:
      row->AppendFitted(record.station.view(), kStationWidth);
      return;
    case KAVMIR_EXTENDED_SWITCH_COUNT:
      return;
  }
}

}  // namespace

// --- The table ---------------------------------------------------------------

std::int32_t MakeExtendedTable(const ReportRequest& request,
                               const std::uint8_t* switches) {
  const Switches<KavmirExtendedSwitch> on(switches);
  const ShownColumns<Column> shown(kColumns, [&](const Column& column) {
    return !column.shown_by || on.On(*column.shown_by);
  });

  CallFiles files(request);
  if (std::int32_t result = files.OpenBoth(OpenOrder::kWorkFirst);
      result != kOpened) {
    return result;
  }
  const TableFrame frame = shown.Frame();
  WriteTableHead(files.report(), frame);
  WriteRowsInParts<LinkRecord>(
      files.work(), files.report(),
      [](TextFile& file, LinkRecord* record) { ReadLinkRecord(file, record); },
      [&](const LinkRecord& record, TextFile& out) {
        WriteCentred(out,
                     shown
                         .Row([&](const Column& column, TextBuilder* text) {
                           AppendCell(column, record, text);
                         })
                         .view());
      },
      CursorTakesLinkRecord);
  WriteCentred(files.report(), frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
