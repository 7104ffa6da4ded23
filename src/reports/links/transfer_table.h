// Traffic by mail kind: MakeTransferTable and its two value routines.
//
// MakeTransferTable appends up to two sections to the report, each switched
// on by itself: a table with one row per link giving, for netmail, echomail
// and files with their TICs, the number of items and the bytes sent and
// received; and a bar chart that draws, four links side by side, how the
// bytes sent to each link and received from it divide among the kinds,
// closed by a legend line. Both read the traffic work file
// (reports/links/traffic_record.h), in file order, one pass per section.
//
// The call owns both files for its length (frame/call_files.h); the host
// owns the request and the switches, which are only read.

#ifndef KAVMIR_REPORTS_LINKS_TRANSFER_TABLE_H_
#define KAVMIR_REPORTS_LINKS_TRANSFER_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "kavmir/kavmir.h"
#include "textfile/short_text.h"

namespace kavmir {

// The byte-count text of `value` (page/format.h), with its unit letter
// "b", "K" or "M" only when `with_unit` is set: 1536 without the letter is
// " 1.5", 999 is " 999", 1000 is "1000".
ShortText FormatTrafficValue(std::int32_t value, bool with_unit);

// `text` centred in a field of `width`: round(width / 2) - round(length / 2)
// leading spaces (halves to even) when that is positive, then spaces up to
// `width`. A text longer than the field is never cut.
ShortText CentreInField(const ShortText& text, std::size_t width);

// ColumnSwitches of MakeTransferTable (a non-zero byte switches on).
inline constexpr std::size_t kTransferSwitchAddress = 0;
inline constexpr std::size_t kTransferSwitchNetmail = 3;
inline constexpr std::size_t kTransferSwitchEchomail = 4;
inline constexpr std::size_t kTransferSwitchFiles = 5;
inline constexpr std::size_t kTransferSwitchBarChart = 6;
inline constexpr std::size_t kTransferSwitchTable = 7;  // 0, 3, 4, 5 need it
inline constexpr std::size_t kTransferSwitchCount = 8;

// The report of the traffic work file named by `request`. Opens the report
// first (48), writes the table head, then opens the work file (96, the head
// stays); the bar chart reopens the work file with the same check. Returns
// 21 when done. REQUIRES: `switches` holds kTransferSwitchCount bytes.
std::int32_t MakeTransferTable(const ReportRequest& request,
                               const std::uint8_t* switches);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_TRANSFER_TABLE_H_
