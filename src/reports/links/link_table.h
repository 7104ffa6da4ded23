// SPDX-License-Identifier: MIT
//
// MakeLinkTable: the link table, one framed row per link.
//
// Each row shows, as switched on, a link's address, its sessions, the bytes
// sent, received and both together, its time on line, its share of the time
// on line of all links, and the name of its mailer. The rows follow the
// link work file in order; nothing is grouped, sorted or totalled.
//
// The work file is read twice: the first pass adds up the time on line that
// the share column divides by, the second writes the rows. The report is
// opened first and the table head is written before the work file is
// opened, so a work file that cannot be opened (at either pass) leaves the
// three head lines in the report.
//
// The call owns both files for its length (CallFiles); the host owns the
// request, the switch array and the work file.

#ifndef KAVMIR_REPORTS_LINKS_LINK_TABLE_H_
#define KAVMIR_REPORTS_LINKS_LINK_TABLE_H_

#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

// Appends the link table to the report. Returns 21, 48 (report not opened;
// nothing written) or 96 (work file not opened at either pass; the head
// stays in the report). REQUIRES: `switches` holds
// KAVMIR_LINK_SWITCH_COUNT bytes.
std::int32_t MakeLinkTable(const ReportRequest& request,
                           const std::uint8_t* switches);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_LINK_TABLE_H_
