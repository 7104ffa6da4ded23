// SPDX-License-Identifier: MIT

#include "reports/links/link_record.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::CrLf;
using kavmir_test::TempDir;

// Records are read only while AtEndOfData is false, the check between records that the reader
// relies on.
std::vector<LinkRecord> ReadAll(std::string_view bytes) {
  TempDir dir;
  dir.Write("work.txt", bytes);
  TextFile file;
  EXPECT_TRUE(file.OpenForReading(ShortText(dir.Path("work.txt"))));
  std::vector<LinkRecord> records;
  while (!file.AtEndOfData()) records.push_back(ReadLinkRecord(file));
  return records;
}

TEST(LinkRecordTest, ReadsAllThirteenLinesInOrder) {
  // Every line holds a different value, so a shifted line shows.
  std::vector<LinkRecord> records = ReadAll(CrLf({
      "1",
      "2:5020/1",
      "2:5020/1 2:5020/2",
      "Station",
      "Sysop",
      "Mailer",
      "line 7",
      "8008",
      "9009",
      "10",
      "11:11",
      "line 12",
      "13",
      // The second record, with texts that look like numbers.
      "-1",
      "2:5020/3",
      "",
      "42",
      "",
      "7",
      "",
      "-8",
      "9",
      "0",
      "01:02:03",
      "99",
      "1000",
      "",
      "  ",
  }));
  ASSERT_EQ(records.size(), 2u);
  const LinkRecord& a = records[0];
  EXPECT_EQ(a.address.view(), "2:5020/1");
  EXPECT_EQ(a.akas.view(), "2:5020/1 2:5020/2");
  EXPECT_EQ(a.station.view(), "Station");
  EXPECT_EQ(a.sysop.view(), "Sysop");
  EXPECT_EQ(a.mailer.view(), "Mailer");
  EXPECT_EQ(a.bytes_sent, 8008);
  EXPECT_EQ(a.bytes_received, 9009);
  EXPECT_EQ(a.time_on_line.view(), "11:11");
  EXPECT_EQ(a.sessions, 13);
  const LinkRecord& b = records[1];
  EXPECT_EQ(b.address.view(), "2:5020/3");
  EXPECT_EQ(b.station.view(), "42");
  EXPECT_EQ(b.mailer.view(), "7");
  EXPECT_EQ(b.bytes_sent, -8);
  EXPECT_EQ(b.bytes_received, 9);
  EXPECT_EQ(b.time_on_line.view(), "01:02:03");
  EXPECT_EQ(b.sessions, 1000);
}

TEST(LinkRecordTest, ARecordCutShortReadsZerosAndEmptyTexts) {
  std::vector<LinkRecord> records = ReadAll(
      CrLf({"1", "2:5020/1", "", "Station", "Sysop", "Mailer", "", "77"}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mailer.view(), "Mailer");
  EXPECT_EQ(records[0].bytes_sent, 77);
  EXPECT_EQ(records[0].bytes_received, 0);
  EXPECT_EQ(records[0].time_on_line.view(), "");
  EXPECT_EQ(records[0].sessions, 0);
}

}  // namespace
}  // namespace kavmir
