// SPDX-License-Identifier: MIT
//
// The Dial-Up lines table: one row per line of the station with its number,
// name, hours and the two dates its statistics cover.
//
// Unlike the other tables it reads no work file: the host hands over an
// array of LineRecord in its own memory, owned by the host and only read
// here, four fields of each record at their fixed offsets. The dates are
// counted back from the local date, taken once per call from the platform.
// The report is appended to and never created.

#ifndef KAVMIR_REPORTS_OCCUPANCY_LINES_TABLE_H_
#define KAVMIR_REPORTS_OCCUPANCY_LINES_TABLE_H_

#include <cstdint>

#include "base/short_text.h"
#include "kavmir/kavmir.h"

namespace kavmir {

// A day of the proleptic Gregorian calendar. The year is 64 bits wide so
// that shifts by any 32-bit day count never overflow.
struct CalendarDate {
  std::int64_t year = 1970;
  std::int32_t month = 1;  // 1..12 in every date ShiftDate returns
  std::int32_t day = 1;    // 1..length of the month, likewise

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The date `back` days before and `forward` days after `date`. The input
// may be out of range (month 0 or 13, day 0 or 40): it is read as the
// first of its month plus day - 1 days, months counted on from the year.
// Whole 400-year cycles of 146097 days are skipped before the months are
// walked, so any count within the 32-bit range takes a few thousand steps
// at most. REQUIRES: |back| and |forward| below 2^40.
CalendarDate ShiftDate(const CalendarDate& date, std::int64_t back,
                       std::int64_t forward);

// Day, month text and year with no spaces: 9, 12, 2026 gives 9-Dec-2026.
// A year beyond the 32-bit range, which only a platform date near the ends
// of that range can yield, is written as the nearest end (-2147483648 or
// 2147483647); day and month are written as they are. REQUIRES: month in
// 1..12.
ShortText FormatDate(std::int32_t day, std::int32_t month, std::int64_t year);

// Appends the table of `count` lines, the first of them at `first`, to the
// report named by the request; the work-file path and LineKind are not
// used. Returns kResultDone, or kResultReportNotOpened when the report
// cannot be opened for appending (it is never created). A count of 0 or
// less writes the frame alone.
std::int32_t MakeLinesTable(const ReportRequest& request,
                            const LineRecord* first, std::int32_t count);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_OCCUPANCY_LINES_TABLE_H_
