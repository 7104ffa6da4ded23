// SPDX-License-Identifier: MIT
//
// The shortcuts the importer takes for speed give what the plain ways
// give: the calendar's day table against DaysFromCivil, both session
// records at once against one call for each, stamps without a format
// string, file kinds without building strings, ids and months read in
// place, and a line's fields cleared from one kept blank line.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "binkd_line.h"
#include "binkd_sessions.h"
#include "civil_time.h"
#include "log_calendar.h"
#include "work_writer.h"

namespace kavmir_import {
namespace {

// The calendar as first written: every position through DaysFromCivil,
// the year found from three positions.
class PlainCalendar {
 public:
  // Reference placement. The first stamp gets year offset 0, and each later one is tried a year
  // back, then in the last stamp's year, then a year on. Example: if the last stamp was placed at
  // Jan 1 00:10, a stamp of Dec 31 23:59 sits within a day behind it one year back, so it keeps
  // the old year. If the last was Dec 31 23:00, a stamp of Jan 1 00:05 is far behind in the same
  // year and so moves a year on.
  PlacedStamp Place(const LogStamp& stamp) {
    PlacedStamp placed;
    placed.stamp = stamp;
    if (!placed_any_) {
      placed_any_ = true;
      highest_ = Position(stamp, 0);
      last_ = placed;
      return placed;
    }
    const std::int32_t year = last_.year_offset;
    const std::int64_t latest = Position(last_.stamp, year);
    const std::int64_t before = Position(stamp, year - 1);
    // A stamp placed a year back is accepted only if it sits no more than a day behind the latest
    // position.
    if (before <= latest && before >= latest - kDay) {
      placed.year_offset = year - 1;
    } else if (Position(stamp, year) >= latest - kDay) {
      placed.year_offset = year;
    } else {
      placed.year_offset = year + 1;
    }
    const std::int64_t position = Position(stamp, placed.year_offset);
    // Folding starts when a position falls between 20 minutes and 3 hours behind the highest seen.
    // Every stamp then stays folded until one reaches the highest position recorded when folding
    // began. A step back of more than 3 hours never folds.
    if (folding_) {
      if (position >= fold_until_) {
        folding_ = false;
      } else {
        placed.folded = true;
      }
    } else if (position < highest_ - 20 * 60 &&
               position >= highest_ - 3 * 3600) {
      folding_ = true;
      fold_until_ = highest_;
      placed.folded = true;
    }
    // highest_ only grows, so after a fold the window is measured from the furthest point reached.
    if (position > highest_) highest_ = position;
    last_ = placed;
    return placed;
  }

  // Days are counted in leap year 2000 so that 29 February has a slot, and every year spans 366
  // days whether leap or not. Positions therefore order stamps but are not real seconds. Example:
  // 1 March is ordinal 60, so 1 March 00:00 at year offset 1 is (366 + 60) × 86400.
  static std::int64_t Position(const LogStamp& s, std::int32_t year) {
    const std::int64_t ordinal =
        DaysFromCivil(2000, s.month, s.day) - DaysFromCivil(2000, 1, 1);
    return year * 366 * kDay + ordinal * kDay + s.hour * 3600 + s.minute * 60 +
           s.second;
  }

 private:
  static constexpr std::int64_t kDay = 86400;
  // placed_any_ marks whether the first stamp has been seen; fold_until_ holds highest_ as it was
  // when folding began.
  bool placed_any_ = false;
  PlacedStamp last_;
  std::int64_t highest_ = 0;
  bool folding_ = false;
  std::int64_t fold_until_ = 0;
};

// The seed is fixed, so a failure reproduces. Each of the 50 runs starts on the first of a
// different month and year and feeds the same 4000 stamps to both calendars.
TEST(ShortcutsTest, TheCalendarPlacesAsThePlainOneDoes) {
  std::mt19937_64 random(2026);
  for (int run = 0; run < 50; ++run) {
    LogCalendar calendar;
    PlainCalendar plain;
    std::int64_t wall =
        WallSeconds({{2020 + run % 7, 1 + run % 12, 1}, 0, 0, 0});
    for (int i = 0; i < 4000; ++i) {
      // Mostly a few seconds on; now and then a step back (a line written
      // late, the autumn hour, a day), a long silence, or a day that does
      // not exist (31 April), as a damaged or odd log may hold.
      const std::uint64_t r = random() % 1000;
      // Out of 1000 draws, 900 step forward 0 to 119 seconds, 40 step back up to 4000 seconds
      // (which can land in the fold window), 20 step back over a day, and 40 jump up to 200 days
      // ahead.
      if (r < 900) {
        wall += static_cast<std::int64_t>(random() % 120);
      } else if (r < 940) {
        wall -= static_cast<std::int64_t>(random() % 4000);
      } else if (r < 960) {
        wall -= 86400 + static_cast<std::int64_t>(random() % 7200);
      } else {
        wall += static_cast<std::int64_t>(random() % (200 * 86400));
      }
      const CivilTime civil = CivilFromWallSeconds(wall);
      LogStamp stamp{civil.date.month, civil.date.day, civil.hour, civil.minute,
                     civil.second};
      // 999 falls in the long-jump branch. Forcing day 31 gives dates such as 31 April that the
      // calendar must still place.
      if (r == 999) stamp.day = 31;
      const PlacedStamp got = calendar.Place(stamp);
      const PlacedStamp want = plain.Place(stamp);
      ASSERT_EQ(got.year_offset, want.year_offset) << run << " " << i;
      ASSERT_EQ(got.folded, want.folded) << run << " " << i;
      // The fast calendar's seconds must equal the plain position, and last() and last_seconds()
      // must follow each placed stamp.
      ASSERT_EQ(LogCalendar::Seconds(got),
                PlainCalendar::Position(stamp, want.year_offset))
          << run << " " << i;
      ASSERT_EQ(calendar.last().year_offset, want.year_offset);
      ASSERT_EQ(calendar.last_seconds(), LogCalendar::Seconds(got));
    }
  }
}

// Each session carries an edge case: non-ASCII bytes in a text, control bytes, a 300-character
// text, 2^32 bytes sent, negative line numbers and counts, a line number above 2^32, and flags
// with every bit set.
TEST(ShortcutsTest, BothSessionRecordsAtOnceAreTwoCalls) {
  std::vector<WorkSession> sessions(4);
  sessions[0].flags = kSessionIncoming | kSessionTcpIp;
  sessions[0].line_number = 3;
  sessions[0].address = "2:5020/1";
  sessions[0].station = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
  sessions[0].sysop = "a\rb\x1A";
  sessions[0].mailer = std::string(300, 'm');
  sessions[0].sent = 4294967296;
  sessions[0].start = "06 Dec 2026 09:05:10";
  sessions[1].line_number = -5;
  sessions[1].received = -1;
  sessions[2].line_number = 9000000000;
  sessions[2].akas = "\x8C\xAE\xE1\xAA\xA2\xA0";
  sessions[3].flags = -1;
  for (const WorkSession& session : sessions) {
    std::string plain, numbered, plain_two, numbered_two;
    // counts collects both single calls and counts_two the one combined call, so their totals must
    // match.
    WorkWriteCounts counts, counts_two;
    AppendSessionRecord(session, SessionForm::kPlain, &plain, &counts);
    AppendSessionRecord(session, SessionForm::kNumbered, &numbered, &counts);
    AppendSessionRecords(session, &plain_two, &numbered_two, &counts_two);
    EXPECT_EQ(plain_two, plain);
    EXPECT_EQ(numbered_two, numbered);
    EXPECT_EQ(counts_two.values_clamped, counts.values_clamped);
    EXPECT_EQ(counts_two.texts_cut, counts.texts_cut);
    EXPECT_EQ(counts_two.texts_cleaned, counts.texts_cleaned);
  }
}

// The first eight cases fix the year: 999 must be padded to 0999, 10000 takes five digits, and -1
// comes out as -001 under %04lld. The rest are random, with any day up to 31, since only
// formatting is tested.
TEST(ShortcutsTest, StampsAsTheFormatStringWritesThem) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                              "May", "Jun", "Jul", "Aug",
                                              "Sep", "Oct", "Nov", "Dec"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    CivilTime time;
    const std::int64_t years[] = {0, 1, 999, 1970, 2026, 9999, 10000, -1};
    time.date.year = i < 8 ? years[i] : 1900 + static_cast<int>(random() % 300);
    time.date.month = 1 + static_cast<int>(random() % 12);
    time.date.day = 1 + static_cast<int>(random() % 31);
    time.hour = static_cast<int>(random() % 24);
    time.minute = static_cast<int>(random() % 60);
    time.second = static_cast<int>(random() % 60);
    char text[64];
    std::snprintf(text, sizeof text, "%02d %s %04lld %02d:%02d:%02d",
                  time.date.day, kMonths[time.date.month - 1],
                  static_cast<long long>(time.date.year), time.hour,
                  time.minute, time.second);
    ASSERT_EQ(WorkStamp(time), text);
  }
}

// KindOfFile as first written: the extension as a string, any length.
TrafficKind PlainKindOfFile(std::string_view name, std::string_view local) {
  // Takes the text after the last dot of the last path part, lowercased in ASCII. No dot gives an
  // empty text, and a dot in a folder name does not count.
  const auto extension = [](std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::string();
    std::string text(path.substr(dot + 1));
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
  };
  // Order matters. A name ending .pkt is netmail before anything else. Next, a local file whose
  // three-letter extension ends in "ut" (p.out, p.cut) is netmail. Then a three-letter name
  // extension opening with a weekday's two letters (0000a003.we0) is echomail, and one ending "ic"
  // (f.aic) is tics. Everything else, x.sa and f.ic included, is files.
  const std::string e = extension(name);
  if (e == "pkt") return kNetmail;
  const std::string l = extension(local);
  if (l.size() == 3 && l.substr(1) == "ut") return kNetmail;
  if (e.size() == 3) {
    for (const char* day : {"su", "mo", "tu", "we", "th", "fr", "sa"}) {
      if (e.substr(0, 2) == day) return kEchomail;
    }
    if (e.substr(1) == "ic") return kTics;
  }
  return kFiles;
}

// Every one of the 30 names is tried against every other as the local name, giving 900 pairs.
TEST(ShortcutsTest, FileKindsAsThePlainWayFindsThem) {
  const std::vector<std::string> names = {
      "",        "a",      ".pkt",     "x.pkt",     "X.PKT",
      "x.pk",    "x.pktt", "a.b.pkt",  "a.pkt.zip", "dir/x.pkt",
      "d.x/pkt", "d.x/y",  "a\\b.tic", "b.TIC",     "0000a003.we0",
      "x.MO1",   "x.sa",   "x.sat",    "x.fr/",     "x./ut",
      "p.out",   "p.cut",  "p.ou",     "q.dut",     "nodelist.z45",
      "f.ic",    "f.aic",  "a.su.",    "..tu9",     "/.th0"};
  for (const std::string& name : names) {
    for (const std::string& local : names) {
      EXPECT_EQ(KindOfFile(name, local), PlainKindOfFile(name, local))
          << "'" << name << "' '" << local << "'";
    }
  }
}

// Month names must match the three letters exactly, case included, and must not be followed by
// anything but the space.
TEST(ShortcutsTest, IdsAndMonthsReadInPlace) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                              "May", "Jun", "Jul", "Aug",
                                              "Sep", "Oct", "Nov", "Dec"};
  BinkdLine line;
  for (int month = 0; month < 12; ++month) {
    const std::string text = std::string("+ 13 ") + kMonths[month] +
                             " 09:14:44 [17398] call to 2:5020/1@fidonet";
    ASSERT_EQ(LexBinkdLine(text, &line), BinkdLineKind::kCallTo) << text;
    EXPECT_EQ(line.stamp.month, month + 1);
  }
  for (const char* month : {"jan", "JAN", "Ja ", "Jun\xFF"}) {
    const std::string text =
        std::string("+ 13 ") + month + " 09:14:44 [1] call to 2:5020/1@fidonet";
    EXPECT_EQ(LexBinkdLine(text, &line), BinkdLineKind::kNotBinkd) << text;
  }
  struct Case {
    const char* id;
    bool binkd;
    std::uint32_t value;
  };
  // Ids are decimal up to 4294967295, with leading zeros allowed, and must be followed by a space.
  // One past that limit, empty brackets, eleven digits, a letter, a sign, a space inside or a
  // missing bracket each make the line not binkd at all.
  for (const Case& c :
       {Case{"[0] ", true, 0}, Case{"[4294967295] ", true, 4294967295u},
        Case{"[0000000007] ", true, 7}, Case{"[4294967296] ", false, 0},
        Case{"[] ", false, 0}, Case{"[12345678901] ", false, 0},
        Case{"[12a] ", false, 0}, Case{"[1]x", false, 0},
        Case{"[-1] ", false, 0}, Case{"[1", false, 0},
        Case{"[ 1] ", false, 0}}) {
    const std::string text =
        std::string("+ 13 Dec 09:14:44 ") + c.id + "call to 2:5020/1@fidonet";
    const BinkdLineKind kind = LexBinkdLine(text, &line);
    EXPECT_EQ(kind != BinkdLineKind::kNotBinkd, c.binkd) << text;
    if (c.binkd) {
      EXPECT_EQ(line.id, c.value) << text;
    }
  }
  // An id with nothing after it is a line with no text.
  EXPECT_EQ(LexBinkdLine("+ 13 Dec 09:14:44 [12]", &line),
            BinkdLineKind::kOther);
  EXPECT_EQ(line.id, 12u);
}

// One line object is reused across lines. After a done line and an address line, an unrecognised
// line must leave every field as a fresh line has it, with only id and mark taken from the last
// text.
TEST(ShortcutsTest, EveryFieldIsClearedForTheNextLine) {
  BinkdLine line;
  ASSERT_EQ(
      LexBinkdLine("+ 13 Dec 09:11:49 [5452] done (from 2:5020/200@fidonet"
                   ", OK, S/R: 13/13 (157557/157557 bytes))",
                   &line),
      BinkdLineKind::kDone);
  ASSERT_EQ(LexBinkdLine("+ 13 Dec 09:11:49 [5452] addr: 2:5020/200@fidonet "
                         "(n/a or busy)",
                         &line),
            BinkdLineKind::kAddress);
  ASSERT_EQ(
      LexBinkdLine("- 14 Jan 01:02:03 [77] OPT NDA EXTCMD CRYPT GZ", &line),
      BinkdLineKind::kOther);
  const BinkdLine fresh;
  EXPECT_EQ(line.side, fresh.side);
  EXPECT_TRUE(line.peer.empty());
  EXPECT_TRUE(line.address.empty());
  EXPECT_EQ(line.busy, fresh.busy);
  EXPECT_TRUE(line.value.empty());
  EXPECT_TRUE(line.path.empty());
  EXPECT_TRUE(line.name.empty());
  EXPECT_EQ(line.size, fresh.size);
  EXPECT_EQ(line.ok, fresh.ok);
  EXPECT_EQ(line.files_sent, fresh.files_sent);
  EXPECT_EQ(line.files_received, fresh.files_received);
  EXPECT_EQ(line.bytes_sent, fresh.bytes_sent);
  EXPECT_EQ(line.bytes_received, fresh.bytes_received);
  EXPECT_EQ(line.child, fresh.child);
  EXPECT_EQ(line.killed, fresh.killed);
  EXPECT_EQ(line.id, 77u);
  EXPECT_EQ(line.mark, '-');
}

// The path itself holds parentheses and commas, so size, speed and address must come from the
// final parenthesised group only. 2500000000 also checks a size beyond the signed 32-bit range.
TEST(ShortcutsTest, TransferTailsWithPathsThatLookLikeThem) {
  BinkdLine line;
  ASSERT_EQ(LexBinkdLine("+ 13 Dec 09:11:49 [1] sent: /a (b, c) d/x, y.zip "
                         "(2500000000, 80645161.29 CPS, 2:5020/200@fidonet)",
                         &line),
            BinkdLineKind::kSent);
  EXPECT_EQ(line.path, "/a (b, c) d/x, y.zip");
  EXPECT_EQ(line.size, 2500000000u);
  EXPECT_EQ(line.address, "2:5020/200@fidonet");
  ASSERT_EQ(LexBinkdLine("+ 13 Dec 09:11:49 [1] rcvd: x.pkt (5, 5.00 CPS, "
                         "2:5020/200@fidonet)",
                         &line),
            BinkdLineKind::kReceived);
  EXPECT_EQ(line.name, "x.pkt");
  EXPECT_EQ(line.size, 5u);
  // Each of these breaks the tail one way: no address, a missing comma, no space before the
  // bracket, no name, an empty address, or no "CPS".
  for (const char* text : {
           "+ 13 Dec 09:11:49 [1] rcvd: x.pkt (5, 5.00 CPS)",
           "+ 13 Dec 09:11:49 [1] rcvd: x.pkt (5 5.00 CPS, 2:5020/1)",
           "+ 13 Dec 09:11:49 [1] rcvd: x.pkt(5, 5.00 CPS, 2:5020/1)",
           "+ 13 Dec 09:11:49 [1] rcvd: (5, 5.00 CPS, 2:5020/1)",
           "+ 13 Dec 09:11:49 [1] rcvd: x (5, 5.00 CPS, )",
           "+ 13 Dec 09:11:49 [1] rcvd: x (5, 5.00, 2:5020/1)",
       }) {
    EXPECT_EQ(LexBinkdLine(text, &line), BinkdLineKind::kMalformed) << text;
  }
}

}  // namespace
}  // namespace kavmir_import
