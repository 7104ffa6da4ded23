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
  ~TextFile() { Close(); }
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
  // CreateForWriting: the file is created anew (or emptied).
  [[nodiscard]] bool CreateForWriting(const ShortText& path);

  bool is_open() const { return file_ != platform::kNoFile; }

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
  // Passes over everything up to and including the next CR and one LF
  // directly behind it.
  void SkipLineEnd();

  // Writing. REQUIRES: open for appending or writing. Output is buffered and
  // reaches the file at the latest when the file is closed.
  void WriteText(std::string_view text);
  void WriteLineEnd();

  // Flushes and closes; failures are recorded and not reported otherwise.
  // A closed file may be opened again.
  void Close();

 private:
  static constexpr std::size_t kBufferSize = 16384;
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
  [[nodiscard]] bool FindCut();

  platform::Platform* platform_ = nullptr;
  platform::NativeFile file_ = platform::kNoFile;
  Mode mode_ = Mode::kClosed;

  // Reading state.
  std::size_t read_pos_ = 0;   // next byte of buffer_
  std::size_t read_size_ = 0;  // bytes held in buffer_
  bool end_of_data_ = false;   // end of file, a 0x1A, or a failed read

  // Writing state.
  std::size_t write_size_ = 0;   // bytes waiting in buffer_
  std::int64_t cut_at_ = -1;     // where a 0x1A cut goes, -1 for none
  bool position_ready_ = false;  // the file position is at the end

  char buffer_[kBufferSize];
};

// One field of a work-file record: a value on a line of its own, read with
// ReadInteger or ReadLineText, then the line end passed over (SkipLineEnd).
std::int32_t ReadIntegerField(TextFile& file);
ShortText ReadTextField(TextFile& file);

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_TEXT_FILE_H_
