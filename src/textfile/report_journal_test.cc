// SPDX-License-Identifier: MIT
//
// The journal's bytes: a whole journal reads back; one cut short in its
// writing, or damaged, does not.

#include "textfile/report_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace kavmir {
namespace {

TEST(ReportJournalTest, WholeJournalsReadBack) {
  const ReportJournal journals[] = {
      {{0, 0}, 0, 0, ""},
      {{2049, 1234567}, 30, 29, "\x1A"},
      {{~0ull, ~0ull - 1}, 5000000000, 5000000000 - 128, std::string(128, 'x')},
  };
  for (const ReportJournal& journal : journals) {
    const std::string bytes = EncodeJournal(journal);
    ASSERT_EQ(bytes.size(), 8 + 8 + 8 + 16 + 4 + journal.tail.size() + 4);
    ReportJournal back;
    ASSERT_TRUE(DecodeJournal(bytes, &back));
    EXPECT_EQ(back.report, journal.report);
    EXPECT_EQ(back.old_size, journal.old_size);
    EXPECT_EQ(back.first, journal.first);
    EXPECT_EQ(back.tail, journal.tail);
  }
  EXPECT_EQ(JournalPath("/srv/report.txt"), "/srv/report.txt.kavmir-journal");
}

TEST(ReportJournalTest, CutOrDamagedJournalsDoNot) {
  const std::string bytes = EncodeJournal({{7, 8}, 1000, 990, "0123456789"});
  ReportJournal back;
  // Every length a journal cut short in its writing may have.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(DecodeJournal(bytes.substr(0, size), &back)) << size;
  }
  EXPECT_FALSE(DecodeJournal(bytes + "x", &back));
  // Any byte changed.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
    EXPECT_FALSE(DecodeJournal(damaged, &back)) << at;
  }
  // Lengths that do not agree, or a tail longer than a journal keeps.
  EXPECT_FALSE(
      DecodeJournal(EncodeJournal({{7, 8}, 1000, 991, "0123456789"}), &back));
  EXPECT_FALSE(DecodeJournal(
      EncodeJournal({{7, 8}, 1000, 871, std::string(129, 'y')}), &back));
  EXPECT_FALSE(DecodeJournal(EncodeJournal({{7, 8}, -1, -1, ""}), &back));
}

}  // namespace
}  // namespace kavmir
