// SPDX-License-Identifier: MIT
//
// The traps of a summary's period, found before the call: hour texts the
// library would read as something else than meant, and an on-line time
// that the period cannot hold, so that the share of time cannot be right.
//
// The library takes the period in one of two forms. The dial-up summary
// of a plain line reads --period-start and --period-end as hours of one
// day and the period as the time from the one to the other (a whole day
// when they are the same); it adds up the sessions' on-line time modulo 24
// hours. Joined and TCP/IP lines, and every TCP/IP summary, read the end
// hour's text followed by the start hour's as one count of hours ("16" and
// "8": 168 hours); joined lines add up on-line time without limit.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_SUMMARY_CHECKS_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_SUMMARY_CHECKS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace kavmir_report {

struct SummaryPeriod {
  std::string start;  // --period-start, as given
  std::string end;    // --period-end
  std::int32_t line_kind = 0;
  bool tcpip_form = false;  // summary-tcpip
};

// True when the library reads the period as one count of hours.
bool CountsHours(const SummaryPeriod& period);

// The usage error of the hour texts, or empty: not digits, more than 2
// characters (with the form that gives a longer period), or an hour past
// 24 in the one-day form.
std::string PeriodError(const SummaryPeriod& period);

// The period's length in minutes as the library takes it (REQUIRES: no
// PeriodError).
std::int64_t PeriodMinutes(const SummaryPeriod& period);

// The sessions' on-line time in minutes, each session its end clock less
// its start clock (characters 13 to 17 of its stamps), over midnight
// wrapped: what the library adds up. Sessions whose clocks are not HH:MM
// add nothing. nullopt when the file cannot be read.
std::optional<std::int64_t> OnlineMinutes(const std::string& work_path);

// The warning for a summary of `online` minutes in `period`, or empty:
// when on-line time the library adds up modulo 24 hours reaches a day, or
// when it is longer than the period (a share of time over 100%).
std::string OnlineWarning(const SummaryPeriod& period, std::int64_t online);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_SUMMARY_CHECKS_H_
