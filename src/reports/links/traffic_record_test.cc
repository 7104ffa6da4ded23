// SPDX-License-Identifier: MIT

#include "reports/links/traffic_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::CrLf;
using kavmir_test::TempDir;

// Both vectors gain one entry per record read, so pending[i] is the error taken after records[i].
struct ReadResult {
  std::vector<TrafficRecord> records;
  std::vector<std::int32_t> pending;  // TakePendingError after each record
};

ReadResult ReadAll(std::string_view bytes) {
  TempDir dir;
  dir.Write("work.txt", bytes);
  TextFile file;
  EXPECT_TRUE(file.OpenForReading(ShortText(dir.Path("work.txt"))));
  ReadResult result;
  // The end is checked only between records, as the reader expects.
  while (!file.AtEndOfData()) {
    result.records.push_back(ReadTrafficRecord(file));
    result.pending.push_back(TakePendingError());
  }
  return result;
}

TEST(TrafficRecordTest, ReadsEveryLineIntoItsField) {
  ReadResult result = ReadAll(CrLf({
      "2:5020/1 whole line",
      "2",
      "3",
      "4",
      "5",
      "6",
      "7",
      "8",
      "9",  // received, sent
      "10",
      "11",
      "12",
      "13",
      "14",
      "15",
      "16",
      "17",  // items
      "3:3/3",
      "-1",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",
      "2147483647",
  }));
  ASSERT_EQ(result.records.size(), 2u);
  const TrafficRecord& a = result.records[0];
  EXPECT_EQ(a.address.view(), "2:5020/1 whole line");
  EXPECT_EQ(a.received, (PerMailKind{{2, 4, 6, 8}}));
  EXPECT_EQ(a.sent, (PerMailKind{{3, 5, 7, 9}}));
  EXPECT_EQ(a.items_first, (PerMailKind{{10, 11, 12, 13}}));
  EXPECT_EQ(a.items_second, (PerMailKind{{14, 15, 16, 17}}));
  const TrafficRecord& b = result.records[1];
  EXPECT_EQ(b.address.view(), "3:3/3");
  EXPECT_EQ(b.received[MailKind::kNetmail], -1);
  // The -1 and 2147483647 values check that a sign and the largest int32 read through unchanged.
  EXPECT_EQ(b.items_second[MailKind::kTics], 2147483647);
  EXPECT_EQ(result.pending, (std::vector<std::int32_t>{0, 0}));
}

TEST(TrafficRecordTest, MalformedIntegerIsLeftPendingAndReadingGoesOn) {
  ReadResult result = ReadAll(CrLf({
      "1:1/1", "1",  "2",  "3",  "4x", "5",     "6", "7", "8", "9", "10", "11",
      "12",    "13", "14", "15", "16", "2:2/2", "1", "1", "1", "1", "1",  "1",
      "1",     "1",  "1",  "1",  "1",  "1",     "1", "1", "1", "1",
  }));
  ASSERT_EQ(result.records.size(), 2u);
  // The values on either side of "4x" still land, and the second address reads as "2:2/2", so a
  // bad value neither stops the record nor shifts the later lines.
  EXPECT_EQ(result.records[0].received[MailKind::kEchomail], 3);
  EXPECT_EQ(result.records[0].sent[MailKind::kEchomail],
            0);  // the malformed "4x"
  EXPECT_EQ(result.records[0].received[MailKind::kFiles], 5);
  EXPECT_EQ(result.records[1].address.view(), "2:2/2");
  // Only the first record leaves kMalformedInteger pending; the second record's read leaves 0.
  EXPECT_EQ(result.pending, (std::vector<std::int32_t>{kMalformedInteger, 0}));
}

TEST(TrafficRecordTest, ARecordCutShortReadsZerosAndThenAnEmptyAddress) {
  TempDir dir;
  // Only three lines: the address and the netmail received and sent pair.
  dir.Write("work.txt", CrLf({"1:1/1", "5", "6"}));
  TextFile file;
  ASSERT_TRUE(file.OpenForReading(ShortText(dir.Path("work.txt"))));
  TrafficRecord cut = ReadTrafficRecord(file);
  EXPECT_EQ(cut.received[MailKind::kNetmail], 5);
  EXPECT_EQ(cut.sent[MailKind::kNetmail], 6);
  // Fields past the end of the data read as 0.
  EXPECT_EQ(cut.received[MailKind::kEchomail], 0);
  // Past the end a whole record reads empty, without an error.
  TrafficRecord past = ReadTrafficRecord(file);
  EXPECT_TRUE(past.address.empty());
  EXPECT_EQ(past.sent, (PerMailKind{}));
  // Neither the cut record nor the read past the end leaves an error pending.
  EXPECT_EQ(TakePendingError(), 0);
}

}  // namespace
}  // namespace kavmir
