// SPDX-License-Identifier: MIT
//
// The tests' work files: each record's lines in the order the readers take
// them, the values the writer would change refused, and the edits that put
// in bytes no host writes.

#include "work_files.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavmir_test {
namespace {

// The lines after the flags, and in the numbered form after the line number, of OrdinarySession:
// Session's default texts, the session's counts and rate, and the default start and end stamps.
const std::string kOrdinaryTail =
    "2:5020/1\r\n2:5020/1 2:5020/2\r\nStation\r\nSysop\r\nMailer\r\n"
    "33600\r\n1001\r\n999\r\n1234\r\n13.12.2026  09:05:10\r\n"
    "13.12.2026  09:15:59\r\n";

// The two forms differ only by the line number "2" written after the flags; no sessions make an
// empty file, not a blank line.
TEST(WorkFilesTest, SessionRecordsInBothForms) {
  EXPECT_EQ(SessionWorkFile({OrdinarySession()}), "272\r\n" + kOrdinaryTail);
  EXPECT_EQ(SessionWorkFile({OrdinarySession()}, SessionFile::kNumbered),
            "272\r\n2\r\n" + kOrdinaryTail);
  EXPECT_EQ(SessionWorkFile({}), "");
}

// The station's UTF-8 text is written with one byte per Cyrillic letter where UTF-8 takes two, and
// the next line, the sysop, is unchanged.
TEST(WorkFilesTest, TextsInUtf8AreWrittenInCp866) {
  Session session = OrdinarySession();
  session.station = "Тихая";
  const std::string file = SessionWorkFile({session});
  EXPECT_NE(file.find("\r\nSysop\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n\x92\xA8\xE5\xA0\xEF\r\n"), std::string::npos);
}

TEST(WorkFilesTest, LinkRecordsKeepTheirUnusedLines) {
  EXPECT_EQ(LinkWorkFile({{}}),
            "17\r\n2:5020/1\r\n\r\n\r\n\r\n\r\nunused line 7\r\n0\r\n0\r\n"
            "-3\r\n00:00\r\nunused line 12\r\n0\r\n");
  EXPECT_EQ(LinkWorkFile({{.address = "2:5020/7",
                           .akas = "2:5020/7 2:5020/8",
                           .station = "St",
                           .sysop = "Sy",
                           .mailer = "Ma",
                           .sent = 1536,
                           .received = 999,
                           .time = "125:40",
                           .sessions = 2147483647}}),
            "17\r\n2:5020/7\r\n2:5020/7 2:5020/8\r\nSt\r\nSy\r\nMa\r\n"
            "unused line 7\r\n1536\r\n999\r\n-3\r\n125:40\r\n"
            "unused line 12\r\n2147483647\r\n");
}

TEST(WorkFilesTest, TrafficValuesStandInTheirLines) {
  EXPECT_EQ(TrafficWorkFile({TrafficOf("1:1/1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                 11, 12, 13, 14, 15, 16})}),
            "1:1/1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
            "11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n");
  EXPECT_THROW(TrafficOf("1:1/1", {1, 2, 3}), std::invalid_argument);
}

// Whatever the writer would change is refused, so that no test gets other
// bytes than it asked for.
TEST(WorkFilesTest, ValuesTheWriterChangesAreRefused) {
  // Each case changes one field of a default Session. The numbered form is used so that a bad line
  // number is written and counted too.
  struct Case {
    const char* what;
    Session session;
  } cases[] = {
      {"negative", {.sent = -1}},
      {"past 32 bits", {.cps = 2147483648}},
      {"line number 0 and below", {.line_number = -1}},
      {"256 bytes", {.address = std::string(256, 'a')}},
      {"a control byte", {.station = "a\tb"}},
      {"a character CP866 lacks", {.sysop = "€"}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(SessionWorkFile({c.session}, SessionFile::kNumbered),
                 std::invalid_argument)
        << c.what;
  }
  // The link and traffic writers refuse in the same way: a negative received count, and a negative
  // last value of a traffic record.
  EXPECT_THROW(LinkWorkFile({{.received = -5}}), std::invalid_argument);
  EXPECT_THROW(TrafficWorkFile({TrafficOf("1:1/1", {0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, -1})}),
               std::invalid_argument);
  // The longest text and the largest integer pass as they are.
  Session largest;
  // 255 bytes and 2147483647 are the largest a text and an integer may be without the writer
  // changing them.
  largest.address = std::string(255, 'a');
  largest.received = 2147483647;
  const std::string file = SessionWorkFile({largest});
  EXPECT_NE(file.find("\r\n" + std::string(255, 'a') + "\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("\r\n2147483647\r\n"), std::string::npos);
}

TEST(WorkFilesTest, WithLineReplacesOneLineOfOneRecord) {
  // Six lines that read as two records of three, or three records of two.
  const std::string two = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
  EXPECT_EQ(WithLine(two, 3, 0, 1, "x"), "x\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
  EXPECT_EQ(WithLine(two, 3, 1, 2, "12x4"),
            "1\r\n2\r\n3\r\n4\r\n12x4\r\n6\r\n");
  EXPECT_EQ(WithLine(two, 3, 1, 3, ""), "1\r\n2\r\n3\r\n4\r\n5\r\n\r\n");
  // Record 2 of two-line records is the third pair; its second line is the file's last, and the
  // bare LF inside the new bytes is kept.
  EXPECT_EQ(WithLine(two, 2, 2, 2, "a\nb"),
            "1\r\n2\r\n3\r\n4\r\n5\r\na\nb\r\n");
  // No such line: the record has fewer, or the file ends before it.
  EXPECT_THROW(WithLine(two, 3, 0, 0, "x"), std::out_of_range);
  EXPECT_THROW(WithLine(two, 3, 0, 4, "x"), std::out_of_range);
  EXPECT_THROW(WithLine(two, 3, 2, 1, "x"), std::out_of_range);
  // The second line exists but has no CR LF, so WithLine counts it as missing.
  EXPECT_THROW(WithLine("1\r\n2", 2, 0, 2, "x"), std::out_of_range);
}

TEST(WorkFilesTest, WithLineEndsReplacesEveryCrLf) {
  EXPECT_EQ(WithLineEnds("a\r\nb\r\n", "\n"), "a\nb\n");
  // Only CR LF pairs change: the bare CR between b and c and the bare LF between c and d stay.
  EXPECT_EQ(WithLineEnds("a\r\n\r\nb\rc\nd", "\n"), "a\n\nb\rc\nd");
  // The CR before a CR LF is part of the line, so "a\r" keeps it and gets the new end after it.
  EXPECT_EQ(WithLineEnds("a\r\r\nb\r\n", "\r\r\n"), "a\r\r\r\nb\r\r\n");
  EXPECT_EQ(WithLineEnds("", "\n"), "");
}

}  // namespace
}  // namespace kavmir_test
