// SPDX-License-Identifier: MIT

#include "reports/summary/line_totals.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::CrLf;
using kavmir_test::TempDir;

// Each stamp is 12 characters of date and spaces followed by the given clock, so StartClock and
// EndClock return exactly `start` and `end`.
SessionRecord Session(std::int32_t flags, std::string_view speed,
                      std::int32_t sent, std::int32_t received,
                      std::int32_t cps, std::string_view start,
                      std::string_view end) {
  SessionRecord s;
  s.flags = flags;
  s.connect_speed = ShortText(speed);
  s.bytes_sent = sent;
  s.bytes_received = received;
  s.cps = cps;
  s.start_stamp = ShortText("13.12.2026  ").Append(start);
  s.end_stamp = ShortText("13.12.2026  ").Append(end);
  return s;
}

TEST(LineTotalsTest, EachBitCountsOnItsOwnAndSumsWrap) {
  LineTotals t;
  const TotalsRules rules;
  // Incoming, BBS and aborted at once; no rate.
  AddSession(Session(0x1110, "33600", 100, 200, 0, "10:00", "10:30"), rules,
             &t);
  // Outgoing across midnight; the speed text has a tail.
  AddSession(
      Session(0x2000, "28800/ARQ", 2000000000, 5, 1000, "23:50", "00:10"),
      rules, &t);
  // Outgoing; no speed text.
  AddSession(Session(0x2000, "", 2000000000, 0, 500, "12:00", "12:01"), rules,
             &t);

  // other_count counts records with neither the incoming nor the aborted bit, here the two
  // outgoing records.
  EXPECT_EQ(t.session_count, 3);
  EXPECT_EQ(t.incoming_count, 1);
  EXPECT_EQ(t.bbs_count, 1);
  EXPECT_EQ(t.aborted_count, 1);
  EXPECT_EQ(t.outgoing_count, 2);
  EXPECT_EQ(t.other_count, 2);  // the first is incoming (and aborted)
  // "28800/ARQ" adds its leading digits, 28800, and the empty speed text adds 0.
  EXPECT_EQ(t.speed_sum, 33600 + 28800);
  // 100 + 2 x 2000000000 and 2 x 2000000000, modulo 2^32.
  EXPECT_EQ(t.sent_all, -294967196);
  EXPECT_EQ(t.sent_incoming, 100);
  // 2 x 2000000000 = 4000000000, minus 2^32 (4294967296), is -294967296. Adding the incoming 100
  // gives sent_all.
  EXPECT_EQ(t.sent_outgoing, -294967296);
  EXPECT_EQ(t.received_all, 205);
  EXPECT_EQ(t.received_incoming, 200);
  EXPECT_EQ(t.received_outgoing, 5);
  // The first session has rate 0, so it adds nothing to the rate sums and is not counted. The
  // outgoing pair gives 1000 + 500 over 2 records.
  EXPECT_EQ(t.cps_sum_all, 1500);
  EXPECT_EQ(t.cps_count_all, 2);
  EXPECT_EQ(t.cps_sum_incoming, 0);
  EXPECT_EQ(t.cps_count_incoming, 0);
  EXPECT_EQ(t.cps_sum_outgoing, 1500);
  EXPECT_EQ(t.cps_count_outgoing, 2);
  EXPECT_EQ(JoinClock(t.online_all).view(), "00:51");  // 30 + 20 + 1 minutes
  EXPECT_EQ(JoinClock(t.online_bbs).view(), "00:30");
  EXPECT_EQ(JoinClock(t.online_incoming).view(), "00:30");
  EXPECT_EQ(JoinClock(t.online_aborted).view(), "00:30");
  // 23:50 to 00:10 wraps to 20 minutes, plus 1 minute for the last session.
  EXPECT_EQ(JoinClock(t.online_outgoing).view(), "00:21");
}

// The sessions last 15:00 and 16:05, 31:05 in all. The clock-time sum wraps at 24 hours to 07:05,
// while the duration sum keeps 31:05.
TEST(LineTotalsTest, OnlineTimeOfTheLineWrapsUnlessJoined) {
  struct Case {
    TotalsRules rules;
    const char* online_all;
  } cases[] = {
      {{OnlineSum::kClockTimes, true}, "07:05"},
      {{OnlineSum::kDurations, true}, "31:05"},
  };
  for (const Case& c : cases) {
    LineTotals t;
    AddSession(Session(0x2000, "", 0, 0, 0, "00:00", "15:00"), c.rules, &t);
    AddSession(Session(0x2000, "", 0, 0, 0, "01:00", "17:05"), c.rules, &t);
    EXPECT_EQ(JoinClock(t.online_all).view(), c.online_all);
    EXPECT_EQ(JoinClock(t.online_outgoing).view(),
              "07:05");  // always modulo a day
  }
}

// With adds_connect_speed false, no speed reaches speed_sum. The empty stamps still leave the
// session counted.
TEST(LineTotalsTest, TheTcpIpFormIgnoresTheSpeed) {
  LineTotals t;
  AddSession(Session(0, "33600", 0, 0, 0, "", ""),
             {OnlineSum::kClockTimes, false}, &t);
  EXPECT_EQ(t.speed_sum, 0);
  EXPECT_EQ(t.session_count, 1);
}

// The second record stops after its address. Its flags, 8192 = 0x2000, count it as outgoing, but
// its missing fields add no speed, bytes or on-line time.
TEST(LineTotalsTest, GathersEveryRecordAndCountsOneCutShort) {
  TempDir dir;
  dir.Write("work.txt",
            CrLf({"256", "2:5020/1", "", "", "", "", "14400", "10", "20", "30",
                  "13.12.2026  10:00", "13.12.2026  10:05", "8192", "2:5020/2",
                  "", ""}));
  TextFile work;
  ASSERT_TRUE(work.OpenForReading(ShortText(dir.Path("work.txt"))));
  LineTotals t = GatherLineTotals(work, TotalsRules{});
  EXPECT_EQ(t.session_count, 2);
  EXPECT_EQ(t.incoming_count, 1);
  EXPECT_EQ(t.outgoing_count, 1);
  EXPECT_EQ(t.speed_sum, 14400);
  EXPECT_EQ(t.sent_all, 10);
  EXPECT_EQ(JoinClock(t.online_all).view(), "00:05");
}

// For the difference form, "08" and "20" become 08:00 and 20:00, giving 720, and 22 to 06 wraps to
// 480. For the joined form, the end hour comes first: "1" + "5" gives 15:00 = 900 and "20" + "08"
// gives 2008:00. A result of 0, as from equal hours or "0000:00", becomes 1440.
TEST(PeriodMinutesTest, BothFormsAndTheWholeDay) {
  struct Case {
    const char* start;
    const char* end;
    PeriodForm form;
    std::int32_t minutes;
  } cases[] = {
      {"08", "20", PeriodForm::kDifference, 720},
      {"22", "06", PeriodForm::kDifference, 480},  // past midnight
      {"08", "08", PeriodForm::kDifference, 1440},
      {"", "", PeriodForm::kDifference, 1440},
      {"06", "", PeriodForm::kJoined, 360},
      {"5", "1", PeriodForm::kJoined, 900},  // the end hour comes first
      {"", "24", PeriodForm::kJoined, 1440},
      {"08", "20", PeriodForm::kJoined, 2008 * 60},
      {"", "", PeriodForm::kJoined, 1440},
      {"00", "00", PeriodForm::kJoined, 1440},
  };
  for (const Case& c : cases) {
    // The streamed text names the failing case, since the loop shares one expectation.
    EXPECT_EQ(PeriodMinutes(ShortText(c.start), ShortText(c.end), c.form),
              c.minutes)
        << c.start << " " << c.end << " "
        << (c.form == PeriodForm::kJoined ? "joined" : "difference");
  }
}

}  // namespace
}  // namespace kavmir
