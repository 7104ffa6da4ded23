#include "reports/summary/line_totals.h"

#include "page/format.h"

namespace kavmir {
namespace {

void AddRate(std::int32_t cps, std::int32_t* sum, std::int32_t* count) {
  *sum = WrapAdd(*sum, cps);
  if (cps != 0) *count = WrapAdd(*count, 1);
}

void AddClock(ClockParts duration, ClockParts* online) {
  *online = AddClockParts(*online, duration);
}

}  // namespace

std::int32_t LineTotals::IncomingWithoutBbs() const {
  return WrapSub(incoming_count, bbs_count);
}

ClockParts LineTotals::OnlineIncomingWithoutBbs() const {
  return ClockPartsDifference(online_bbs, online_incoming);
}

void AddSession(const SessionRecord& session, const TotalsRules& rules,
                LineTotals* totals) {
  LineTotals& t = *totals;
  const bool incoming = session.Has(kSessionIncoming);
  const bool bbs = session.Has(kSessionBbsCall);
  const bool outgoing = session.Has(kSessionOutgoing);
  const bool aborted = session.Has(kSessionAborted);

  // One session may fall into several groups: each bit counts on its own.
  t.session_count = WrapAdd(t.session_count, 1);
  if (bbs) t.bbs_count = WrapAdd(t.bbs_count, 1);
  if (incoming) t.incoming_count = WrapAdd(t.incoming_count, 1);
  if (aborted) t.aborted_count = WrapAdd(t.aborted_count, 1);
  if (outgoing) t.outgoing_count = WrapAdd(t.outgoing_count, 1);
  if (!incoming && !aborted) t.other_count = WrapAdd(t.other_count, 1);

  if (rules.adds_connect_speed) {
    // Leading digits count; a text without them adds 0.
    t.speed_sum =
        WrapAdd(t.speed_sum, TextToInteger(session.connect_speed.view()).value);
  }

  t.sent_all = WrapAdd(t.sent_all, session.bytes_sent);
  t.received_all = WrapAdd(t.received_all, session.bytes_received);
  AddRate(session.cps, &t.cps_sum_all, &t.cps_count_all);
  if (incoming) {
    t.sent_incoming = WrapAdd(t.sent_incoming, session.bytes_sent);
    t.received_incoming = WrapAdd(t.received_incoming, session.bytes_received);
    AddRate(session.cps, &t.cps_sum_incoming, &t.cps_count_incoming);
  }
  if (outgoing) {
    t.sent_outgoing = WrapAdd(t.sent_outgoing, session.bytes_sent);
    t.received_outgoing = WrapAdd(t.received_outgoing, session.bytes_received);
    AddRate(session.cps, &t.cps_sum_outgoing, &t.cps_count_outgoing);
  }

  // A session that ends after midnight gets the wrapped difference.
  const ClockParts duration = ClockPartsDifference(
      SplitClock(session.StartClock()), SplitClock(session.EndClock()));
  if (rules.online_all == OnlineSum::kDurations) {
    // AddDurations: the minutes of both, written out as hours and minutes.
    t.online_all =
        PartsOfMinutes(WrapAdd(MinutesOf(t.online_all), MinutesOf(duration)));
  } else {
    AddClock(duration, &t.online_all);
  }
  if (bbs) AddClock(duration, &t.online_bbs);
  if (incoming) AddClock(duration, &t.online_incoming);
  if (outgoing) AddClock(duration, &t.online_outgoing);
  if (aborted) AddClock(duration, &t.online_aborted);
}

LineTotals GatherLineTotals(TextFile& work, const TotalsRules& rules) {
  LineTotals totals;
  SessionRecord session;  // one record at a time, filled in place
  while (!work.AtEndOfData()) {
    ReadSessionRecord(work, SessionLayout::kPlain, &session);
    AddSession(session, rules, &totals);
  }
  return totals;
}

std::int32_t PeriodMinutes(const ShortText& start_hour,
                           const ShortText& end_hour, PeriodForm form) {
  std::int32_t minutes = 0;
  if (form == PeriodForm::kJoined) {
    ShortText hours = end_hour;
    hours.Append(start_hour.view()).Truncate(4);
    hours.Append(":00").Truncate(7);
    minutes = ClockToMinutes(hours.view());
  } else {
    ShortText start = start_hour;
    start.Append(":00").Truncate(5);
    ShortText end = end_hour;
    end.Append(":00").Truncate(5);
    minutes = ClockToMinutes(ClockDifference(start.view(), end.view()).view());
  }
  return minutes == 0 ? 1440 : minutes;
}

}  // namespace kavmir
