// SPDX-License-Identifier: MIT
//
// The session detail tables: one framed row per session of a work file.
//
// Three variants share one routine. The single-line table reads plain
// session records; the multi-line table reads numbered records and shows
// the number of the line each session ran on; the TCP/IP table reads
// numbered records too, without the connection-speed column, with a wider
// address and transfer-rate column and its own legend. What sets the
// variants apart is held as data (each variant's list of columns and legend
// lines), so the routine itself knows no variant by name.
//
// The host owns the request, the switch array and both files; a call opens
// the report, then the work file, writes the table and closes both again.

#ifndef KAVMIR_REPORTS_SESSION_DETAIL_TABLE_H_
#define KAVMIR_REPORTS_SESSION_DETAIL_TABLE_H_

#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

enum class DetailVariant {
  kSingleLine,  // plain records
  kMultiLine,   // numbered records, one Dial-Up line made of several
  kTcpIp,       // numbered records of TCP/IP sessions
};

// Appends the table of `variant` to the report named by `request` and
// returns 21; 48 when the report cannot be opened (nothing written), 96
// when the work file cannot be opened (the report is left as it was).
// REQUIRES: `switches` holds KAVMIR_DETAIL_SWITCH_COUNT bytes.
std::int32_t MakeDetailTable(const ReportRequest& request,
                             const std::uint8_t* switches,
                             DetailVariant variant);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SESSION_DETAIL_TABLE_H_
