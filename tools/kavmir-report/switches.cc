// SPDX-License-Identifier: MIT

#include "switches.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "kavmir/kavmir.h"

namespace kavmir_report {
namespace {

// Names that the TCP/IP forms do not list: the TCP/IP detail table has no
// DCE column, the TCP/IP summary no BBS row or bars and no speed section
// (--switches still sets those bytes).
constexpr bool kDialUpOnly = true;

// Whether `table` lists `column`.
bool Listed(const SwitchTable& table, const Column& column) {
  // A plain table lists every column. A TCP/IP table leaves out those marked dial_up_only, so
  // lookup, defaults, the name list and the help all skip them, although their bytes can still be
  // set by index.
  return !(table.tcpip_form && column.dial_up_only);
}

// The detail tables, in the order their columns stand from left to right.
constexpr Column kDetailColumns[] = {
    {"status", KAVMIR_DETAIL_STATUS, "status letters, and the legend"},
    {"address", KAVMIR_DETAIL_ADDRESS, "FTN address"},
    {"dce", KAVMIR_DETAIL_DCE, "connection speed", kDialUpOnly},
    {"sent", KAVMIR_DETAIL_BYTES_SENT, "bytes sent"},
    {"received", KAVMIR_DETAIL_BYTES_RECEIVED, "bytes received"},
    {"total", KAVMIR_DETAIL_BYTES_TOTAL, "bytes sent and received"},
    {"cps", KAVMIR_DETAIL_CPS, "transfer rate"},
    {"start", KAVMIR_DETAIL_START, "start time"},
    {"end", KAVMIR_DETAIL_END, "end time"},
    {"duration", KAVMIR_DETAIL_DURATION, "duration"},
    {"bbs-rows", KAVMIR_DETAIL_BBS_ROWS, "rows of BBS calls"},
};

// The order here is the --help order. Each byte comes from its header constant, so reordering
// entries changes no byte.
constexpr Column kSummaryColumns[] = {
    {"all-row", KAVMIR_SUMMARY_ALL_ROW,
     "row of all sessions, and the label column"},
    {"bbs-row", KAVMIR_SUMMARY_BBS_ROW, "row and bars of BBS calls",
     kDialUpOnly},
    {"incoming-row", KAVMIR_SUMMARY_INCOMING_ROW,
     "row and bars of incoming sessions"},
    {"outgoing-row", KAVMIR_SUMMARY_OUTGOING_ROW,
     "row and bars of outgoing sessions"},
    {"aborted-row", KAVMIR_SUMMARY_ABORTED_ROW,
     "row and bar of aborted sessions"},
    {"sent", KAVMIR_SUMMARY_SENT, "bytes sent"},
    {"received", KAVMIR_SUMMARY_RECEIVED, "bytes received"},
    {"total", KAVMIR_SUMMARY_TOTAL, "bytes sent and received"},
    {"cps", KAVMIR_SUMMARY_CPS, "average transfer rate"},
    {"online", KAVMIR_SUMMARY_ONLINE, "time on line"},
    {"sessions-share", KAVMIR_SUMMARY_SESSIONS_SHARE, "share of sessions"},
    {"time-share", KAVMIR_SUMMARY_TIME_SHARE, "share of time"},
    {"time-histogram", KAVMIR_SUMMARY_TIME_HISTOGRAM, "histogram by time"},
    {"sessions-histogram", KAVMIR_SUMMARY_SESSIONS_HISTOGRAM,
     "histogram by sessions"},
    {"speed-section", KAVMIR_SUMMARY_SPEED_SECTION,
     "average connection speed (see --nominal-speed)", kDialUpOnly},
    {"bar-spacer", KAVMIR_SUMMARY_BAR_SPACER,
     "a spacer line after every histogram bar"},
};

// The names are looked up within one table only, so "sent" or "address" can mean different bytes
// in different reports.
constexpr Column kLinkColumns[] = {
    {"address", KAVMIR_LINK_ADDRESS, "FTN address"},
    {"sessions", KAVMIR_LINK_SESSIONS, "number of sessions"},
    {"sent", KAVMIR_LINK_SENT, "bytes sent"},
    {"received", KAVMIR_LINK_RECEIVED, "bytes received"},
    {"total", KAVMIR_LINK_TOTAL, "bytes sent and received"},
    {"time", KAVMIR_LINK_TIME, "time on line"},
    {"time-share", KAVMIR_LINK_TIME_SHARE, "share of all links' time"},
    {"mailer", KAVMIR_LINK_MAILER, "the link's mailer"},
};

// "table" comes first because the column entries below it depend on the table being on.
constexpr Column kTrafficColumns[] = {
    {"table", KAVMIR_TRANSFER_TABLE, "the table (the columns below need it)"},
    {"address", KAVMIR_TRANSFER_ADDRESS, "FTN address column"},
    {"netmail", KAVMIR_TRANSFER_NETMAIL, "netmail columns"},
    {"echomail", KAVMIR_TRANSFER_ECHOMAIL, "echomail columns"},
    {"files", KAVMIR_TRANSFER_FILES, "files and TIC columns"},
    {"bar-chart", KAVMIR_TRANSFER_BAR_CHART, "the bar chart and its legend"},
};

constexpr Column kExtendedColumns[] = {
    {"sysop", KAVMIR_EXTENDED_SYSOP, "sysop name"},
    {"second-aka", KAVMIR_EXTENDED_SECOND_AKA, "second address"},
    {"station", KAVMIR_EXTENDED_STATION, "station name"},
};

constexpr Column kLinkHistogramColumns[] = {
    {"spacer", KAVMIR_LINK_HISTOGRAM_SPACER, "a spacer line after every row"},
    {"skip-empty", KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY,
     "rows with two empty bars left out"},
    {"dotted", KAVMIR_LINK_HISTOGRAM_DOTTED, "bar fields filled with dots"},
};

// Splits "a, b,c" into trimmed items; "" and " " give none.
std::vector<std::string_view> SplitList(std::string_view text) {
  // " a, b ,c" gives "a", "b", "c". Each comma starts a new item, so "a,,b" and "a," yield empty
  // items. Only spaces are trimmed.
  std::vector<std::string_view> items;
  // Text of only spaces gives no items, so an empty --columns turns everything off and an empty
  // --without takes nothing off.
  if (text.find_first_not_of(' ') == std::string_view::npos) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    std::string_view item = text.substr(start, comma == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : comma - start);
    const std::size_t first = item.find_first_not_of(' ');
    const std::size_t last = item.find_last_not_of(' ');
    // An item of only spaces becomes an empty view. Every shown column has a name, so an empty
    // item matches none and reports an unknown column.
    items.push_back(first == std::string_view::npos
                        ? std::string_view()
                        : item.substr(first, last - first + 1));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// The match is exact and case-sensitive. On a TCP/IP table a dial-up-only name is not found, just
// like an unknown one.
const Column* FindColumn(const SwitchTable& table, std::string_view name) {
  for (const Column& column : table.columns) {
    if (Listed(table, column) && column.name == name) return &column;
  }
  return nullptr;
}

// The result is joined with ", " and names only the listed columns; it feeds the unknown-name
// message.
std::string NameList(const SwitchTable& table) {
  std::string names;
  for (const Column& column : table.columns) {
    if (!Listed(table, column)) continue;
    if (!names.empty()) names += ", ";
    names += column.name;
  }
  return names;
}

// Sets bytes[index] for every name of `list` to `value`.
bool ApplyNames(const SwitchTable& table, std::string_view list,
                unsigned char value, std::vector<unsigned char>* bytes,
                std::string* error) {
  // The loop stops at the first unknown name. Bytes set before it stay changed, but the false
  // return makes the caller give up.
  for (std::string_view name : SplitList(list)) {
    const Column* column = FindColumn(table, name);
    if (column == nullptr) {
      *error = "unknown column or section '" + std::string(name) +
               "'; this report has: " + NameList(table);
      return false;
    }
    (*bytes)[static_cast<std::size_t>(column->index)] = value;
  }
  return true;
}

}  // namespace

// The count is the number of switch bytes the library function reads. It can be larger than the
// number of named columns.
const SwitchTable kDetailSwitches{kDetailColumns, KAVMIR_DETAIL_SWITCH_COUNT};
// This shares the detail columns with the plain table; the true flag hides the dce column.
const SwitchTable kDetailTcpIpSwitches{kDetailColumns,
                                       KAVMIR_DETAIL_SWITCH_COUNT, true};
const SwitchTable kSummarySwitches{kSummaryColumns,
                                   KAVMIR_SUMMARY_SWITCH_COUNT};
const SwitchTable kSummaryTcpIpSwitches{kSummaryColumns,
                                        KAVMIR_SUMMARY_SWITCH_COUNT, true};
const SwitchTable kLinkSwitches{kLinkColumns, KAVMIR_LINK_SWITCH_COUNT};
const SwitchTable kTrafficSwitches{kTrafficColumns,
                                   KAVMIR_TRANSFER_SWITCH_COUNT};
const SwitchTable kExtendedSwitches{kExtendedColumns,
                                    KAVMIR_EXTENDED_SWITCH_COUNT};
const SwitchTable kLinkHistogramSwitches{kLinkHistogramColumns,
                                         KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT};

bool ResolveSwitches(const SwitchTable& table, const SwitchChoice& choice,
                     std::vector<unsigned char>* bytes, std::string* error,
                     std::vector<std::string>* warnings) {
  // All bytes start at zero, so indices with no name stay off unless --switches turns them on.
  bytes->assign(static_cast<std::size_t>(table.count), 0);
  // --switches decides every byte by itself and ignores --columns and --without. The given indices
  // go on, the rest stay off, and "" leaves all off.
  if (choice.indices_given) {
    for (std::string_view item : SplitList(choice.indices)) {
      int index = -1;
      const auto [end, ec] =
          std::from_chars(item.data(), item.data() + item.size(), index);
      // from_chars must consume the whole item, so "3x", "", "-1" and any value of table.count or
      // more are refused. With 11 bytes, only 0 to 10 pass.
      if (ec != std::errc() || end != item.data() + item.size() || index < 0 ||
          index >= table.count) {
        *error = "bad switch index '" + std::string(item) +
                 "': give indices from 0 to " +
                 std::to_string(table.count - 1) + ", comma-separated";
        return false;
      }
      (*bytes)[static_cast<std::size_t>(index)] = 1;
    }
    return true;
  }
  if (choice.columns_given) {
    // Only the named columns go on; unknown names fail here, before --without is read.
    if (!ApplyNames(table, choice.columns, 1, bytes, error)) return false;
    const std::vector<std::string_view> given = SplitList(choice.columns);
    // Empty names are skipped, and no warning is made when warnings is null. The byte still goes
    // off, because --without runs last.
    for (std::string_view name : SplitList(choice.without)) {
      if (warnings != nullptr && !name.empty() &&
          std::find(given.begin(), given.end(), name) != given.end()) {
        warnings->push_back("--columns gives " + std::string(name) +
                            " and --without takes it off again: " +
                            std::string(name) + " is not shown");
      }
    }
  } else {
    // With no --columns, every listed column is on, but dial-up-only ones stay off in TCP/IP
    // tables.
    for (const Column& column : table.columns) {
      if (!Listed(table, column)) continue;
      (*bytes)[static_cast<std::size_t>(column.index)] = 1;
    }
  }
  // --without runs last, so it overrides both --columns and the default set; an unknown name in it
  // fails the whole call.
  return ApplyNames(table, choice.without, 0, bytes, error);
}

// Any nonzero byte counts as on: {1,0,1,0,0,1} gives "0,2,5", and all zeros give "".
std::string FormatIndices(std::span<const unsigned char> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(i);
  }
  return text;
}

std::string DescribeColumns(const SwitchTable& table) {
  std::string text =
      "Columns and sections (each on unless --columns, --without or "
      "--switches say):\n";
  for (const Column& column : table.columns) {
    if (!Listed(table, column)) continue;
    std::string name(column.name);
    // resize pads the name to 20 columns so the "byte" fields line up; a longer name would be cut.
    name.resize(20, ' ');
    const std::string index = std::to_string(column.index);
    // A one-digit index gets a leading space so that the indices line up to the right.
    text += "  " + name + "byte " + std::string(2 - index.size(), ' ') + index +
            "  " + std::string(column.help) + "\n";
  }
  return text;
}

}  // namespace kavmir_report
