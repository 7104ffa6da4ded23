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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

  // One field of a work-file record: a value on a line of its own, then
  // the line end: ReadInteger or ReadLineText, then SkipLineEnd. A field
  // that lies whole in the block read last, as nearly every one does, is
  // taken in one step; the others go the general way, with the same
  // result.
  std::int32_t ReadIntegerField();
  void ReadTextField(ShortText* value);

  // Writing. REQUIRES: open for appending or writing. Output is buffered and
  // reaches the file at the latest when the file is closed.
  //
  // All or nothing: once a write, the 0x1A cut or the move to the end
  // fails, nothing more is written, and Close undoes what this opening
  // wrote: the file gets back its old length and its old last bytes (the
  // 0x1A tail included), or, when this opening made it, it is removed.
  void WriteText(std::string_view text) {
    // Most texts fit the block as it is: one copy.
    if (mode_ == Mode::kWriting && !output_failed_ &&
        text.size() <= kBlockSize - write_size_) {
      std::memcpy(buffer_.get() + write_size_, text.data(), text.size());
      write_size_ += text.size();
      return;
    }
    WriteTextAcrossBlocks(text);
  }
  void WriteLineEnd() { WriteText("\r\n"); }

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
  // The first CR in [from, end), or end.
  static const char* FindCr(const char* from, const char* end);
  void Advance() { ++read_pos_; }
  bool Refill();
  void Flush();
  // WriteText when the text does not fit the block as it is.
  void WriteTextAcrossBlocks(std::string_view text);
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

// --- Fields in one step
// ----------------------------------------------------------

// Sixteen bytes at a time where SSE2 is there (every x86-64 machine, and
// the 32-bit build asks for it), eight bytes at a time elsewhere (the
// lowest byte of a word that equals CR, found by the carry trick on
// word ^ 0x0D0D..., is exact for the first match), and the last bytes one
// by one.
inline const char* TextFile::FindCr(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8('\r');
  while (end - from >= 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs));
    if (hits != 0) return from + std::countr_zero(static_cast<unsigned>(hits));
    from += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (end - from >= 8) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      const std::uint64_t x = word ^ (kOnes * '\r');
      const std::uint64_t hits = (x - kOnes) & ~x & kHighs;
      if (hits != 0) return from + (std::countr_zero(hits) >> 3);
      from += 8;
    }
  }
#endif
  while (from < end && *from != '\r') ++from;
  return from;
}

inline std::int32_t TextFile::ReadIntegerField() {
  // A sign and at most 10 digits, then CR LF, inside the block, the value
  // in range: exactly what TextToInteger takes without complaint.
  const char* const block = buffer_.get();
  const char* p = block + read_pos_;
  const char* const end = block + read_size_;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const digits = p;
  std::uint64_t value = 0;
  while (p < end && p - digits < 10 &&
         static_cast<unsigned char>(*p - '0') < 10) {
    value = value * 10 + static_cast<unsigned char>(*p - '0');
    ++p;
  }
  if (p > digits && end - p >= 2 && p[0] == '\r' && p[1] == '\n' &&
      value <= (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
    read_pos_ = static_cast<std::size_t>(p + 2 - block);
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  const std::int32_t number = ReadInteger();
  SkipLineEnd();
  return number;
}

inline void TextFile::ReadTextField(ShortText* value) {
  const char* const block = buffer_.get();
  const char* const from = block + read_pos_;
  const char* const end = block + read_size_;
  const char* const cr = FindCr(from, end);
  if (end - cr >= 2) {  // the CR and the byte behind it are in the block
    const auto length = static_cast<std::size_t>(cr - from);
    const std::size_t kept =
        length < ShortText::kCapacity ? length : ShortText::kCapacity;
    if (kept <= 32 && end - from >= 32) {
      // A short text: one copy of fixed size (the bytes behind the text
      // land in the value's room and are not part of it).
      std::memcpy(value->data_for_writing(), from, 32);
    } else {
      std::memcpy(value->data_for_writing(), from, kept);
    }
    value->set_size(kept);
    read_pos_ = static_cast<std::size_t>(cr + 1 - block) + (cr[1] == '\n');
    return;
  }
  ReadLineText(value);
  SkipLineEnd();
}

inline void TextFile::SkipTextField() {
  const char* const block = buffer_.get();
  const char* const cr = FindCr(block + read_pos_, block + read_size_);
  if (block + read_size_ - cr >= 2) {
    read_pos_ = static_cast<std::size_t>(cr + 1 - block) + (cr[1] == '\n');
    return;
  }
  SkipLineEnd();
}

// The fields as free functions, as the record readers call them.
inline std::int32_t ReadIntegerField(TextFile& file) {
  return file.ReadIntegerField();
}
inline void ReadTextField(TextFile& file, ShortText* value) {
  file.ReadTextField(value);
}
ShortText ReadTextField(TextFile& file);

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_TEXT_FILE_H_
