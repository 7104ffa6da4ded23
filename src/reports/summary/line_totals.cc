// SPDX-License-Identifier: MIT

#include "reports/summary/line_totals.h"

#include <vector>

#include "page/format.h"
#include "textfile/part_reading.h"

namespace kavmir {
std::int32_t LineTotals::IncomingWithoutBbs() const {
  return WrapSub(incoming_count, bbs_count);
}

ClockParts LineTotals::OnlineIncomingWithoutBbs() const {
  return ClockPartsDifference(online_bbs, online_incoming);
}

SessionFigures FiguresOf(const SessionRecord& session,
                         const TotalsRules& rules) {
  SessionFigures figures;
  figures.flags = session.flags;
  // Leading digits count; a text without them adds 0.
  if (rules.adds_connect_speed) {
    figures.speed = TextToInteger(session.connect_speed.view()).value;
  }
  figures.bytes_sent = session.bytes_sent;
  figures.bytes_received = session.bytes_received;
  figures.cps = session.cps;
  // A session that ends after midnight gets the wrapped difference.
  figures.duration = ClockPartsDifference(SplitClock(session.StartClock()),
                                          SplitClock(session.EndClock()));
  return figures;
}

void AddSession(const SessionRecord& session, const TotalsRules& rules,
                LineTotals* totals) {
  AddFigures(FiguresOf(session, rules), rules, totals);
}

void AddFigures(const SessionFigures& session, const TotalsRules& rules,
                LineTotals* totals) {
  LineTotals& t = *totals;
  // One session may fall into several groups: each bit counts on its own.
  // The groups are added to without branches (a value masked to 0 adds
  // nothing): the bits come in any mix, and guessing them costs more.
  const auto has = [&](std::int32_t bit) { return (session.flags & bit) != 0; };
  const std::int32_t incoming = has(kSessionIncoming) ? 1 : 0;
  const std::int32_t bbs = has(kSessionBbsCall) ? 1 : 0;
  const std::int32_t outgoing = has(kSessionOutgoing) ? 1 : 0;
  const std::int32_t aborted = has(kSessionAborted) ? 1 : 0;
  auto only = [](std::int32_t member, std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) &
                                     (0u - static_cast<std::uint32_t>(member)));
  };

  t.session_count = WrapAdd(t.session_count, 1);
  t.bbs_count = WrapAdd(t.bbs_count, bbs);
  t.incoming_count = WrapAdd(t.incoming_count, incoming);
  t.aborted_count = WrapAdd(t.aborted_count, aborted);
  t.outgoing_count = WrapAdd(t.outgoing_count, outgoing);
  t.other_count = WrapAdd(t.other_count, (1 - incoming) & (1 - aborted));

  if (rules.adds_connect_speed)
    t.speed_sum = WrapAdd(t.speed_sum, session.speed);

  const std::int32_t rated = session.cps != 0 ? 1 : 0;
  t.sent_all = WrapAdd(t.sent_all, session.bytes_sent);
  t.received_all = WrapAdd(t.received_all, session.bytes_received);
  t.cps_sum_all = WrapAdd(t.cps_sum_all, session.cps);
  t.cps_count_all = WrapAdd(t.cps_count_all, rated);
  t.sent_incoming =
      WrapAdd(t.sent_incoming, only(incoming, session.bytes_sent));
  t.received_incoming =
      WrapAdd(t.received_incoming, only(incoming, session.bytes_received));
  t.cps_sum_incoming = WrapAdd(t.cps_sum_incoming, only(incoming, session.cps));
  t.cps_count_incoming = WrapAdd(t.cps_count_incoming, incoming & rated);
  t.sent_outgoing =
      WrapAdd(t.sent_outgoing, only(outgoing, session.bytes_sent));
  t.received_outgoing =
      WrapAdd(t.received_outgoing, only(outgoing, session.bytes_received));
  t.cps_sum_outgoing = WrapAdd(t.cps_sum_outgoing, only(outgoing, session.cps));
  t.cps_count_outgoing = WrapAdd(t.cps_count_outgoing, outgoing & rated);

  const ClockParts duration = session.duration;
  if (rules.online_all == OnlineSum::kDurations) {
    // AddDurations: the minutes of both, written out as hours and minutes.
    t.online_all =
        PartsOfMinutes(WrapAdd(MinutesOf(t.online_all), MinutesOf(duration)));
  } else {
    t.online_all = AddClockParts(t.online_all, duration);
  }
  auto add_if = [&](std::int32_t member, ClockParts* online) {
    const ClockParts sum = AddClockParts(*online, duration);
    *online = member != 0 ? sum : *online;
  };
  add_if(bbs, &t.online_bbs);
  add_if(incoming, &t.online_incoming);
  add_if(outgoing, &t.online_outgoing);
  add_if(aborted, &t.online_aborted);
}

LineTotals GatherLineTotals(TextFile& work, const TotalsRules& rules) {
  // The figures of each part's sessions are worked out as the part is read
  // (on either of two threads, for a large file); the clock sums, which
  // depend on their order, are added here in file order.
  LineTotals totals;
  ReadInParts<std::vector<SessionFigures>>(
      work,
      [&](TextFile& file, std::int64_t end,
          std::vector<SessionFigures>& figures) {
        SessionRecord session;  // one record at a time, filled in place
        while (file.RecordStartsBefore(end)) {
          ReadSessionFigures(file, SessionLayout::kPlain, &session);
          figures.push_back(FiguresOf(session, rules));
        }
      },
      [&](std::vector<SessionFigures>& figures) {
        for (const SessionFigures& session : figures) {
          AddFigures(session, rules, &totals);
        }
        figures.clear();
      },
      [](FieldCursor& cursor) {
        return CursorTakesSessionRecord(cursor, SessionLayout::kPlain);
      });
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
