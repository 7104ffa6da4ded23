// SPDX-License-Identifier: MIT
//
// MakeLinkHistogram: a double bar chart of traffic and time per link.
//
// One row per link of the link work file, in file order: the address, then
// the link's share of the traffic of all links as a bar of "▒" and its share
// of the time on line of all links as a bar of "█", each in a field of 28
// characters. The chart stands at the left margin, unframed, and ends with
// an axis line and a percentage scale.
//
// The work file is read twice: the first pass adds up the two totals, the
// second draws the rows. The report is opened first, and nothing is written
// before the second opening of the work file succeeds, so a failed call
// leaves the report as it was. The call owns both files for its length
// (CallFiles); the host owns the request, the switch array and the work
// file.

#ifndef KAVMIR_REPORTS_LINKS_LINK_HISTOGRAM_H_
#define KAVMIR_REPORTS_LINKS_LINK_HISTOGRAM_H_

#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

// Appends the link histogram to the report. Returns 21, 48 or 96; a failed
// call writes nothing. REQUIRES: `switches` holds
// KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT bytes.
std::int32_t MakeLinkHistogram(const ReportRequest& request,
                               const std::uint8_t* switches);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_LINK_HISTOGRAM_H_
