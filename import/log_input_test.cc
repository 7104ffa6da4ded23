// SPDX-License-Identifier: MIT
//
// Reading logs as lines: line ends, lines across blocks and files, long
// lines cut, gzip files (whole, in several members, padded, cut short),
// files that cannot be read.

#include "log_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log_test_files.h"

namespace kavmir_import {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder of its own, named from this prefix, and removes it after the
// test.
class LogInputTest : public LogFolderTest {
 protected:
  LogInputTest() : LogFolderTest("kavmir-log-input-") {}

  struct Read {
    std::vector<std::string> lines;  // "file:number:bytes"
    std::string error;
    std::int64_t cut = 0;
  };
  // Reads every line of `paths` the default way (read ahead), records each as "file:number:bytes",
  // and keeps the error and the number of cut lines.
  static Read ReadAll(const std::vector<std::string>& paths) {
    LogInput input(paths);
    Read read;
    LogLine line;
    while (input.Next(&line)) {
      // The bytes are copied here because line.bytes stays valid only until the next call of
      // Next().
      read.lines.push_back(std::to_string(line.file) + ":" +
                           std::to_string(line.number) + ":" +
                           std::string(line.bytes));
    }
    read.error = input.error();
    read.cut = input.lines_cut();
    return read;
  }
};

TEST_F(LogInputTest, LinesOfSeveralFiles) {
  const std::string a = Write("a.log", "one\r\ntwo\n\nthree");
  const std::string b = Write("b.log", "four\n");
  const std::string empty = Write("empty.log", "");
  const Read read = ReadAll({a, empty, b});
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.lines, (std::vector<std::string>{"0:1:one", "0:2:two", "0:3:",
                                                  "0:4:three", "2:1:four"}));
}

TEST_F(LogInputTest, LongLinesAcrossBlocksAreKeptOrCut) {
  const std::string exact(LogInput::kMaxLineBytes, 'x');
  const std::string longer(LogInput::kMaxLineBytes * 3 + 5, 'y');
  std::string text;
  // Enough short lines to push the long ones across block boundaries.
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  // `exact` fits, since only longer lines are cut. `longer` appears twice and is cut both times,
  // the second time where the file ends without a newline, so the total is 40000 + 4 lines and a
  // cut count of 2.
  text += exact + "\n" + longer + "\nafter\n" + longer;
  const std::string path = Write("long.log", text);
  const Read read = ReadAll({path});
  ASSERT_EQ(read.lines.size(), 40004u);
  EXPECT_EQ(read.lines[39999], "0:40000:line 39999");
  EXPECT_EQ(read.lines[40000], "0:40001:" + exact);
  EXPECT_EQ(read.lines[40001], "0:40002:" + longer.substr(0, exact.size()));
  EXPECT_EQ(read.lines[40002], "0:40003:after");
  EXPECT_EQ(read.lines[40003], "0:40004:" + longer.substr(0, exact.size()));
  EXPECT_EQ(read.cut, 2);
}

TEST_F(LogInputTest, GzipFilesAreToldByTheirBytes) {
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "entry " + std::to_string(i) + "\n";
  // Named .log, compressed; two members in one file; padding after.
  const std::string whole = Write("rotated.log", Gzip(big));
  // "second" is split across two gzip members, so it comes out whole only if the members read as
  // one stream. The zero bytes after them do not start with 0x1F, so reading takes them as padding
  // and ends there.
  const std::string members =
      Write("two.gz",
            Gzip("first\nsec") + Gzip("ond\nthird\n") + std::string(16, '\0'));
  LogInput input({whole, members});
  LogLine line;
  std::int64_t count = 0;
  std::string last;
  std::vector<std::string> second;
  while (input.Next(&line)) {
    if (line.file == 0) {
      ++count;
      last = line.bytes;
    } else {
      second.emplace_back(line.bytes);
    }
  }
  EXPECT_EQ(input.error(), "");
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(last, "entry 99999");
  EXPECT_EQ(second, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(input.was_gzip(0));
  EXPECT_TRUE(input.was_gzip(1));
}

TEST_F(LogInputTest, UnreadableInputStopsWithTheReason) {
  const std::string good = Write("good.log", "a\nb\n");
  const std::string compressed = Gzip("one\ntwo\nthree\n");
  // Dropping the last 12 bytes removes the 8-byte trailer and cuts into the deflate data, so the
  // file ends with its member still open.
  const std::string cut =
      Write("cut.gz", compressed.substr(0, compressed.size() - 12));
  std::string damaged_bytes = compressed;
  damaged_bytes[12] = static_cast<char>(damaged_bytes[12] ^ 0x55);
  const std::string damaged = Write("damaged.gz", damaged_bytes);
  const std::string missing = (folder_ / "missing.log").string();
  struct Case {
    std::string path;
    std::string says;
  };
  for (const Case& c : {Case{missing, "missing.log"}, Case{cut, "cut.gz"},
                        Case{damaged, "damaged.gz"},
                        Case{folder_.string(), folder_.filename().string()}}) {
    const Read read = ReadAll({good, c.path});
    EXPECT_NE(read.error.find(c.says), std::string::npos)
        << c.path << ": " << read.error;
    // The good file's lines come before the failure and are kept. The failing file may hand out a
    // few lines of its own, so only a lower bound is checked.
    ASSERT_GE(read.lines.size(), 2u) << c.path;
    EXPECT_EQ(read.lines[1], "0:2:b");
  }
}

}  // namespace
}  // namespace kavmir_import
