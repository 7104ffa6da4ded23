// SPDX-License-Identifier: MIT
//
// Traffic by mail kind: MakeTransferTable.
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

#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

// The report of the traffic work file named by `request`. Opens the report
// first (48), writes the table head, then opens the work file (96, the head
// stays); the bar chart reopens the work file with the same check. Returns
// 21 when done. REQUIRES: `switches` holds
// KAVMIR_TRANSFER_SWITCH_COUNT bytes.
std::int32_t MakeTransferTable(const ReportRequest& request,
                               const std::uint8_t* switches);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_TRANSFER_TABLE_H_
