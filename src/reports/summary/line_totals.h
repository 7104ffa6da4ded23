// SPDX-License-Identifier: MIT
//
// Totals of one line's sessions, the figures every summary section reads.
//
// GatherLineTotals reads the session work file once, front to back, and
// folds each record into one LineTotals; nothing else is held, so memory
// does not grow with the number of sessions. Counters and sums are 32-bit
// signed and wrap on overflow. On-line fields are clock times: the line's
// total grows past 24 hours on joined lines and wraps at 24 hours
// elsewhere, the per-kind totals always wrap.
//
// PeriodMinutes turns the two hour fields of the switch record into the
// length of the reporting period; it is never 0.
//
// Plain values owned by the call that builds them.

#ifndef KAVMIR_REPORTS_SUMMARY_LINE_TOTALS_H_
#define KAVMIR_REPORTS_SUMMARY_LINE_TOTALS_H_

#include <cstdint>

#include "base/short_text.h"
#include "page/format.h"
#include "reports/session/session_record.h"
#include "textfile/text_file.h"

namespace kavmir {

struct LineTotals {
  std::int32_t session_count = 0;   // records read
  std::int32_t incoming_count = 0;  // records with kSessionIncoming
  std::int32_t bbs_count = 0;       // records with kSessionBbsCall
  std::int32_t outgoing_count = 0;  // records with kSessionOutgoing
  std::int32_t aborted_count = 0;   // records with kSessionAborted
  // Records with neither kSessionIncoming nor kSessionAborted: whether the
  // outgoing bar of the histogram by time has anything to show. Counted
  // directly, since session_count - incoming_count - aborted_count counts a
  // session that is both incoming and aborted twice and can go negative.
  std::int32_t other_count = 0;
  std::int32_t speed_sum = 0;  // connection speeds (dial-up lines only)

  std::int32_t sent_all = 0;
  std::int32_t sent_incoming = 0;
  std::int32_t sent_outgoing = 0;
  std::int32_t received_all = 0;
  std::int32_t received_incoming = 0;
  std::int32_t received_outgoing = 0;

  // Rates, and how many records of the group had a rate (not 0).
  std::int32_t cps_sum_all = 0;
  std::int32_t cps_sum_incoming = 0;
  std::int32_t cps_sum_outgoing = 0;
  std::int32_t cps_count_all = 0;
  std::int32_t cps_count_incoming = 0;
  std::int32_t cps_count_outgoing = 0;

  // On-line times as the parts of their clock texts ("00:00" to begin
  // with), added up without writing them out: JoinClock gives the text.
  ClockParts online_all;
  ClockParts online_bbs;
  ClockParts online_incoming;
  ClockParts online_outgoing;
  ClockParts online_aborted;

  // BBS calls come in too, so the incoming row and bars take them out:
  // the incoming sessions that are not BBS calls, and their on-line time.
  // (Their bytes and rates stay in the incoming sums.)
  std::int32_t IncomingWithoutBbs() const;
  ClockParts OnlineIncomingWithoutBbs() const;
};

// How the line's total on-line time grows.
enum class OnlineSum {
  kClockTimes,  // modulo 24 hours (AddClockTimes)
  kDurations,   // without limit (AddDurations): joined lines
};

struct TotalsRules {
  OnlineSum online_all = OnlineSum::kClockTimes;
  bool adds_connect_speed = true;  // the TCP/IP form ignores the speed text
};

// What the totals take of one session: the figures worked out from its
// record, apart from the totals (on any thread), and added in file order.
struct SessionFigures {
  std::int32_t flags = 0;
  std::int32_t speed = 0;  // the speed text's leading digits, or 0
  std::int32_t bytes_sent = 0;
  std::int32_t bytes_received = 0;
  std::int32_t cps = 0;
  ClockParts duration;  // end clock - start clock, modulo 24 hours
};
SessionFigures FiguresOf(const SessionRecord& session,
                         const TotalsRules& rules);
void AddFigures(const SessionFigures& session, const TotalsRules& rules,
                LineTotals* totals);

// Folds one session into the totals: its figures, added.
void AddSession(const SessionRecord& session, const TotalsRules& rules,
                LineTotals* totals);

// Reads every record of `work` (REQUIRES: open for reading) into fresh
// totals.
LineTotals GatherLineTotals(TextFile& work, const TotalsRules& rules);

enum class PeriodForm {
  // The end hour text followed by the start hour text is one hour count.
  kJoined,
  // From the start hour to the end hour, modulo 24 hours.
  kDifference,
};

// Length of the reporting period in minutes; a result of 0 is a whole day
// (1440).
std::int32_t PeriodMinutes(const ShortText& start_hour,
                           const ShortText& end_hour, PeriodForm form);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SUMMARY_LINE_TOTALS_H_
