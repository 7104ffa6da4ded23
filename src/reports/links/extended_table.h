// SPDX-License-Identifier: MIT
//
// MakeExtendedTable: the extended link table, naming each link.
//
// One framed row per link of the link work file, in file order, in a single
// pass: the link's address (always shown) and, as switched on, the name of
// its sysop, its second address (AKA) and the name of its station.
//
// The work file is opened before the report: a work file that cannot be
// opened leaves the report untouched, and a report that cannot be opened
// closes the work file again. The call owns both files for its length
// (CallFiles); the host owns the request, the switch array and the work
// file.

#ifndef KAVMIR_REPORTS_LINKS_EXTENDED_TABLE_H_
#define KAVMIR_REPORTS_LINKS_EXTENDED_TABLE_H_

#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

// Appends the extended link table to the report. Returns 21, 96 (work file
// not opened; the report is not touched) or 48 (report not opened; nothing
// written). REQUIRES: `switches` holds
// KAVMIR_EXTENDED_SWITCH_COUNT bytes.
std::int32_t MakeExtendedTable(const ReportRequest& request,
                               const std::uint8_t* switches);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_EXTENDED_TABLE_H_
