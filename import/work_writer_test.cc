// SPDX-License-Identifier: MIT
//
// The rules of the work files: texts made safe, integers clamped, the stamp
// form, each record's lines in order, the lines file row, and files that
// appear under their name only when whole.

#include "work_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lines_file.h"

namespace kavmir_import {
namespace {

// Each case runs on fresh counts, so a count of 1 means one text was counted once, however many of
// its bytes were changed.
TEST(WorkWriterTest, TextsAreMadeSafe) {
  struct Case {
    std::string raw;
    std::string expected;
    std::int64_t cleaned, cut;
  };
  // Escapes are split into separate literals because a hex escape keeps taking hex digits, so
  // "\x1Ad" would be a single escape rather than 0x1A then "d". The NUL case is built with an
  // explicit length of 5, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"Fido Station", "Fido Station", 0, 0},
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       "\x8C\xAE\xE1\xAA\xA2\xA0", 0, 0},  // UTF-8 "Москва"
      {"\x8C\xAE\xE1\xAA\xA2\xA0", "\x8C\xAE\xE1\xAA\xA2\xA0", 0,
       0},                              // CP866 kept
      {"\xE2\x82\xAC 5", "? 5", 0, 0},  // "€ 5": CP866 has no euro sign
      {"a\rb\nc\x1A"
       "d\x01"
       "e\x7F",
       "a b c d e ", 1, 0},
      {std::string("nul\0x", 5), "nul x", 1, 0},
      {std::string(300, 'x'), std::string(255, 'x'), 0, 1},
      // 200 Cyrillic letters are 400 bytes of UTF-8 but 200 of CP866.
      {[] {
         std::string s;
         // The 255-byte limit applies after conversion: 400 bytes of UTF-8 become 200 CP866 bytes,
         // so nothing is cut and texts_cut stays 0.
         for (int i = 0; i < 200; ++i) s += "\xD0\xAF";
         return s;
       }(),
       std::string(200, '\x9F'), 0, 0},
  };
  for (const Case& c : cases) {
    WorkWriteCounts counts;
    EXPECT_EQ(WorkText(c.raw, &counts), c.expected) << c.raw;
    EXPECT_EQ(counts.texts_cleaned, c.cleaned) << c.raw;
    EXPECT_EQ(counts.texts_cut, c.cut) << c.raw;
  }
}

// One counts record is shared by every call, so values_clamped adds up to 3 over the three
// out-of-range values. Clamping is not wrapping: 8589934626 modulo 2^32 would be 34, yet the
// result is 2147483647.
TEST(WorkWriterTest, IntegersAreClampedAndCounted) {
  WorkWriteCounts counts;
  EXPECT_EQ(WorkInteger(0, &counts), 0);
  EXPECT_EQ(WorkInteger(2147483647, &counts), 2147483647);
  EXPECT_EQ(counts.values_clamped, 0);
  EXPECT_EQ(WorkInteger(2147483648, &counts), 2147483647);
  EXPECT_EQ(WorkInteger(8589934626, &counts), 2147483647);
  EXPECT_EQ(WorkInteger(-1, &counts), 0);
  EXPECT_EQ(counts.values_clamped, 3);
}

TEST(WorkWriterTest, StampsAndDurations) {
  const std::string stamp = WorkStamp({{2026, 1, 6}, 9, 5, 10});
  EXPECT_EQ(stamp, "06 Jan 2026 09:05:10");
  // substr(12, 5) takes the 1-based characters 13 to 17. A first colon at index 14 shows that the
  // first 12 characters hold none.
  EXPECT_EQ(stamp.substr(12, 5), "09:05");  // characters 13 to 17
  EXPECT_EQ(stamp.find(':'), 14u);          // the first colon: character 15
  EXPECT_EQ(WorkStamp({{2027, 12, 31}, 23, 59, 59}), "31 Dec 2027 23:59:59");
  EXPECT_EQ(WorkDuration(0), "00:00");
  // Rounding is to the nearest minute: 29 s gives 0 minutes and 30 s rounds up to 1. 3599 s is
  // 59.98 minutes, which rounds to 60 and shows as "01:00".
  EXPECT_EQ(WorkDuration(29), "00:00");
  EXPECT_EQ(WorkDuration(30), "00:01");
  EXPECT_EQ(WorkDuration(3599), "01:00");
  EXPECT_EQ(WorkDuration(100 * 3600 + 59 * 60), "100:59");
  EXPECT_EQ(WorkDuration(-5), "00:00");
}

TEST(WorkWriterTest, RecordsHaveTheirLinesInOrder) {
  WorkWriteCounts counts;
  WorkSession session;
  // 0x100 | 0x20000 is 0x20100, the 131328 on the first line of both records.
  session.flags = kSessionIncoming | kSessionTcpIp;
  session.line_number = 3;
  session.address = "2:5020/1";
  session.akas = "2:5020/1 2:5020/2";
  session.station = "Station";
  session.sysop = "Sysop";
  session.mailer = "binkd";
  session.speed = "TCP";
  session.sent = 1001;
  session.received = 4294967296;  // clamped
  session.cps = 12;
  session.start = "06 Dec 2026 09:05:10";
  session.end = "06 Dec 2026 09:15:59";
  std::string plain, numbered;
  AppendSessionRecord(session, SessionForm::kPlain, &plain, &counts);
  AppendSessionRecord(session, SessionForm::kNumbered, &numbered, &counts);
  const std::string body =
      "2:5020/1\r\n2:5020/1 2:5020/2\r\nStation\r\nSysop\r\nbinkd\r\nTCP\r\n"
      "1001\r\n2147483647\r\n12\r\n06 Dec 2026 09:05:10\r\n"
      "06 Dec 2026 09:15:59\r\n";
  EXPECT_EQ(plain, "131328\r\n" + body);
  EXPECT_EQ(numbered, "131328\r\n3\r\n" + body);
  // The received value is clamped once in each of the two calls, which gives 2.
  EXPECT_EQ(counts.values_clamped, 2);

  WorkLink link;
  link.flags = kSessionTcpIp;
  link.address = "2:5020/1";
  link.akas = "2:5020/1";
  link.speed = "TCP";
  link.sent = 5;
  link.received = 6;
  link.cps = 7;
  link.time = "01:02";
  link.last_session = "06 Dec 2026 09:05:10";
  link.sessions = 8;
  std::string links;
  AppendLinkRecord(link, &links, &counts);
  // The empty station, sysop and mailer still take a line each, so every later value keeps its
  // line number.
  EXPECT_EQ(links,
            "131072\r\n2:5020/1\r\n2:5020/1\r\n\r\n\r\n\r\nTCP\r\n5\r\n6\r\n"
            "7\r\n01:02\r\n06 Dec 2026 09:05:10\r\n8\r\n");

  WorkTraffic traffic;
  traffic.address = "2:5020/1";
  traffic.bytes_received = {1, 3, 5, 7};
  traffic.bytes_sent = {2, 4, 6, 8};
  traffic.items_received = {9, 10, 11, 12};
  traffic.items_sent = {13, 14, 15, 16};
  std::string traffics;
  AppendTrafficRecord(traffic, &traffics, &counts);
  EXPECT_EQ(traffics,
            "2:5020/1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
            "11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n");
}

TEST(WorkWriterTest, LinesRowsReadBackWhateverTheName) {
  struct Case {
    WorkLine line;
    std::string row;
  };
  // Days back is written as given, -1 included, because a row is not an integer line. Only the
  // hours are cut, so "123" becomes "12".
  const Case cases[] = {
      {{"binkd 2:5020/100", 7, "00", "24"}, "binkd 2:5020/100 | 7 | 00 | 24\n"},
      // CP866 "М" read as CP866; "|" and control bytes made spaces.
      {{"a|b\nc \x8C", -1, "7", "123"}, "a b c \xD0\x9C | -1 | 7 | 12\n"},
      // A character CP866 lacks; a name that would start a comment.
      {{"5\xE2\x82\xAC", 0, "", ""}, "5? | 0 |  | \n"},
      {{"# binkd", 0, "0", "24"}, "  binkd | 0 | 0 | 24\n"},
      // 300 Cyrillic letters: 255 of them, as the reader takes at most.
      {{[] {
          std::string s;
          // The 255 limit counts characters here, not bytes: the expected name is 255 letters,
          // which is 510 bytes of UTF-8.
          for (int i = 0; i < 300; ++i) s += "\xD0\xAF";
          return s;
        }(),
        1, "00", "24"},
       [] {
         std::string s;
         for (int i = 0; i < 255; ++i) s += "\xD0\xAF";
         return s + " | 1 | 00 | 24\n";
       }()},
  };
  for (const Case& c : cases) {
    std::string row;
    AppendLinesRow(c.line, &row);
    EXPECT_EQ(row, c.row);
    std::vector<LineRecord> records;
    std::string error;
    // Every row must also parse back through the lines-file reader. Only the return value is
    // checked; the parsed records themselves are not compared.
    EXPECT_TRUE(ParseLinesFile(row, &records, &error)) << row << error;
  }
}

TEST(WorkWriterTest, FilesAppearWhenWholeAndCommitted) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kavmir-writer-test-" +
       std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "sessions.txt").string();
  {
    // An existing file holding "old" shows that the path keeps its old content until Commit.
    std::ofstream old(path, std::ios::binary);
    old << "old";
  }
  std::string error;
  {
    // This output is dropped with neither Finish nor Commit. The file count at the end shows that
    // its temporary file went with it.
    WorkFileOutput abandoned(path);
    ASSERT_TRUE(abandoned.Open(&error)) << error;
    *abandoned.buffer() += "never committed";
  }  // removed unseen
  {
    WorkFileOutput output(path);
    ASSERT_TRUE(output.Open(&error)) << error;
    *output.buffer() += "new";
    ASSERT_TRUE(output.Finish(&error)) << error;
    {
      // After Finish the new bytes sit only under the temporary name, and the path still reads
      // "old".
      std::ifstream before(path, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");
    }
    ASSERT_TRUE(output.Commit(&error)) << error;
  }
  {
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "new");
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(folder)) {
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  std::filesystem::remove_all(folder);
  // Once the folder is removed, Open must fail, and its error text must name the missing path.
  WorkFileOutput nowhere((folder / "missing" / "x.txt").string());
  EXPECT_FALSE(nowhere.Open(&error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace kavmir_import
