// SPDX-License-Identifier: MIT
//
// binkd's line shapes, as binkd 1.1a writes them (the lines below are
// taken from logs of real sessions), and lines that are not binkd's.

#include "binkd_line.h"

#include <gtest/gtest.h>

#include <string>

namespace kavmir_import {
namespace {

// Lexes into a fresh record and returns it whatever the kind. The string views in the result point
// into `text`, so they are valid only while that text lives.
BinkdLine Lex(std::string_view text) {
  BinkdLine line;
  LexBinkdLine(text, &line);
  return line;
}

// Traces the fixed 19-byte prefix. Mark at byte 0, day at 2–3, the month name at 5–7 ("Dec" gives
// 12), the clock at 9–16, then "[ID] " from byte 18.
TEST(BinkdLineTest, PrefixOfEveryLine) {
  const BinkdLine line =
      Lex("+ 13 Dec 09:14:44 [17398] incoming session with 127.0.0.1");
  EXPECT_EQ(line.kind, BinkdLineKind::kSessionStart);
  EXPECT_EQ(line.mark, '+');
  EXPECT_EQ(line.stamp.month, 12);
  EXPECT_EQ(line.stamp.day, 13);
  EXPECT_EQ(line.stamp.hour, 9);
  EXPECT_EQ(line.stamp.minute, 14);
  EXPECT_EQ(line.stamp.second, 44);
  EXPECT_EQ(line.id, 17398u);
  EXPECT_EQ(line.side, SessionSide::kIncoming);
  EXPECT_EQ(line.peer, "127.0.0.1");
  // The mark here is a space, and the day "01" is read as two digits, giving day 1.
  EXPECT_EQ(Lex("  01 Jan 00:00:00 [1] BEGIN, binkd/1.1a-115/Linux -s x").kind,
            BinkdLineKind::kBegin);
  // Text starting with 'g' matches no shape, so a well-formed prefix still gives kOther rather
  // than kNotBinkd.
  EXPECT_EQ(Lex("! 13 Dec 09:11:12 [3996] got signal #15.").kind,
            BinkdLineKind::kOther);
}

// Each of these fails the dated prefix or the id. Each also fails the console form, so it falls
// through to kNotBinkd. For example, in "09:14 [1]" byte 14 is a space where ':' is needed.
TEST(BinkdLineTest, NotBinkdLines) {
  for (const char* text : {
           "",
           "garbage",
           "+ 13 Dez 09:14:44 [1] call to 2:5020/1@fidonet",  // not English
           "+ 13 Dec 24:14:44 [1] call to 2:5020/1@fidonet",
           "+ 32 Dec 09:14:44 [1] call to 2:5020/1@fidonet",
           "+ 13 Dec 09:14:44 1 call to 2:5020/1@fidonet",
           "+ 13 Dec 09:14:44 [] call to 2:5020/1@fidonet",
           "* 13 Dec 09:14:44 [1] call to 2:5020/1@fidonet",
           "+ 13 Dec 09:14 [1] call to 2:5020/1@fidonet",
       }) {
    EXPECT_EQ(Lex(text).kind, BinkdLineKind::kNotBinkd) << text;
  }
  // Without a date, "M HH:MM [ID]" is still recognised as a console capture, with or without its
  // mark.
  EXPECT_EQ(Lex("+ 09:14 [17398] incoming session with 127.0.0.1").kind,
            BinkdLineKind::kConsole);
  EXPECT_EQ(Lex("09:14 [17398] done (?, failed, S/R: 0/0 (0/0 bytes))").kind,
            BinkdLineKind::kConsole);
  // The 30 spaces and the CR before the console text are skipped first. The temporary string lives
  // to the end of the full expression, so reading .kind is fine.
  EXPECT_EQ(Lex(std::string(30, ' ') + "\r+ 09:18 [22503] incoming session "
                                       "with 127.0.0.1")
                .kind,
            BinkdLineKind::kConsole);
}

TEST(BinkdLineTest, SessionLines) {
  BinkdLine line =
      Lex("+ 13 Dec 09:14:44 [17397] outgoing session with "
          "127.0.0.1:24555");
  EXPECT_EQ(line.side, SessionSide::kOutgoing);
  EXPECT_EQ(line.peer, "127.0.0.1:24555");
  // The pre-1.0 "session with" shape has no direction, so the side stays kUnknown.
  line = Lex("+ 13 Dec 09:14:44 [9] session with bbs.example.org (10.0.0.1)");
  EXPECT_EQ(line.kind, BinkdLineKind::kSessionStart);
  EXPECT_EQ(line.side, SessionSide::kUnknown);

  // busy is set only when "(n/a or busy)" follows the first space after the address.
  line =
      Lex("+ 13 Dec 09:14:44 [17396] addr: 2:5020/200@fidonet (n/a or busy)");
  EXPECT_EQ(line.kind, BinkdLineKind::kAddress);
  EXPECT_EQ(line.address, "2:5020/200@fidonet");
  EXPECT_TRUE(line.busy);
  line = Lex("+ 13 Dec 09:14:44 [17396] addr: 2:5020/100.1@fidonet");
  EXPECT_EQ(line.address, "2:5020/100.1@fidonet");
  EXPECT_FALSE(line.busy);
  EXPECT_EQ(WithoutDomain(line.address), "2:5020/100.1");

  line = Lex("- 13 Dec 09:14:44 [17397] SYS Lab Node B");
  EXPECT_EQ(line.kind, BinkdLineKind::kRemoteText);
  EXPECT_EQ(line.remote, RemoteText::kSystem);
  EXPECT_EQ(line.value, "Lab Node B");
  line = Lex("- 13 Dec 09:14:44 [17397] VER binkd/1.1a-115/Linux binkp/1.1");
  EXPECT_EQ(line.remote, RemoteText::kVersion);
  // The remote's texts are kept raw, so the numbers after TRF are not parsed.
  line = Lex("- 13 Dec 09:14:44 [17397] TRF 0 8589934626");
  EXPECT_EQ(line.remote, RemoteText::kTraffic);
  EXPECT_EQ(line.value, "0 8589934626");

  line = Lex("+ 13 Dec 09:12:52 [13956] call to 2:5020/100@fidonet");
  EXPECT_EQ(line.kind, BinkdLineKind::kCallTo);
  EXPECT_EQ(line.address, "2:5020/100@fidonet");
  // The address is everything before " failed", and the reason is what follows ": ".
  line =
      Lex("? 13 Dec 09:12:52 [13956] connection to 2:5020/100@fidonet "
          "failed: Connection refused");
  EXPECT_EQ(line.kind, BinkdLineKind::kCallFailed);
  EXPECT_EQ(line.address, "2:5020/100@fidonet");
  EXPECT_EQ(line.value, "Connection refused");
}

TEST(BinkdLineTest, FileLines) {
  // The path holds a space. The last " as " before the final " (" separates it from the wire name.
  BinkdLine line =
      Lex("+ 13 Dec 09:14:44 [17397] sending /srv/fido/out put/139c00c9.out as "
          "cb38e086.pkt (295)");
  ASSERT_EQ(line.kind, BinkdLineKind::kSending);
  EXPECT_EQ(line.path, "/srv/fido/out put/139c00c9.out");
  EXPECT_EQ(line.name, "cb38e086.pkt");
  EXPECT_EQ(line.size, 295u);

  // The last " (" opens the tail, so "(b)" stays in the path. A size over 32 bits still fits the
  // 64-bit field.
  line =
      Lex("+ 13 Dec 09:14:44 [17397] sent: /srv/a (b)/file.zip "
          "(8589934626, 295.00 CPS, 2:5020/201@fidonet)");
  ASSERT_EQ(line.kind, BinkdLineKind::kSent);
  EXPECT_EQ(line.path, "/srv/a (b)/file.zip");
  EXPECT_EQ(line.size, 8589934626u);
  EXPECT_EQ(line.address, "2:5020/201@fidonet");

  line =
      Lex("+ 13 Dec 09:14:44 [17398] rcvd: cb38e086.pkt "
          "(295, 295.00 CPS, 2:5020/100@fidonet)");
  ASSERT_EQ(line.kind, BinkdLineKind::kReceived);
  EXPECT_EQ(line.name, "cb38e086.pkt");
  EXPECT_EQ(line.size, 295u);

  // Shapes the importer uses, damaged (a line cut at 1023 bytes, say).
  EXPECT_EQ(Lex("+ 13 Dec 09:14:44 [1] sent: x (12x, 1.00 CPS, 2:1/1)").kind,
            BinkdLineKind::kMalformed);
  // Cut before " bytes))", so the done shape fails and the line counts as damaged, not as kOther.
  EXPECT_EQ(Lex("+ 13 Dec 09:14:44 [1] done (to 2:1/1@fidonet, OK, S/R: 0/0 "
                "(0/0 by")
                .kind,
            BinkdLineKind::kMalformed);
  // A resumed "sending NAME from OFFSET" has no " (" and is accepted as kOther.
  EXPECT_EQ(Lex("+ 13 Dec 09:14:44 [1] sending x.zip from 4096").kind,
            BinkdLineKind::kOther);
  // 23 digits exceed the 20-digit limit of ParseNumber, so the size fails and the line is
  // kMalformed.
  EXPECT_EQ(Lex("+ 13 Dec 09:14:44 [1] rcvd: x (99999999999999999999999, "
                "1.00 CPS, 2:1/1)")
                .kind,
            BinkdLineKind::kMalformed);
}

TEST(BinkdLineTest, EndLines) {
  BinkdLine line =
      Lex("+ 13 Dec 09:14:44 [17397] done (to 2:5020/201@fidonet, "
          "OK, S/R: 2/1 (590/295 bytes))");
  ASSERT_EQ(line.kind, BinkdLineKind::kDone);
  EXPECT_EQ(line.address, "2:5020/201@fidonet");
  EXPECT_TRUE(line.ok);
  EXPECT_EQ(line.files_sent, 2u);
  EXPECT_EQ(line.files_received, 1u);
  EXPECT_EQ(line.bytes_sent, 590u);
  EXPECT_EQ(line.bytes_received, 295u);

  // The "?" form names no address, so address stays empty.
  line =
      Lex("+ 13 Dec 09:14:44 [17399] done (?, failed, S/R: 0/0 "
          "(0/0 bytes))");
  ASSERT_EQ(line.kind, BinkdLineKind::kDone);
  EXPECT_EQ(line.address, "");
  EXPECT_FALSE(line.ok);
  line =
      Lex("+ 13 Dec 09:14:44 [1] done (from 2:5020/200@fidonet, failed, "
          "S/R: 0/1 (0/4294967296 bytes))");
  EXPECT_EQ(line.bytes_received, 4294967296u);

  // child is the pid inside "rc(...)", not the writer's id 17387, and killed stays false.
  line = Lex("  13 Dec 09:14:44 [17387] rc(17399)=0");
  ASSERT_EQ(line.kind, BinkdLineKind::kChildEnded);
  EXPECT_EQ(line.child, 17399u);
  EXPECT_FALSE(line.killed);
  // "exited by signal" sets killed and takes the pid that follows "process ".
  line = Lex("+ 13 Dec 09:13:22 [14979] process 14991 exited by signal 9");
  ASSERT_EQ(line.kind, BinkdLineKind::kChildEnded);
  EXPECT_EQ(line.child, 14991u);
  EXPECT_TRUE(line.killed);
}

}  // namespace
}  // namespace kavmir_import
