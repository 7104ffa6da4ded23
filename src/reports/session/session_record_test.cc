// SPDX-License-Identifier: MIT

#include "reports/session/session_record.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::CrLf;
using kavmir_test::TempDir;

// Reads records until AtEndOfData, which is checked only between records, so a file cut short
// inside a record still gives that record.
std::vector<SessionRecord> ReadAll(std::string_view bytes,
                                   SessionLayout layout) {
  TempDir dir;
  dir.Write("work.txt", bytes);
  TextFile file;
  EXPECT_TRUE(file.OpenForReading(ShortText(dir.Path("work.txt"))));
  std::vector<SessionRecord> records;
  while (!file.AtEndOfData())
    records.push_back(ReadSessionRecord(file, layout));
  return records;
}

// Two plain records of 12 lines each. In "13.12.2026  09:05:10", the date and two spaces take 12
// characters, so the clock at positions 12 to 16 is "09:05". The second record has empty texts, a
// negative byte count and stamps that cross midnight.
const std::string kTwoSessions = CrLf({
    "4368",  // 0x1110: incoming, BBS, aborted
    "2:5020/1",
    "2:5020/1 2:5020/2",
    "Station",
    "Sysop",
    "Mailer",
    "33600",
    "1001",
    "2048",
    "0",
    "13.12.2026  09:05:10",
    "13.12.2026  09:15:59",
    "139264",  // 0x22000: outgoing, TCP/IP
    "2:5020/3",
    "",
    "",
    "",
    "",
    "",
    "-5",
    "7",
    "1200",
    "13.12.2026  23:50",
    "14.12.2026  00:10",
    "",
});

// The four lines after the address are skipped, so the values checked here are the ones at their
// exact line positions.
TEST(SessionRecordTest, ReadsEveryLineInOrder) {
  std::vector<SessionRecord> records =
      ReadAll(kTwoSessions, SessionLayout::kPlain);
  ASSERT_EQ(records.size(), 2u);
  const SessionRecord& a = records[0];
  EXPECT_TRUE(a.Has(kSessionIncoming) && a.Has(kSessionBbsCall) &&
              a.Has(kSessionAborted));
  EXPECT_FALSE(a.Has(kSessionOutgoing) || a.Has(kSessionTcpIp));
  EXPECT_EQ(a.remote_address.view(), "2:5020/1");
  EXPECT_EQ(a.connect_speed.view(), "33600");
  EXPECT_EQ(a.bytes_sent, 1001);
  EXPECT_EQ(a.bytes_received, 2048);
  EXPECT_EQ(a.cps, 0);
  EXPECT_EQ(a.StartClock(), "09:05");
  EXPECT_EQ(a.EndClock(), "09:15");
  const SessionRecord& b = records[1];
  EXPECT_TRUE(b.Has(kSessionOutgoing) && b.Has(kSessionTcpIp));
  EXPECT_EQ(b.bytes_sent, -5);
  EXPECT_EQ(b.cps, 1200);
  EXPECT_EQ(b.StartClock(), "23:50");
  EXPECT_EQ(b.EndClock(), "00:10");
}

// The extra "3" after the flags goes to line_number, and every later field moves one line down.
// Twelve filler characters put the clock exactly at position 12.
TEST(SessionRecordTest, NumberedRecordsCarryTheLineNumber) {
  std::vector<SessionRecord> records =
      ReadAll(CrLf({"256", "3", "2:1/1", "", "", "", "", "2400", "1", "2", "3",
                    "xxxxxxxxxxxx10:00", "xxxxxxxxxxxx11:30"}),
              SessionLayout::kNumbered);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].line_number, 3);
  EXPECT_EQ(records[0].remote_address.view(), "2:1/1");
  EXPECT_EQ(records[0].cps, 3);
  EXPECT_EQ(records[0].EndClock(), "11:30");
}

// The file ends right after bytes sent (77). The fields after it read 0 or empty, and the partial
// data still makes one record.
TEST(SessionRecordTest, ARecordCutShortReadsZerosAndEmptyTexts) {
  std::vector<SessionRecord> records =
      ReadAll(CrLf({"16", "2:1/1", "", "", "", "", "9600", "77"}),
              SessionLayout::kPlain);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes_sent, 77);
  EXPECT_EQ(records[0].bytes_received, 0);
  EXPECT_EQ(records[0].start_stamp.view(), "");
  EXPECT_EQ(records[0].StartClock(), "");
}

// The two adjacent literals form one 16-character line, so StartClock gets only the 4 characters
// after position 12. The 10-character end stamp is not longer than 12, so its clock is empty.
TEST(SessionRecordTest, ShortStampsGiveShortClocks) {
  std::vector<SessionRecord> records =
      ReadAll(CrLf({"0", "a", "", "", "", "", "", "0", "0", "0",
                    "123456789012"
                    "09:0",
                    "1234567890"}),
              SessionLayout::kPlain);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].StartClock(), "09:0");
  EXPECT_EQ(records[0].EndClock(), "");
}

// The line number "3" lands in remote_address, the real address falls into the first skipped line,
// and the empty line after the skipped ones becomes connect_speed.
TEST(SessionRecordTest, NumberedFileReadAsPlainIsMisreadOneLineEarly) {
  std::vector<SessionRecord> records =
      ReadAll(CrLf({"256", "3", "2:1/1", "", "", "", "", "2400", "1", "2", "3",
                    "s", "e"}),
              SessionLayout::kPlain);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].remote_address.view(), "3");
  EXPECT_EQ(records[0].connect_speed.view(), "");
}

}  // namespace
}  // namespace kavmir
