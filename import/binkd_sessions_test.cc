// SPDX-License-Identifier: MIT
//
// Sessions put together from binkd's lines: both sides of a session, the
// ways a session ends, interleaved and reused ids, slots, calls that never
// connect, and file kinds.

#include "binkd_sessions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kavmir_import {
namespace {

// Collects what one run of the tracker yields: the sessions in the order the sink received them,
// the not-connected calls summed over every day, and the node's own addresses.
struct Tracked {
  std::vector<ImportedSession> sessions;
  std::int64_t not_connected = 0;
  std::vector<std::string> own;
};

// The sessions of `log`. `copy`: the sink copies each session and leaves
// it as it was, so that the tracker gets its records back still full.
Tracked Track(const std::string& log, bool copy = false) {
  Tracked tracked;
  // The sink receives an rvalue, but `s` is an lvalue inside it. With `copy`, push_back(s)
  // therefore copies and leaves the tracker's record full. Otherwise the record is moved out and
  // comes back emptied. The tracker must clear whatever it gets back either way.
  BinkdSessionTracker tracker([&](ImportedSession&& s) {
    if (copy) {
      tracked.sessions.push_back(s);
    } else {
      tracked.sessions.push_back(std::move(s));
    }
  });
  LogCalendar calendar;
  std::istringstream lines(log);
  std::string text;
  std::int64_t number = 0;
  while (std::getline(lines, text)) {
    ++number;
    BinkdLine line;
    // Lines the lexer does not know and console lines are dropped here, so they never reach the
    // calendar or the tracker.
    if (LexBinkdLine(text, &line) == BinkdLineKind::kNotBinkd ||
        line.kind == BinkdLineKind::kConsole) {
      continue;
    }
    // Stamps are placed one after another in a single calendar. The running second count of each
    // stamp is what the tracker compares, for example to see that a process has been silent for
    // two days.
    const PlacedStamp stamp = calendar.Place(line.stamp);
    // All text comes from one source, so the file index is always 0.
    tracker.Line(line, stamp, LogCalendar::Seconds(stamp), 0, number);
  }
  // Finish must follow the last line. Without it, sessions still open and pending calls (such as
  // the final "call to" of the second test) would never be reported.
  tracker.Finish();
  // Not-connected calls are kept per day, and the tests only need their total.
  for (const auto& [day, count] : tracker.calls_not_connected()) {
    tracked.not_connected += count;
  }
  tracked.own = tracker.own_addresses();
  return tracked;
}

// Formats only the time of day, HH:MM:SS. A test that cares about the day checks `stamp.day`
// separately, as the silent-session test does.
std::string Clock(const PlacedStamp& p) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.stamp.hour,
                p.stamp.minute, p.stamp.second);
  return text;
}

// The parent's "incoming from" line [3996] does not start a session; only [4006]'s "incoming
// session with" does. The closing rc(4006)=0 comes after the done line and changes nothing.
TEST(BinkdSessionsTest, AnsweringSideOfAWholeSession) {
  const Tracked t = Track(
      "\n"
      "- 13 Dec 09:11:10 [3996] incoming from 127.0.0.1 (38296)\n"
      "+ 13 Dec 09:11:11 [4006] incoming session with 127.0.0.1\n"
      "- 13 Dec 09:11:11 [4006] SYS Lab Node B\n"
      "- 13 Dec 09:11:11 [4006] ZYZ Sysop B\n"
      "- 13 Dec 09:11:11 [4006] LOC Lab B\n"
      "- 13 Dec 09:11:11 [4006] VER binkd/1.1a-115/Linux binkp/1.1\n"
      "+ 13 Dec 09:11:11 [4006] addr: 2:5020/200@fidonet\n"
      "+ 13 Dec 09:11:11 [4006] addr: 2:5020/201@fidonet\n"
      "+ 13 Dec 09:11:12 [4006] sending /o/139c00c8.out as 7d610a26.pkt (295)\n"
      "+ 13 Dec 09:11:12 [4006] sending /o/0000a003.we0 as 0000a003.we0 "
      "(3456)\n"
      "+ 13 Dec 09:11:13 [4006] rcvd: 8dae49ad.pkt (530, 530.00 CPS, "
      "2:5020/200@fidonet)\n"
      "+ 13 Dec 09:11:13 [4006] rcvd: A0000001.TIC (100, 100.00 CPS, "
      "2:5020/200@fidonet)\n"
      "+ 13 Dec 09:11:14 [4006] sent: /o/139c00c8.out (295, 295.00 CPS, "
      "2:5020/201@fidonet)\n"
      "+ 13 Dec 09:11:14 [4006] sent: /o/0000a003.we0 (3456, 3456.00 CPS, "
      "2:5020/200@fidonet)\n"
      "+ 13 Dec 09:11:14 [4006] sent: /f/nodelist.z50 (77, 77.00 CPS, "
      "2:5020/200@fidonet)\n"
      "+ 13 Dec 09:11:15 [4006] done (from 2:5020/200@fidonet, OK, S/R: 3/2 "
      "(3828/630 bytes))\n"
      "  13 Dec 09:11:15 [3996] rc(4006)=0\n");
  // The done line gives 3828/630 bytes. Here these equal the sums of the sent: lines (295+3456+77)
  // and the rcvd: lines (530+100).
  ASSERT_EQ(t.sessions.size(), 1u);
  const ImportedSession& s = t.sessions[0];
  EXPECT_FALSE(s.outgoing);
  EXPECT_FALSE(s.aborted);
  // The remote is the first addr: line with "@fidonet" stripped. The AKAs keep the order in which
  // they were presented.
  EXPECT_EQ(s.remote, "2:5020/200");
  EXPECT_EQ(s.akas, (std::vector<std::string>{"2:5020/200", "2:5020/201"}));
  EXPECT_EQ(s.station, "Lab Node B");
  EXPECT_EQ(s.sysop, "Sysop B");
  EXPECT_EQ(s.location, "Lab B");
  // Only the first word of the VER text is kept, so "binkp/1.1" is dropped.
  EXPECT_EQ(s.mailer, "binkd/1.1a-115/Linux");
  EXPECT_EQ(s.sent, 3828u);
  EXPECT_EQ(s.received, 630u);
  EXPECT_EQ(Clock(s.start), "09:11:11");
  EXPECT_EQ(Clock(s.end), "09:11:15");
  EXPECT_EQ(s.source_line, 3);
  EXPECT_EQ(s.slot, 1);
  ASSERT_EQ(s.files.size(), 5u);
  struct Want {
    const char* name;
    bool sent;
    std::uint64_t size;
    TrafficKind kind;
  };
  // Files are listed in the order of their lines: rcvd: before sent:. A sent file takes the name
  // its path was offered under in "sending ... as", so /o/139c00c8.out becomes 7d610a26.pkt.
  // /f/nodelist.z50 has no such line and keeps its base name.
  const Want want[] = {{"8dae49ad.pkt", false, 530, kNetmail},
                       {"A0000001.TIC", false, 100, kTics},
                       {"7d610a26.pkt", true, 295, kNetmail},
                       {"0000a003.we0", true, 3456, kEchomail},
                       {"nodelist.z50", true, 77, kFiles}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.files[i].name, want[i].name);
    EXPECT_EQ(s.files[i].sent, want[i].sent);
    EXPECT_EQ(s.files[i].size, want[i].size);
    EXPECT_EQ(s.files[i].kind, want[i].kind) << want[i].name;
  }
}

// Four calls are made. [13956] fails outright, [13960] ends through its parent's rc line, [4005]
// reaches a session, and [4100] is still pending when the log ends. Three never connect.
TEST(BinkdSessionsTest, CallingSideAndCallsThatNeverConnect) {
  const Tracked t = Track(
      "+ 13 Dec 09:12:52 [13956] call to 2:5020/100@fidonet\n"
      "? 13 Dec 09:12:52 [13956] connection to 2:5020/100@fidonet failed: "
      "Connection refused\n"
      "+ 13 Dec 09:13:00 [13960] call to 2:5020/300@fidonet\n"
      "  13 Dec 09:13:30 [13953] rc(13960)=0\n"
      "+ 13 Dec 09:14:00 [4005] call to 2:5020/201@fidonet\n"
      "+ 13 Dec 09:14:01 [4005] outgoing session with 127.0.0.1:24554\n"
      "+ 13 Dec 09:14:01 [4005] addr: 2:5020/200@fidonet\n"
      "+ 13 Dec 09:14:02 [4005] done (to 2:5020/201@fidonet, OK, S/R: 0/0 "
      "(0/0 bytes))\n"
      "+ 13 Dec 09:15:00 [4100] call to 2:5020/400@fidonet\n");  // log ends
  EXPECT_EQ(t.not_connected, 3);
  ASSERT_EQ(t.sessions.size(), 1u);
  EXPECT_TRUE(t.sessions[0].outgoing);
  // The remote is the first addr: line (2:5020/200), not the address called or named in the done
  // line (2:5020/201).
  EXPECT_EQ(t.sessions[0].remote, "2:5020/200");  // main address, not called
  EXPECT_FALSE(t.sessions[0].aborted);
}

// The killed session ends at the parent's signal line, 09:13:22. Its 295 bytes come from its rcvd:
// line because it has no done line.
TEST(BinkdSessionsTest, HowSessionsEnd) {
  const Tracked t = Track(
      // Killed: ends at the parent's line; bytes of its own lines.
      "+ 13 Dec 09:13:19 [14991] incoming session with 127.0.0.1\n"
      "+ 13 Dec 09:13:19 [14991] addr: 2:5020/200@fidonet\n"
      "+ 13 Dec 09:13:19 [14991] rcvd: bd668fc3.pkt (295, 295.00 CPS, "
      "2:5020/200@fidonet)\n"
      "+ 13 Dec 09:13:22 [14979] process 14991 exited by signal 9\n"
      // Refused busy: the first addr: is still the remote.
      "+ 13 Dec 09:13:23 [15096] incoming session with 127.0.0.1\n"
      "+ 13 Dec 09:13:23 [15096] addr: 2:5020/200@fidonet (n/a or busy)\n"
      "+ 13 Dec 09:13:23 [15096] done (?, failed, S/R: 0/0 (0/0 bytes))\n"
      // A probe: nobody known.
      "+ 13 Dec 09:13:24 [15097] incoming session with 127.0.0.1\n"
      "+ 13 Dec 09:13:25 [15097] done (?, failed, S/R: 0/0 (0/0 bytes))\n"
      // Ended otherwise: at its own last line.
      "+ 13 Dec 09:14:00 [15100] incoming session with 127.0.0.1\n"
      "+ 13 Dec 09:14:01 [15100] addr: 2:5020/300@fidonet\n"
      "+ 13 Dec 09:14:05 [15100] sent: /f/x.zip (1000, 1000.00 CPS, "
      "2:5020/300@fidonet)\n"
      "  13 Dec 09:14:09 [14979] rc(15100)=1\n"
      // Failed done with files: binkd's totals.
      "+ 13 Dec 09:15:00 [15200] outgoing session with 10.0.0.1:24554\n"
      "+ 13 Dec 09:15:00 [15200] addr: 2:5020/400@fidonet\n"
      "+ 13 Dec 09:15:05 [15200] done (to 2:5020/400@fidonet, failed, S/R: "
      "1/0 (295/0 bytes))\n");
  // All five sessions come out in start order, whatever way each one ended.
  ASSERT_EQ(t.sessions.size(), 5u);
  const ImportedSession& killed = t.sessions[0];
  EXPECT_TRUE(killed.aborted);
  EXPECT_TRUE(killed.killed);
  EXPECT_EQ(Clock(killed.end), "09:13:22");
  EXPECT_EQ(killed.received, 295u);
  const ImportedSession& busy = t.sessions[1];
  EXPECT_EQ(busy.remote, "2:5020/200");
  EXPECT_TRUE(busy.aborted);
  const ImportedSession& probe = t.sessions[2];
  EXPECT_EQ(probe.remote, "?");
  EXPECT_TRUE(probe.aborted);
  EXPECT_FALSE(probe.outgoing);
  // The parent's rc(15100)=1 at 09:14:09 ends the session at its own last line, 09:14:05. The
  // session is not marked killed.
  const ImportedSession& ended = t.sessions[3];
  EXPECT_EQ(Clock(ended.end), "09:14:05");
  EXPECT_TRUE(ended.aborted);
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.sent, 1000u);
  // The failed done line's totals (295 sent) are used even though no sent: line appeared.
  const ImportedSession& failed = t.sessions[4];
  EXPECT_TRUE(failed.aborted);
  EXPECT_TRUE(failed.outgoing);
  EXPECT_EQ(failed.sent, 295u);
}

// The tracker reuses the records of ended sessions: a session after a
// full one keeps nothing of it (its remote, AKAs, texts, files, the
// file its process offered, the address called, the done line's, bytes).
TEST(BinkdSessionsTest, ASessionAfterAFullOneStartsEmpty) {
  const std::string full =
      "+ 13 Dec 10:00:00 [5001] call to 2:5020/300@fidonet\n"
      "+ 13 Dec 10:00:01 [5001] outgoing session with 127.0.0.1:24554\n"
      "- 13 Dec 10:00:01 [5001] SYS Full Node\n"
      "- 13 Dec 10:00:01 [5001] ZYZ Full Sysop\n"
      "- 13 Dec 10:00:01 [5001] LOC Full Town\n"
      "- 13 Dec 10:00:01 [5001] VER binkd/1.1a-115/Linux binkp/1.1\n"
      "+ 13 Dec 10:00:01 [5001] addr: 2:5020/300@fidonet\n"
      "+ 13 Dec 10:00:01 [5001] addr: 2:5020/301@fidonet\n"
      "+ 13 Dec 10:00:02 [5001] sending /o/139c00c8.out as 7d610a26.pkt "
      "(295)\n"
      "+ 13 Dec 10:00:03 [5001] rcvd: 8dae49ad.pkt (530, 530.00 CPS, "
      "2:5020/300@fidonet)\n"
      "+ 13 Dec 10:00:04 [5001] done (to 2:5020/300@fidonet, OK, S/R: 0/1 "
      "(0/530 bytes))\n"
      "  13 Dec 10:00:04 [4000] rc(5001)=0\n";
  // Another process, its session cut: no addr:, no texts, no done; it
  // sends the path the first one offered under another name.
  const std::string bare =
      "+ 13 Dec 10:01:00 [5002] incoming session with 127.0.0.1\n"
      "+ 13 Dec 10:01:02 [5002] sent: /o/139c00c8.out (40, 40.00 CPS, "
      "2:5020/300@fidonet)\n"
      "  13 Dec 10:01:03 [4000] rc(5002)=1\n";
  // Both sink modes are run: a record moved out of, and one handed back still full. Neither may
  // leak into the next session.
  for (const bool copy : {false, true}) {
    const Tracked t = Track(full + bare, copy);
    ASSERT_EQ(t.sessions.size(), 2u);
    const ImportedSession& first = t.sessions[0];
    EXPECT_EQ(first.remote, "2:5020/300");
    EXPECT_EQ(first.akas.size(), 2u);
    EXPECT_EQ(first.station, "Full Node");
    EXPECT_EQ(first.files.size(), 1u);
    const ImportedSession& s = t.sessions[1];
    EXPECT_EQ(s.sequence, 1u) << copy;
    EXPECT_EQ(s.slot, 1) << copy;
    EXPECT_FALSE(s.outgoing) << copy;
    EXPECT_TRUE(s.aborted) << copy;
    EXPECT_FALSE(s.killed) << copy;
    EXPECT_EQ(s.remote, "?") << copy;
    EXPECT_TRUE(s.akas.empty()) << copy;
    EXPECT_EQ(s.station, "") << copy;
    EXPECT_EQ(s.sysop, "") << copy;
    EXPECT_EQ(s.location, "") << copy;
    EXPECT_EQ(s.mailer, "") << copy;
    EXPECT_EQ(s.sent, 40u) << copy;
    EXPECT_EQ(s.received, 0u) << copy;
    ASSERT_EQ(s.files.size(), 1u) << copy;
    // The "sending ... as" mapping belonged to process 5001, so [5002]'s sent: line keeps the
    // path's own base name.
    EXPECT_EQ(s.files[0].name, "139c00c8.out") << copy;  // not 7d610a26.pkt
    EXPECT_TRUE(s.files[0].sent) << copy;
    EXPECT_EQ(Clock(s.start), "10:01:00") << copy;
    EXPECT_EQ(Clock(s.end), "10:01:02") << copy;
    EXPECT_EQ(s.source_line, 13) << copy;
  }
}

// Slots trace as follows. [1] takes 1 and [2] takes 2. [2]'s done frees 2 for [3] (c). [4] takes
// 3. [1]'s done frees 1. The reused id 3 ends c, freeing 2, and the new session e takes the lowest
// free slot, 1. This gives {1,2,2,3,1}.
TEST(BinkdSessionsTest, InterleavedSessionsKeepStartOrderAndSlots) {
  const Tracked t = Track(
      "+ 13 Dec 10:00:00 [1] incoming session with a\n"
      "+ 13 Dec 10:00:01 [2] incoming session with b\n"
      // A poll client starts in the middle: nothing of the others ends.
      "  13 Dec 10:00:02 [9] BEGIN, binkd/1.1a-115/Linux -p -P 2:1/1 cfg\n"
      "+ 13 Dec 10:00:03 [2] addr: 2:2/2@fidonet\n"
      "+ 13 Dec 10:00:04 [2] done (from 2:2/2@fidonet, OK, S/R: 0/0 "
      "(0/0 bytes))\n"
      "+ 13 Dec 10:00:05 [3] incoming session with c\n"  // slot 2 again
      "+ 13 Dec 10:00:06 [1] addr: 2:1/1@fidonet\n"
      "+ 13 Dec 10:00:07 [4] incoming session with d\n"  // slot 3
      "+ 13 Dec 10:00:08 [1] done (from 2:1/1@fidonet, OK, S/R: 0/0 "
      "(0/0 bytes))\n"
      // Id 3 reused by a new session: the first ends at its last line.
      "+ 13 Dec 10:00:09 [3] incoming session with e\n"
      "+ 13 Dec 10:00:10 [4] done (?, failed, S/R: 0/0 (0/0 bytes))\n");
  ASSERT_EQ(t.sessions.size(), 5u);
  const std::int64_t slots[] = {1, 2, 2, 3, 1};
  const char* starts[] = {"10:00:00", "10:00:01", "10:00:05", "10:00:07",
                          "10:00:09"};
  // The sink gets sessions in start order even though b ended first and d after e started.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t.sessions[i].sequence, i);
    EXPECT_EQ(t.sessions[i].slot, slots[i]) << i;
    EXPECT_EQ(Clock(t.sessions[i].start), starts[i]) << i;
  }
  EXPECT_EQ(t.sessions[0].remote, "2:1/1");
  // The first session of id 3 ends at its last line (its start, 10:00:05), not at the line that
  // reused the id.
  EXPECT_EQ(Clock(t.sessions[2].end), "10:00:05");  // ended by reuse
  EXPECT_TRUE(t.sessions[2].aborted);
  EXPECT_EQ(Clock(t.sessions[4].end), "10:00:09");  // ended by the log's end
}

// Session [1] has been silent for three days while the log goes on, so it ends at its own last
// line, on 10 Dec. The old-style "session with" of [7] follows its "call to" and is outgoing. With
// no addr: and no done line, its remote is the address called. [8] had no call and is incoming.
TEST(BinkdSessionsTest, SilentSessionsEndAndOldStartLines) {
  const Tracked t = Track(
      "+ 10 Dec 10:00:00 [1] incoming session with a\n"
      "+ 10 Dec 10:00:05 [1] addr: 2:1/1@fidonet\n"
      // Three days later the old session is still open: it died unseen.
      "+ 13 Dec 10:00:00 [7] call to 2:7/7@fidonet\n"
      "+ 13 Dec 10:00:01 [7] session with bbs.example (10.0.0.7)\n"
      "+ 13 Dec 10:00:02 [8] session with other.example (10.0.0.8)\n"
      "  13 Dec 10:00:03 [9] send message ADR  2:5020/100@fidonet "
      "2:5020/101@fidonet\n");
  ASSERT_EQ(t.sessions.size(), 3u);
  EXPECT_EQ(Clock(t.sessions[0].end), "10:00:05");
  EXPECT_EQ(t.sessions[0].end.stamp.day, 10);
  EXPECT_TRUE(t.sessions[1].outgoing);       // its "call to" came first
  EXPECT_EQ(t.sessions[1].remote, "2:7/7");  // the address called
  EXPECT_FALSE(t.sessions[2].outgoing);
  // The own addresses come from [9]'s "send message ADR" line, with domains stripped.
  EXPECT_EQ(t.own, (std::vector<std::string>{"2:5020/100", "2:5020/101"}));
}

// The second field is the local path. An empty path marks a received file, so "x.out" is plain
// files while a sent "139c00c9.out" is netmail. "file.su" and "file.sunday" show that an echomail
// suffix needs exactly three letters. Mixed case such as "MO9" or "Tic" still matches.
TEST(BinkdSessionsTest, KindsOfFiles) {
  struct Case {
    const char* name;
    const char* path;
    TrafficKind kind;
  };
  const Case cases[] = {
      {"0123abcd.pkt", "", kNetmail},
      {"0123ABCD.PKT", "", kNetmail},
      {"cb38e086.pkt", "/o/139c00c9.cut", kNetmail},
      {"139c00c9.out", "/o/139c00c9.out", kNetmail},
      {"0000a001.su0", "", kEchomail},
      {"0000A001.MO9", "", kEchomail},
      {"0000a001.tuz", "", kEchomail},
      {"0000a001.we1", "", kEchomail},
      {"0000a001.th0", "", kEchomail},
      {"0000a001.fra", "", kEchomail},
      {"0000a001.sa5", "", kEchomail},
      {"a0000001.tic", "", kTics},
      {"a0000001.Tic", "", kTics},
      {"nodelist.z50", "", kFiles},
      {"readme", "", kFiles},
      {"file.su", "", kFiles},
      {"file.sunday", "", kFiles},
      {"x.out", "", kFiles},  // received
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfFile(c.name, c.path), c.kind) << c.name;
  }
}

}  // namespace
}  // namespace kavmir_import
