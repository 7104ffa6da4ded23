// SPDX-License-Identifier: MIT
//
// The read-ahead beside the plain reading it replaces: ReadAhead against
// the same source read in line (blocks, ends, errors, exceptions, a
// reader stopped early, the ring's bound), and LogInput reading ahead
// against LogInput reading in line on the same files (gzip and plain,
// lines across blocks and members, damaged, cut and empty files).

#include "read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log_input.h"
#include "log_test_files.h"

namespace kavmir_import {
namespace {

namespace fs = std::filesystem;

// A source that hands out the blocks of a script, then its end: 0, an
// error (-1) or an exception. Block k is filled with the byte 'a' + k % 26
// and reports 1000 * (k + 1) raw bytes. It counts its reads, and the reads
// asked of it after it said its last word (which must not happen).
class ScriptedSource : public BlockSource {
 public:
  enum class Ending { kEnd, kError, kThrow, kNever };

  ScriptedSource(std::vector<std::size_t> sizes, Ending ending,
                 std::atomic<int>* reads, std::atomic<int>* reads_after_end)
      : sizes_(std::move(sizes)),
        ending_(ending),
        reads_(reads),
        reads_after_end_(reads_after_end) {}

  long Read(char* out, std::size_t size, std::string* error) override {
    ++*reads_;
    if (ended_) ++*reads_after_end_;
    if (ending_ == Ending::kNever || next_ < sizes_.size()) {
      const std::size_t n =
          std::min(size, next_ < sizes_.size() ? sizes_[next_] : size);
      std::fill(out, out + n, static_cast<char>('a' + next_ % 26));
      ++next_;
      raw_ = 1000 * next_;
      return static_cast<long>(n);
    }
    ended_ = true;
    switch (ending_) {
      case Ending::kError:
        *error = "damaged at block " + std::to_string(next_);
        return -1;
      case Ending::kThrow:
        throw std::runtime_error("thrown at block " + std::to_string(next_));
      default:
        return 0;
    }
  }
  std::uint64_t raw_read() const override { return raw_; }

 private:
  std::vector<std::size_t> sizes_;
  Ending ending_;
  std::atomic<int>* reads_;
  std::atomic<int>* reads_after_end_;
  std::size_t next_ = 0;
  std::uint64_t raw_ = 0;
  bool ended_ = false;
};

// What a reader of blocks saw: each block as "size:first byte:raw count",
// then the last word; `ask_again`: asked once more after its last word,
// the reader must say the same.
std::vector<std::string> Taken(
    const std::function<long(const char**, std::string*)>& next,
    const std::function<std::uint64_t()>& raw, bool ask_again) {
  std::vector<std::string> seen;
  while (true) {
    const char* data = nullptr;
    std::string error;
    long n = 0;
    try {
      n = next(&data, &error);
    } catch (const std::runtime_error& e) {
      seen.push_back(std::string("thrown:") + e.what());
      if (ask_again) {
        try {
          next(&data, &error);
          seen.push_back("changed");
        } catch (const std::runtime_error& again) {
          if (std::string(again.what()) != e.what()) seen.push_back("changed");
        }
      }
      return seen;
    }
    if (n <= 0) {
      seen.push_back("last:" + std::to_string(n) + ":" + error + ":" +
                     std::to_string(raw()));
      if (!ask_again) return seen;
      std::string again_error;
      try {
        const long again = next(&data, &again_error);
        if (again != n || again_error != error) seen.push_back("changed");
      } catch (const std::runtime_error&) {
        seen.push_back("changed");
      }
      return seen;
    }
    // Every byte of the block, not just the first, is the block's own.
    const std::string bytes(data, static_cast<std::size_t>(n));
    const bool uniform = bytes.find_first_not_of(bytes[0]) == std::string::npos;
    seen.push_back(std::to_string(n) + ":" + bytes[0] + ":" +
                   std::to_string(raw()) + (uniform ? "" : ":mixed"));
  }
}

TEST(ReadAheadTest, HandsOnWhatTheSourceSaysInOrder) {
  constexpr std::size_t kBlock = 4096;
  using Ending = ScriptedSource::Ending;
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    Ending ending;
    std::vector<std::string> by_hand;  // what must be seen, where short
  };
  std::vector<std::size_t> many;  // ten times round the ring
  for (std::size_t k = 0; k < ReadAhead::kSlots * 10; ++k) {
    many.push_back(k % 3 == 0 ? kBlock : 1 + k * 37 % kBlock);
  }
  for (const Case& c :
       {Case{"empty", {}, Ending::kEnd, {"last:0::0"}},
        Case{"one block",
             {kBlock},
             Ending::kEnd,
             {"4096:a:1000", "last:0::1000"}},
        Case{"one byte", {1}, Ending::kEnd, {"1:a:1000", "last:0::1000"}},
        Case{"many", many, Ending::kEnd, {}},
        Case{"error at once",
             {},
             Ending::kError,
             {"last:-1:damaged at block 0:0"}},
        Case{"error after many", many, Ending::kError, {}},
        Case{"thrown after two",
             {10, 20},
             Ending::kThrow,
             {"10:a:1000", "20:b:2000", "thrown:thrown at block 2"}}}) {
    std::atomic<int> reads{0}, after_end{0}, plain_reads{0}, plain_after{0};
    ScriptedSource plain(c.sizes, c.ending, &plain_reads, &plain_after);
    std::vector<char> block(kBlock);
    const std::vector<std::string> expected = Taken(
        [&](const char** data, std::string* error) {
          *data = block.data();
          return plain.Read(block.data(), block.size(), error);
        },
        [&] { return plain.raw_read(); }, false);
    if (!c.by_hand.empty()) {
      EXPECT_EQ(expected, c.by_hand) << c.name;
    }

    std::unique_ptr<BlockSource> source =
        std::make_unique<ScriptedSource>(c.sizes, c.ending, &reads, &after_end);
    std::unique_ptr<ReadAhead> ahead = ReadAhead::Start(&source, kBlock);
    ASSERT_NE(ahead, nullptr) << c.name;
    EXPECT_EQ(source, nullptr) << c.name;
    const std::vector<std::string> seen =
        Taken([&](const char** data,
                  std::string* error) { return ahead->Next(data, error); },
              [&] { return ahead->raw_read(); }, true);
    EXPECT_EQ(seen, expected) << c.name;
    ahead.reset();  // joins the worker
    EXPECT_EQ(reads, static_cast<int>(c.sizes.size()) + 1) << c.name;
    EXPECT_EQ(after_end, 0) << c.name;
  }
}

// The worker fills the free blocks of the ring and no more: the block the
// caller holds keeps its bytes, and a reader dropped early stops its
// worker although the source never ends.
TEST(ReadAheadTest, TheRingIsBoundedAndAStoppedReaderJoins) {
  constexpr std::size_t kBlock = 1024;
  std::atomic<int> reads{0}, after_end{0};
  std::unique_ptr<BlockSource> source = std::make_unique<ScriptedSource>(
      std::vector<std::size_t>{}, ScriptedSource::Ending::kNever, &reads,
      &after_end);
  std::unique_ptr<ReadAhead> ahead = ReadAhead::Start(&source, kBlock);
  ASSERT_NE(ahead, nullptr);
  const char* held = nullptr;
  std::string error;
  ASSERT_EQ(ahead->Next(&held, &error), static_cast<long>(kBlock));
  // Wait until the worker has filled the ring, then give it time to go
  // further if it would.
  for (int wait = 0; wait < 2000 && reads < static_cast<int>(ReadAhead::kSlots);
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(reads, static_cast<int>(ReadAhead::kSlots));
  EXPECT_EQ(std::string(held, kBlock), std::string(kBlock, 'a'));
  const char* next = nullptr;
  ASSERT_EQ(ahead->Next(&next, &error), static_cast<long>(kBlock));
  EXPECT_EQ(next[0], 'b');
  ahead.reset();  // returns only once the worker has ended
  const int at_stop = reads;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(reads, at_stop);
  EXPECT_LE(at_stop, static_cast<int>(ReadAhead::kSlots) + 1);
}

class LogInputTwinsTest : public LogFolderTest {
 protected:
  LogInputTwinsTest() : LogFolderTest("kavmir-read-ahead-") {}

  // Everything a reader of `paths` sees, line by line, with the count of
  // bytes read after every thousandth line and at the end.
  static std::vector<std::string> ReadAll(const std::vector<std::string>& paths,
                                          LogInput::Reading reading) {
    LogInput input(paths, reading);
    std::vector<std::string> seen;
    LogLine line;
    while (input.Next(&line)) {
      seen.push_back(std::to_string(line.file) + ":" +
                     std::to_string(line.number) + ":" +
                     std::string(line.bytes));
      if (line.number % 1000 == 0) {
        seen.push_back("read " + std::to_string(input.bytes_read()));
      }
    }
    seen.push_back("error " + input.error());
    seen.push_back("cut " + std::to_string(input.lines_cut()));
    seen.push_back("read " + std::to_string(input.bytes_read()));
    for (std::size_t file = 0; file < paths.size(); ++file) {
      seen.push_back("gzip " + std::to_string(input.was_gzip(file)));
    }
    return seen;
  }
};

TEST_F(LogInputTwinsTest, ReadingAheadSeesWhatReadingInLineSees) {
  // Lines of every length up to past the limit, CR LF now and then, so
  // that lines and CRs fall across the 256 KiB blocks at many places.
  std::string text;
  std::uint32_t random = 12345;
  for (int i = 0; text.size() < 3'000'000; ++i) {
    random = random * 1103515245u + 12345u;
    const std::size_t length = (random >> 8) % 300 == 0
                                   ? LogInput::kMaxLineBytes + random % 5000
                                   : (random >> 12) % 200;
    text += std::string(length, static_cast<char>('a' + i % 26));
    text += (random & 16) != 0 ? "\r\n" : "\n";
  }
  const std::string compressed = Gzip(text);
  std::string damaged_bytes = compressed;
  for (std::size_t k = 0; k < 8; ++k) {
    damaged_bytes[compressed.size() / 2 + k] = static_cast<char>(0xFF);
  }
  const std::string plain = Write("plain.log", text + "no end");
  const std::string gzip = Write("log.gz", compressed);
  const std::string members = Write(
      "members.gz", Gzip(text.substr(0, 700'001)) + Gzip(text.substr(700'001)) +
                        std::string(16, '\0'));
  const std::string cut =
      Write("cut.gz", compressed.substr(0, compressed.size() * 2 / 3));
  const std::string damaged = Write("damaged.gz", damaged_bytes);
  const std::string empty_gzip = Write("empty.gz", Gzip(""));
  const std::string empty = Write("empty.log", "");
  const std::string missing = (folder_ / "missing.log").string();
  for (const std::vector<std::string>& paths :
       std::vector<std::vector<std::string>>{{plain},
                                             {gzip},
                                             {members},
                                             {cut},
                                             {damaged},
                                             {empty_gzip},
                                             {empty},
                                             {gzip, plain, empty_gzip, gzip},
                                             {plain, missing, gzip},
                                             {gzip, cut, plain}}) {
    std::string names;
    for (const std::string& path : paths) {
      names += fs::path(path).filename().string() + " ";
    }
    const std::vector<std::string> in_line =
        ReadAll(paths, LogInput::Reading::kInline);
    const std::vector<std::string> ahead =
        ReadAll(paths, LogInput::Reading::kAhead);
    ASSERT_EQ(ahead.size(), in_line.size()) << names;
    for (std::size_t k = 0; k < ahead.size(); ++k) {
      ASSERT_EQ(ahead[k], in_line[k]) << names << "entry " << k;
    }
  }
}

// A reader dropped in the middle of a gzip file stops its worker (the
// test would hang, or the sanitizer speak, if it did not).
TEST_F(LogInputTwinsTest, AReaderDroppedEarlyStopsItsWorker) {
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string gzip = Write("log.gz", Gzip(text));
  for (int lines : {0, 1, 5000, 100'000}) {
    LogInput input({gzip, gzip});
    LogLine line;
    for (int k = 0; k < lines; ++k) ASSERT_TRUE(input.Next(&line));
  }
}

}  // namespace
}  // namespace kavmir_import
