// SPDX-License-Identifier: MIT
//
// The text-file layer: work files read value by value, reports appended to.
//
// A TextFile is one open file of a table call: closed, then open for
// reading, appending or writing, then closed again, all within the call. It
// owns its platform file: the destructor flushes and closes, so an early
// return never leaves a file open.
//
// Bytes with a meaning to the layer: CR (0x0D) ends a line, an LF right
// after a CR belongs to the line end; 0x1A ends the data of a work file
// wherever it stands; bytes 0x00..0x20 are blanks for ReadInteger and
// AtEndOfData. Everything else passes through unchanged in both directions.
//
// Failures are never raised: each failing operation stores its code in the
// calling thread's pending error (the operating system's code, or
// kMalformedInteger), where TakePendingError finds it. Opening clears the
// pending error first, so only the open's own outcome counts.

#ifndef KAVMIR_TEXTFILE_TEXT_FILE_H_
#define KAVMIR_TEXTFILE_TEXT_FILE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/integer_text.h"
#include "base/short_text.h"
#include "textfile/platform.h"

namespace kavmir {

// Pending code of a token that does not convert to an integer.
inline constexpr std::int32_t kMalformedInteger = 106;

// Returns the pending error code of this thread and clears it.
std::int32_t TakePendingError();

// Sets the CR bits of block[0, size) in `bits`: one bit a byte, one word
// for each 64 bytes begun.
void MarkCrs(const char* block, std::size_t size, std::uint64_t* bits);

class TextFile {
 public:
  TextFile() = default;
  ~TextFile() { (void)Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Each open closes the file first if it is open, then sets the pending
  // error to 0, then records the code of a failure. They return true on
  // success.
  //
  // OpenForReading: an existing file, read from its start.
  [[nodiscard]] bool OpenForReading(const ShortText& path);
  // OpenForAppend: an existing regular file (a folder, FIFO, socket or
  // device fails); writing starts at its end. When the last 128 bytes hold
  // a 0x1A, the output is written from the first 0x1A among them on, over
  // the old bytes, and what is left of them is cut off when the output is
  // whole. A journal the report was left with (report_journal.h) is played
  // first: the report is put back as it was before the call that died.
  // When the last bytes cannot be read, or a journal cannot be played, the
  // open fails.
  [[nodiscard]] bool OpenForAppend(const ShortText& path);
  // CreateForWriting: a new file for a path that does not exist yet. It
  // gets the path only when Close finds it whole; until then nobody sees
  // it. A path that exists fails (it is never emptied); when someone makes
  // the path before Close, Close fails and name_taken() says so.
  [[nodiscard]] bool CreateForWriting(const ShortText& path);

  // OpenRange: reads the file `source` has open for reading from byte
  // `start` on, as a reader of its own, with reads at offsets (the source's
  // own reading is left alone, and several such readers may read one file
  // at once on several threads). The reads are sized to reach a little
  // past `limit`, where the reader is expected to stop. Closing closes
  // nothing of the source. REQUIRES: `source` open for reading, and kept
  // open while this reads.
  void OpenRange(const TextFile& source, std::int64_t start,
                 std::int64_t limit);

  // OpenInMemory: output kept in memory, for a part of a report made
  // apart from the report (on another thread, say) and written there
  // later: it starts empty and grows as needed; memory() is what was
  // written, ClearMemory empties it and keeps the room. Nothing reaches a
  // file.
  void OpenInMemory();
  std::string_view memory() const {
    return {buffer_.get(), in_memory_ ? write_size_ : 0};
  }
  void ClearMemory() { write_size_ = 0; }

  bool is_open() const { return file_ != platform::kNoFile; }
  // How the last open ended: kOk, or why it failed (kNotFound for a file
  // that does not exist).
  platform::IoStatus open_status() const { return open_status_; }

  // Reading. REQUIRES: open for reading. Reading stops at the end of the
  // file and at the first 0x1A; a failed read records its code and counts
  // as the end of data. Work-file records are read through ReadRecord
  // (record_reader.h), which uses these for what is not in the block in
  // hand.
  //
  // Skips blanks; true when nothing but blanks is left.
  bool AtEndOfData();
  // Skips blanks; true when a record starts there, before offset `end`:
  // the loop of a part's reading (part_reading.h).
  bool RecordStartsBefore(std::int64_t end) {
    return !AtEndOfData() && position() < end;
  }
  // Skips blanks and converts the next token (at most 32 bytes, up to the
  // next blank). At the end of data: 0 and nothing recorded. A token that
  // does not convert records kMalformedInteger and yields 0.
  std::int32_t ReadInteger();
  // The bytes up to the next CR (not included), at most 255, into `line`.
  void ReadLineText(ShortText* line);
  // Passes over everything up to and including the next CR and one LF
  // directly behind it.
  void SkipLineEnd();

  // For ReadRecord: the block read last, from the next unread byte on, with
  // its CR bits (one bit a byte, one word for each 64 bytes begun).
  struct Block {
    const char* data;
    std::size_t at;  // the next unread byte
    std::size_t size;
    const std::uint64_t* cr_bits;
  };
  Block block_in_hand() const {
    return {buffer_.get(), read_pos_, read_size_, cr_bits_.get()};
  }
  // The offset in the file of the next unread byte.
  std::int64_t position() const {
    return block_offset_ + static_cast<std::int64_t>(read_pos_);
  }
  // Reads up to `size` bytes at `offset` of the file open for reading, as
  // OpenRange does, outside the reading: for a look ahead. The bytes read;
  // 0 at the end or on a failure.
  std::size_t PeekAt(std::int64_t offset, char* buffer, std::size_t size) const;

  // Marks the block read up to `at`. REQUIRES: at <= the block's size.
  void MoveInBlock(std::size_t at) { read_pos_ = at; }
  // How many values did not convert and reads failed since the opening.
  std::uint64_t failures() const { return failures_; }

  // Writing. REQUIRES: open for appending or writing. Output is buffered and
  // reaches the file at the latest when the file is closed.
  //
  // All or nothing: before the first byte reaches an existing file, the
  // bytes it will overwrite go into the report's journal. Once a write
  // fails, nothing more is written, and Close undoes what this opening
  // wrote, on the same open file while it is still locked: the old bytes
  // go back over the same places (no new room is needed) and the file gets
  // back its old length; a file this opening made is removed, that file
  // and no other.
  void WriteText(std::string_view text) {
    // Most texts fit the block as it is: one copy.
    if (mode_ == Mode::kWriting && !output_failed_ &&
        text.size() <= capacity_ - write_size_) {
      std::memcpy(buffer_.get() + write_size_, text.data(), text.size());
      write_size_ += text.size();
      return;
    }
    WriteTextAcrossBlocks(text);
  }
  void WriteLineEnd() { WriteText("\r\n"); }

  // Flushes and closes. True when all output of this opening is in the
  // file, handed to stable storage (always, for a file open for reading);
  // false when it could not be written whole, and the file is then as it
  // was before the opening, or, when even putting it back failed, left
  // with its journal, which the next opening plays. Failures are recorded
  // as the pending error. A closed file may be opened again.
  [[nodiscard]] bool Close();

  // After a failed Close of a file of CreateForWriting: someone made its
  // path meanwhile.
  bool name_taken() const { return name_taken_; }

  // Drops the output not yet written and closes as after a failed write:
  // a file open for writing is put back as it was before the opening.
  void Abandon();

  // Bytes a file is read and written in at most: one system call each.
  static constexpr std::size_t kBlockSize = 65536;
  // The block a file starts with. It doubles, up to kBlockSize, when a read
  // fills it or a write finds it full: a call on a small file asks for
  // little memory, a call on a large one soon reads and writes whole blocks.
  static constexpr std::size_t kFirstBlockSize = 4096;

 private:
  static constexpr std::int64_t kCutWindow = 128;
  static constexpr char kEndOfData = 0x1A;

  enum class Mode { kClosed, kReading, kWriting };

  bool Open(Mode mode, const ShortText& path,
            platform::IoResult (platform::Platform::*open)(
                std::string_view, platform::NativeFile*));
  // Next byte of the data, or -1 at its end; the byte stays unread.
  int Peek();

  void Advance() { ++read_pos_; }
  bool Refill();
  void Flush();
  // Sets cr_bits_ for buffer_[0, read_size_).
  void FindCrs();
  // Makes the block `capacity` bytes, keeping the output waiting in it.
  void Resize(std::size_t capacity);
  // WriteText when the text does not fit the block as it is.
  void WriteTextAcrossBlocks(std::string_view text);
  // Writes `text` behind what waits in the block: its whole blocks
  // straight from the text.
  void WriteThrough(std::string_view text);
  // Records `result`'s code and stops all further output.
  void FailOutput(const platform::IoResult& result);
  // Before the first byte: the journal, then the move to where the output
  // goes.
  [[nodiscard]] bool StartOutput();
  // After the last byte of a whole output: what is left of the old tail
  // cut off, everything on stable storage, the journal removed.
  [[nodiscard]] bool FinishOutput();
  // Puts the open file back as it was at the opening (see WriteText); true
  // when it is.
  bool Undo();
  // Closes a file of CreateForWriting: named when whole, else removed.
  bool CloseNewFile();
  // Plays a journal the report was left with; false when it cannot.
  [[nodiscard]] bool PlayJournal();
  // Looks at the last kCutWindow bytes: the 0x1A cut and the bytes Undo
  // puts back.
  [[nodiscard]] bool ReadTail();
  // Where the output starts: the 0x1A cut, or the old end.
  std::int64_t OutputStart() const {
    return cut_at_ >= 0 ? cut_at_ : old_size_;
  }

  platform::Platform* platform_ = nullptr;
  platform::NativeFile file_ = platform::kNoFile;
  Mode mode_ = Mode::kClosed;

  // Reading state.
  std::size_t read_pos_ = 0;       // next byte of buffer_
  std::size_t read_size_ = 0;      // bytes held in buffer_
  bool read_filled_ = false;       // the last read filled the whole block
  bool end_of_data_ = false;       // end of file, a 0x1A, or a failed read
  std::int64_t block_offset_ = 0;  // where buffer_[0] stands in the file
  std::int64_t next_read_ = 0;     // where the next read starts
  bool range_ = false;             // of OpenRange: reads at offsets
  bool in_memory_ = false;         // of OpenInMemory: output kept
  std::int64_t range_limit_ = 0;   // where a range reader will stop
  std::uint64_t failures_ = 0;     // values not converted, reads failed

  platform::IoStatus open_status_ = platform::IoStatus::kOk;
  ShortText path_;  // of the open file, and of its journal

  // Writing state.
  std::size_t write_size_ = 0;   // bytes waiting in buffer_
  std::int64_t old_size_ = 0;    // the file's size at the opening
  std::int64_t cut_at_ = -1;     // where a 0x1A cut goes, -1 for none
  std::int64_t tail_start_ = 0;  // where tail_ stood in the file
  std::size_t tail_size_ = 0;    // bytes held in tail_
  std::int64_t written_ = 0;     // bytes written from OutputStart() on
  platform::FileId identity_;    // of the file open for appending
  bool created_ = false;         // this opening made the file
  bool position_ready_ = false;  // the file position is where output goes
  bool touched_ = false;         // the file may differ from the opening's
  bool journaled_ = false;       // the journal was written
  bool output_failed_ = false;   // nothing more is written; undo at close
  bool name_taken_ = false;      // a new file's path was made meanwhile

  char tail_[kCutWindow];  // the last bytes at the opening
  // One block of reading or writing, capacity_ bytes, made at the first
  // opening: it lives on the heap, not on the caller's stack.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  // One bit a byte of the block read last, set where the byte is a CR: made
  // at every refill, read by FieldCursor (record_reader.h).
  std::unique_ptr<std::uint64_t[]> cr_bits_;
};

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_TEXT_FILE_H_
