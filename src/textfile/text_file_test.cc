// SPDX-License-Identifier: MIT

#include "textfile/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "fake_platform.h"
#include "test_support.h"
#include "textfile/record_reader.h"

namespace kavmir {
namespace {

using kavmir_test::FakePlatform;
using kavmir_test::Op;
using kavmir_test::OpName;
using kavmir_test::TempDir;

// One value on a line of its own, read as a record of one field.
std::int32_t ReadIntegerField(TextFile& file) {
  std::int32_t value = 0;
  (void)ReadRecord(file, [&](auto& fields) { return fields.Integer(&value); });
  return value;
}
ShortText ReadTextField(TextFile& file) {
  ShortText value;
  (void)ReadRecord(file, [&](auto& fields) { return fields.Text(&value); });
  return value;
}
ShortText ReadLineText(TextFile& file) {
  ShortText value;
  file.ReadLineText(&value);
  return value;
}

class TextFileTest : public ::testing::Test {
 protected:
  ShortText PathOf(std::string_view name) { return ShortText(dir_.Path(name)); }

  // Opens `bytes` as a work file.
  void OpenWork(std::string_view bytes) {
    dir_.Write("work.txt", bytes);
    ASSERT_TRUE(file_.OpenForReading(PathOf("work.txt")));
    ASSERT_EQ(TakePendingError(), 0);
  }

  TempDir dir_;
  TextFile file_;
};

TEST_F(TextFileTest, ReadsValuesLineByLine) {
  OpenWork("12\r\nhello world\r\n-3\r\n\r\n  \r\n");
  EXPECT_FALSE(file_.AtEndOfData());
  EXPECT_EQ(ReadIntegerField(file_), 12);
  EXPECT_EQ(ReadTextField(file_).view(), "hello world");
  EXPECT_EQ(ReadIntegerField(file_), -3);
  EXPECT_TRUE(file_.AtEndOfData());  // blanks after the last record
  EXPECT_EQ(TakePendingError(), 0);
}

TEST_F(TextFileTest, EndOfDataByteHidesTheRest) {
  OpenWork(
      "5\r\n\x1A"
      "6\r\n");
  EXPECT_EQ(ReadIntegerField(file_), 5);
  EXPECT_TRUE(file_.AtEndOfData());
  EXPECT_EQ(file_.ReadInteger(), 0);
  EXPECT_EQ(ReadLineText(file_).view(), "");
}

TEST_F(TextFileTest, EndOfDataInsideALine) {
  OpenWork(
      "abc\x1A"
      "def\r\n");
  EXPECT_EQ(ReadTextField(file_).view(), "abc");
  EXPECT_TRUE(file_.AtEndOfData());
}

TEST_F(TextFileTest, ReadsPastTheEndAsZeroAndEmpty) {
  OpenWork("5\r\n");
  EXPECT_EQ(ReadIntegerField(file_), 5);
  EXPECT_EQ(ReadIntegerField(file_), 0);
  EXPECT_EQ(ReadTextField(file_).view(), "");
  EXPECT_EQ(TakePendingError(), 0);  // the end of data is no error
  EXPECT_TRUE(file_.AtEndOfData());
}

TEST_F(TextFileTest, LongLineGivesItsFirst255Bytes) {
  std::string line(300, 'a');
  line[254] = 'b';
  line[255] = 'c';
  OpenWork(line + "\r\n7\r\n");
  ShortText text = ReadTextField(file_);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text[254], 'b');
  EXPECT_EQ(ReadIntegerField(file_), 7);
}

TEST_F(TextFileTest, LineFeedAloneIsAnOrdinaryByte) {
  OpenWork("abc\ndef\r\n7\r\n");
  EXPECT_EQ(ReadTextField(file_).view(), "abc\ndef");
  EXPECT_EQ(ReadIntegerField(file_), 7);
}

TEST_F(TextFileTest, MalformedIntegersRecord106AndReadingGoesOn) {
  OpenWork("12x\r\n" + std::string(40, '9') + "\r\n4 2\r\n9\r\n");
  EXPECT_EQ(ReadIntegerField(file_), 0);
  EXPECT_EQ(TakePendingError(), kMalformedInteger);
  EXPECT_EQ(ReadIntegerField(file_), 0);  // 32-byte token, out of range
  EXPECT_EQ(TakePendingError(), kMalformedInteger);
  EXPECT_EQ(ReadIntegerField(file_), 4);  // the token ends at the blank
  EXPECT_EQ(TakePendingError(), 0);
  EXPECT_EQ(ReadIntegerField(file_), 9);
  // An open clears what reading left behind.
  ReadIntegerField(file_);
  EXPECT_TRUE(file_.Close());
  dir_.Write("bad.txt", "zz\r\n");
  ASSERT_TRUE(file_.OpenForReading(PathOf("bad.txt")));
  file_.ReadInteger();
  ASSERT_EQ(TakePendingError(), kMalformedInteger);
  file_.ReadInteger();
  EXPECT_TRUE(file_.OpenForReading(PathOf("work.txt")));
  EXPECT_EQ(TakePendingError(), 0);
}

TEST_F(TextFileTest, ReadsAcrossBufferBoundaries) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += std::to_string(i) + "\r\n";
  OpenWork(bytes);
  int count = 0;
  while (!file_.AtEndOfData()) {
    ASSERT_EQ(ReadIntegerField(file_), count);
    ++count;
  }
  EXPECT_EQ(count, 5000);
}

TEST_F(TextFileTest, MissingAndUnusablePathsFailToOpen) {
  dir_.Write("a", "present");
  std::string with_nul = dir_.Path("a");
  with_nul.push_back('\0');
  with_nul += "b";
  const ShortText paths[] = {PathOf("missing.txt"), ShortText(""),
                             ShortText(with_nul)};
  for (const ShortText& path : paths) {
    EXPECT_FALSE(file_.OpenForReading(path));
    EXPECT_NE(TakePendingError(), 0);
    EXPECT_FALSE(file_.OpenForAppend(path));
    EXPECT_NE(TakePendingError(), 0);
    EXPECT_FALSE(file_.is_open());
  }
  EXPECT_FALSE(dir_.Exists("missing.txt"));  // appending never creates
}

// A report must be a regular file: a folder, and "NUL" (on Windows the null
// device; elsewhere a file that does not exist), are refused.
TEST_F(TextFileTest, FoldersAndDevicesAreNoReports) {
  const std::string folder = dir_.Path("folder");
  std::filesystem::create_directory(folder);
  for (const std::string& path : {folder, std::string("NUL")}) {
    EXPECT_FALSE(file_.OpenForAppend(ShortText(path))) << path;
    EXPECT_NE(TakePendingError(), 0) << path;
    EXPECT_FALSE(file_.is_open()) << path;
  }
}

struct CutCase {
  const char* name;
  std::string before;
  std::string after;  // once "XY" has been appended
};

TEST_F(TextFileTest, AppendCutsAtEndOfDataByteInTheLast128Bytes) {
  const std::string old_200(200, 'o');
  const CutCase cases[] = {
      {"within",
       "abc\x1A"
       "def",
       "abcXY"},
      {"first of two",
       "ab\x1A"
       "c\x1A"
       "d",
       "abXY"},
      {"last byte", old_200 + "\x1A", old_200 + "XY"},
      {"exactly 128 back", "\x1A" + std::string(127, 'p'), "XY"},
      {"129 back", "\x1A" + std::string(128, 'p'),
       "\x1A" + std::string(128, 'p') + "XY"},
      {"beyond", "\x1A" + old_200, "\x1A" + old_200 + "XY"},
      {"none", "plain", "plainXY"},
      {"empty", "", "XY"},
  };
  for (const CutCase& c : cases) {
    dir_.Write("report.txt", c.before);
    ASSERT_TRUE(file_.OpenForAppend(PathOf("report.txt"))) << c.name;
    file_.WriteText("XY");
    EXPECT_TRUE(file_.Close());
    EXPECT_EQ(dir_.Read("report.txt").value(), c.after) << c.name;
  }
}

TEST_F(TextFileTest, AppendWithoutWritingLeavesTheFileAsItWas) {
  const std::string before =
      "abc\x1A"
      "def";
  dir_.Write("report.txt", before);
  ASSERT_TRUE(file_.OpenForAppend(PathOf("report.txt")));
  EXPECT_TRUE(file_.Close());
  EXPECT_EQ(dir_.Read("report.txt").value(), before);
}

TEST_F(TextFileTest, WritesLargeOutputWithLineEnds) {
  dir_.Write("report.txt", "old");
  ASSERT_TRUE(file_.OpenForAppend(PathOf("report.txt")));
  std::string expected = "old";
  for (int i = 0; i < 3000; ++i) {
    file_.WriteText("line " + std::to_string(i));
    file_.WriteLineEnd();
    expected += "line " + std::to_string(i) + "\r\n";
  }
  EXPECT_TRUE(file_.Close());
  EXPECT_EQ(dir_.Read("report.txt").value(), expected);
}

// Creating makes a file that does not exist; one that exists is never
// emptied: the create fails, not as "not found", and the file stays.
TEST_F(TextFileTest, CreateMakesOnlyAFileThatDoesNotExist) {
  ASSERT_TRUE(file_.CreateForWriting(PathOf("new.txt")));
  file_.WriteText("new");
  EXPECT_TRUE(file_.Close());
  EXPECT_EQ(dir_.Read("new.txt").value(), "new");

  dir_.Write("old.txt", "old contents");
  EXPECT_FALSE(file_.CreateForWriting(PathOf("old.txt")));
  EXPECT_NE(TakePendingError(), 0);
  EXPECT_NE(file_.open_status(), platform::IoStatus::kNotFound);
  EXPECT_EQ(dir_.Read("old.txt").value(), "old contents");

  EXPECT_FALSE(file_.OpenForAppend(PathOf("missing.txt")));
  EXPECT_EQ(file_.open_status(), platform::IoStatus::kNotFound);
}

TEST_F(TextFileTest, SecondWriterAndReaderOfAWrittenFileAreRefused) {
  dir_.Write("report.txt", "r");
  ASSERT_TRUE(file_.OpenForAppend(PathOf("report.txt")));
  TextFile other;
  EXPECT_FALSE(other.OpenForAppend(PathOf("report.txt")));
  EXPECT_NE(TakePendingError(), 0);
  EXPECT_FALSE(other.OpenForReading(PathOf("report.txt")));
  EXPECT_NE(TakePendingError(), 0);
  EXPECT_FALSE(other.CreateForWriting(PathOf("report.txt")));
  EXPECT_NE(TakePendingError(), 0);
  EXPECT_TRUE(file_.Close());
  EXPECT_EQ(dir_.Read("report.txt").value(), "r");  // create emptied nothing
  EXPECT_TRUE(other.OpenForAppend(PathOf("report.txt")));
}

TEST_F(TextFileTest, ReadersShareAFileButKeepWritersOut) {
  dir_.Write("work.txt", "1\r\n");
  ASSERT_TRUE(file_.OpenForReading(PathOf("work.txt")));
  TextFile second_reader;
  EXPECT_TRUE(second_reader.OpenForReading(PathOf("work.txt")));
  TextFile writer;
  EXPECT_FALSE(writer.OpenForAppend(PathOf("work.txt")));
  EXPECT_NE(TakePendingError(), 0);
}

// A read that fails in the system ends the data, at the first block or at a
// later one, and leaves its code pending.
TEST_F(TextFileTest, FailedReadEndsTheDataAndIsRecorded) {
  const std::string line = std::string(100, 'x') + "\r\n";
  std::string two_blocks;
  while (two_blocks.size() < TextFile::kBlockSize + 4000) two_blocks += line;
  for (int failing_read : {1, 2}) {
    FakePlatform platform;
    platform.FailNth(Op::kRead, failing_read);
    OpenWork(two_blocks);
    int lines = 0;
    while (!file_.AtEndOfData()) {
      ReadTextField(file_);
      ++lines;
    }
    EXPECT_NE(TakePendingError(), 0) << failing_read;
    // Whole lines of the first block, and the part line at its end.
    const int first_block_lines =
        static_cast<int>(TextFile::kFirstBlockSize / 102 + 1);
    EXPECT_EQ(lines, failing_read == 1 ? 0 : first_block_lines) << failing_read;
    EXPECT_TRUE(file_.Close());
  }
}

// Appending starts by looking for a 0x1A in the last 128 bytes. When the
// size, the move to the tail or the read of it fails, the open fails with
// the system's code, the file is closed again and left as it was.
TEST_F(TextFileTest, FailedLookAtTheTailFailsTheAppend) {
  const std::string before = "old text\x1A";
  for (Op op : {Op::kFileSize, Op::kSeek, Op::kRead}) {
    dir_.Write("report.txt", before);
    FakePlatform platform;
    platform.FailNth(op, 1);
    EXPECT_FALSE(file_.OpenForAppend(PathOf("report.txt"))) << OpName(op);
    EXPECT_NE(TakePendingError(), 0) << OpName(op);
    EXPECT_FALSE(file_.is_open()) << OpName(op);
    EXPECT_EQ(platform.open_files(), 0) << OpName(op);
    file_.WriteText("lost");
    EXPECT_TRUE(file_.Close());
    EXPECT_EQ(dir_.Read("report.txt").value(), before) << OpName(op);
  }
}

TEST(PendingErrorTest, IsHeldPerThread) {
  TempDir dir;
  TextFile file;
  EXPECT_FALSE(file.OpenForReading(ShortText(dir.Path("missing"))));
  std::int32_t other_thread = -1;
  std::thread([&] { other_thread = TakePendingError(); }).join();
  EXPECT_EQ(other_thread, 0);
  EXPECT_NE(TakePendingError(), 0);
  EXPECT_EQ(TakePendingError(), 0);  // taking clears it
}

// --- FieldCursor ---------------------------------------------------------

// The cursor takes a field only when its CR and the byte behind the CR lie
// in the block: a CR in the block's last byte leaves the LF (or not) to the
// next block, whatever the buffer holds behind the block from before.
TEST(FieldCursorTest, ACrInTheBlocksLastByteIsLeftToTheGeneralWay) {
  // Behind the block the buffer still holds an LF of an earlier block.
  const char bytes[64] = "12\r\nab\r\n";
  struct Case {
    std::size_t size;  // bytes in the block
    bool taken;
  } cases[] = {
      {3, false},  // "12\r": the CR is the last byte
      {4, true},   // "12\r\n"
      {7, true},   // and more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::uint64_t cr_bits[1] = {(1u << 2) | (1u << 6)};
    {
      FieldCursor cursor(bytes, 0, c.size, cr_bits);
      std::int32_t value = 0;
      EXPECT_EQ(cursor.Integer(&value), c.taken);
      if (c.taken) {
        EXPECT_EQ(value, 12);
        EXPECT_EQ(cursor.position(), 4u);
      }
    }
    {
      FieldCursor cursor(bytes, 0, c.size, cr_bits);
      ShortText text;
      EXPECT_EQ(cursor.Text(&text), c.taken);
      if (c.taken) {
        EXPECT_EQ(text.view(), "12");
      }
    }
    {
      FieldCursor cursor(bytes, 0, c.size, cr_bits);
      EXPECT_EQ(cursor.Skip(), c.taken);
    }
  }
}

}  // namespace
}  // namespace kavmir
