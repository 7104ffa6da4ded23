// SPDX-License-Identifier: MIT
//
// Log files read one after another as lines of bytes: plain files, gzip
// files (told by their first two bytes, whatever their name; several gzip
// members one after another are one stream, as gzip writes them), and "-"
// for standard input (plain or gzip). One pass, front to back; memory holds
// a block of input, a block of output and the line being put together, so
// a log of any size reads in a few hundred kilobytes.
//
// A line ends at LF; a CR before it is dropped. The end of a file ends its
// last line. A line longer than kMaxLineBytes is cut there and the rest of
// it skipped (and counted). Nothing is decoded: bytes are bytes.
//
// A named file is read ahead on a thread of its own (ReadAhead: a ring of
// three blocks), so a gzip file inflates while the lines before are
// worked on; standard input is read in line, as its writer may never end
// it. kInline reads every file on the caller's thread: the plain way the
// tests hold the other against.

#ifndef KAVMIR_IMPORT_LOG_INPUT_H_
#define KAVMIR_IMPORT_LOG_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_import {

struct LogLine {
  std::string_view bytes;   // valid until the next call of Next()
  std::size_t file = 0;     // index of the file in the list given
  std::int64_t number = 0;  // 1 for a file's first line
};

class ReadAhead;

class LogInput {
 public:
  static constexpr std::size_t kMaxLineBytes = 8192;

  enum class Reading { kAhead, kInline };

  // `paths` in the order they are read; "-" is standard input.
  explicit LogInput(std::vector<std::string> paths,
                    Reading reading = Reading::kAhead);
  ~LogInput();
  LogInput(const LogInput&) = delete;
  LogInput& operator=(const LogInput&) = delete;

  // The next line. False at the end of the last file, and when a file
  // cannot be opened or read: error() then says which and why, and
  // nothing after that point is read.
  [[nodiscard]] bool Next(LogLine* line);

  // Empty unless Next() stopped on an error.
  const std::string& error() const { return error_; }
  // Lines cut at kMaxLineBytes.
  std::int64_t lines_cut() const { return lines_cut_; }
  // Bytes of input read so far (compressed bytes for a gzip file).
  std::uint64_t bytes_read() const;
  // Whether the file of index `file` was gzip-compressed (known once its
  // first line was read).
  bool was_gzip(std::size_t file) const;

  const std::vector<std::string>& paths() const { return paths_; }

 private:
  class Source;

  // Opens the next file; false at the end of the list or on an error.
  bool OpenNext();
  // Fills the block with the next bytes of the current file; false at its
  // end or on an error.
  bool Refill();
  // Hands out a line of the current file.
  bool Hand(std::string_view bytes, LogLine* line);

  std::vector<std::string> paths_;
  Reading reading_;
  std::vector<bool> gzip_;
  std::size_t next_file_ = 0;
  // The current file: read here (source_) or ahead (ahead_); one of them.
  std::unique_ptr<Source> source_;
  std::unique_ptr<ReadAhead> ahead_;
  std::string error_;

  std::vector<char> block_;     // where source_ reads to
  const char* data_ = nullptr;  // the block: block_, or one of ahead_'s
  std::size_t begin_ = 0;       // unread bytes of the block: [begin_, end_)
  std::size_t end_ = 0;
  std::string carry_;         // a line begun in an earlier block
  bool skipping_ = false;     // inside the cut-off rest of a long line
  bool clear_carry_ = false;  // the last line handed out lives in carry_
  bool file_done_ = false;    // the last line handed out ended its file
  std::int64_t line_number_ = 0;
  std::int64_t lines_cut_ = 0;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_LOG_INPUT_H_
