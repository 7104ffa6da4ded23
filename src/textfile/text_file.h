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

#include <cstddef>
#include <cstdint>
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
  // OpenForAppend: an existing file; writing starts at its end. When the
  // last 128 bytes hold a 0x1A, the file is cut just before the first 0x1A
  // among them - but only once something is written, so a call that fails
  // before writing leaves the file exactly as it was. When those bytes
  // cannot be read, the open fails.
  [[nodiscard]] bool OpenForAppend(const ShortText& path);
  // CreateForWriting: a file that does not exist yet is made. A path that
  // exists fails (it is never emptied), so two callers cannot both make it.
  [[nodiscard]] bool CreateForWriting(const ShortText& path);

  bool is_open() const { return file_ != platform::kNoFile; }
  // How the last open ended: kOk, or why it failed (kNotFound for a file
  // that does not exist).
  platform::IoStatus open_status() const { return open_status_; }

  // Reading. REQUIRES: open for reading. Reading stops at the end of the
  // file and at the first 0x1A; a failed read counts as the end of data.
  //
  // Skips blanks; true when nothing but blanks is left.
  bool AtEndOfData();
  // Skips blanks and converts the next token (at most 32 bytes, up to the
  // next blank). At the end of data: 0 and nothing recorded. A token that
  // does not convert records kMalformedInteger and yields 0.
  std::int32_t ReadInteger();
  // The bytes up to the next CR (not included), at most 255.
  ShortText ReadLineText();
  // The same, into a text the caller owns.
  void ReadLineText(ShortText* line);
  // Passes over everything up to and including the next CR and one LF
  // directly behind it.
  void SkipLineEnd();
  // Passes over a text field no report uses: what ReadLineText and then
  // SkipLineEnd would, without keeping the text.
  void SkipTextField();

  // Writing. REQUIRES: open for appending or writing. Output is buffered and
  // reaches the file at the latest when the file is closed.
  //
  // All or nothing: once a write, the 0x1A cut or the move to the end
  // fails, nothing more is written, and Close undoes what this opening
  // wrote: the file gets back its old length and its old last bytes (the
  // 0x1A tail included), or, when this opening made it, it is removed.
  void WriteText(std::string_view text);
  void WriteLineEnd();

  // Flushes and closes. True when all output of this opening is in the
  // file (always, for a file open for reading); false when it could not be
  // written whole, and the file is then as it was before the opening. A
  // failed close of a file that was written counts as a failed write: the
  // file is opened again and put back. Failures are recorded as the pending
  // error. A closed file may be opened again.
  [[nodiscard]] bool Close();

  // Drops the output not yet written and closes as after a failed write:
  // a file open for writing is put back as it was before the opening.
  void Abandon();

 public:
  // Bytes a file is read and written in: one system call each.
  static constexpr std::size_t kBlockSize = 65536;

 private:
  static constexpr std::int64_t kCutWindow = 128;
  static constexpr char kEndOfData = 0x1A;

  enum class Mode { kClosed, kReading, kWriting };

  bool Open(Mode mode, const ShortText& path,
            platform::IoResult (platform::Platform::*open)(
                const ShortText&, platform::NativeFile*));
  // Next byte of the data, or -1 at its end; the byte stays unread.
  int Peek();
  void Advance() { ++read_pos_; }
  bool Refill();
  void Flush();
  // Records `result`'s code and stops all further output.
  void FailOutput(const platform::IoResult& result);
  // Puts the open file back as it was at the opening (see WriteText).
  void Undo();
  // Looks at the last kCutWindow bytes: the 0x1A cut and the bytes Undo
  // puts back.
  [[nodiscard]] bool ReadTail();

  platform::Platform* platform_ = nullptr;
  platform::NativeFile file_ = platform::kNoFile;
  Mode mode_ = Mode::kClosed;

  // Reading state.
  std::size_t read_pos_ = 0;   // next byte of buffer_
  std::size_t read_size_ = 0;  // bytes held in buffer_
  bool end_of_data_ = false;   // end of file, a 0x1A, or a failed read

  platform::IoStatus open_status_ = platform::IoStatus::kOk;
  ShortText path_;  // of the open file: a failed close reopens it

  // Writing state.
  std::size_t write_size_ = 0;   // bytes waiting in buffer_
  std::int64_t old_size_ = 0;    // the file's size at the opening
  std::int64_t cut_at_ = -1;     // where a 0x1A cut goes, -1 for none
  std::int64_t tail_start_ = 0;  // where tail_ stood in the file
  std::size_t tail_size_ = 0;    // bytes held in tail_
  bool created_ = false;         // this opening made the file
  bool position_ready_ = false;  // the file position is at the end
  bool touched_ = false;         // the file may differ from the opening's
  bool output_failed_ = false;   // nothing more is written; undo at close

  char tail_[kCutWindow];  // the last bytes at the opening
  // One block of reading or writing, made at the first opening: it lives
  // on the heap, not on the caller's stack.
  std::unique_ptr<char[]> buffer_;
};

// One field of a work-file record: a value on a line of its own, read with
// ReadInteger or ReadLineText, then the line end passed over (SkipLineEnd).
std::int32_t ReadIntegerField(TextFile& file);
ShortText ReadTextField(TextFile& file);

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_TEXT_FILE_H_
