// SPDX-License-Identifier: MIT
//
// The switch record of each table subcommand: column and section names
// mapped to the switch indices of the public header.
//
// Every named column or section is on unless the command line says
// otherwise; indices without a name (those a report does not use) are off
// unless --switches turns them on.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_SWITCHES_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_SWITCHES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_report {

// One name of the command line and the switch byte it turns on.
struct Column {
  std::string_view name;
  int index;
  std::string_view help;
  bool dial_up_only = false;  // not listed by the TCP/IP forms
};

// The switches of one report: its names, in the order --help lists them,
// and the number of switch bytes its function reads.
struct SwitchTable {
  std::span<const Column> columns;
  int count;
  bool tcpip_form = false;  // leaves out the dial-up-only names
};

// Tables of the reports that take switches.
extern const SwitchTable kDetailSwitches;         // detail, detail-multi
extern const SwitchTable kDetailTcpIpSwitches;    // detail-tcpip: no dce
extern const SwitchTable kSummarySwitches;        // summary
extern const SwitchTable kSummaryTcpIpSwitches;   // summary-tcpip
extern const SwitchTable kLinkSwitches;           // links
extern const SwitchTable kTrafficSwitches;        // traffic
extern const SwitchTable kExtendedSwitches;       // links-extended
extern const SwitchTable kLinkHistogramSwitches;  // links-histogram

// What the command line said about the switches. Only one of the two
// forms is given (the parser refuses both together).
struct SwitchChoice {
  bool columns_given = false;
  std::string columns;  // --columns: names, comma-separated; "" is none
  std::string without;  // --without: names taken off, comma-separated
  bool indices_given = false;
  std::string indices;  // --switches: indices, comma-separated; "" is none
};

// The switch bytes (each 0 or 1, table.count of them) that `choice` gives.
// On a bad name or index returns false with a message in *error. A name
// that --columns gives and --without takes back again adds a warning to
// *warnings (when given).
[[nodiscard]] bool ResolveSwitches(
    const SwitchTable& table, const SwitchChoice& choice,
    std::vector<unsigned char>* bytes, std::string* error,
    std::vector<std::string>* warnings = nullptr);

// "0,2,5": the indices of the bytes that are on, as --switches takes them.
std::string FormatIndices(std::span<const unsigned char> bytes);

// The --help text that lists a table's names.
std::string DescribeColumns(const SwitchTable& table);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_SWITCHES_H_
