// SPDX-License-Identifier: MIT

#include "textfile/text_file.h"

#include <cstring>
#include <memory>

#include "textfile/report_journal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavmir {
namespace {

thread_local std::int32_t pending_error = 0;

void Record(const platform::IoResult& result) {
  if (!result.ok()) {
    // A failure without an OS code still has to count as a failure.
    pending_error = result.os_code != 0 ? result.os_code : -1;
  }
}

bool IsBlank(int byte) { return byte >= 0x00 && byte <= 0x20; }

}  // namespace

std::int32_t TakePendingError() {
  std::int32_t code = pending_error;
  pending_error = 0;
  return code;
}

// --- Opening and closing -------------------------------------------------

bool TextFile::Open(Mode mode, const ShortText& path,
                    platform::IoResult (platform::Platform::*open)(
                        std::string_view, platform::NativeFile*)) {
  (void)Close();
  pending_error = 0;
  if (buffer_ == nullptr) Resize(kFirstBlockSize);
  platform_ = platform::CurrentPlatform();
  platform::NativeFile file = platform::kNoFile;
  platform::IoResult result = (platform_->*open)(path.view(), &file);
  open_status_ = result.status;
  if (!result.ok()) {
    Record(result);
    return false;
  }
  file_ = file;
  mode_ = mode;
  path_ = path;
  read_pos_ = read_size_ = write_size_ = 0;
  read_filled_ = false;
  end_of_data_ = false;
  block_offset_ = next_read_ = 0;
  range_ = false;
  failures_ = 0;
  old_size_ = 0;
  cut_at_ = -1;
  tail_start_ = 0;
  tail_size_ = 0;
  written_ = 0;
  created_ = false;
  position_ready_ = false;
  touched_ = false;
  journaled_ = false;
  output_failed_ = false;
  name_taken_ = false;
  return true;
}

void TextFile::OpenRange(const TextFile& source, std::int64_t start,
                         std::int64_t limit) {
  (void)Close();
  // A range reader soon reads whole blocks: it starts with one.
  if (capacity_ < kBlockSize) Resize(kBlockSize);
  platform_ = source.platform_;
  file_ = source.file_;
  mode_ = Mode::kReading;
  range_ = true;
  range_limit_ = limit;
  read_pos_ = read_size_ = write_size_ = 0;
  read_filled_ = false;
  end_of_data_ = false;
  block_offset_ = next_read_ = start;
  failures_ = 0;
}

std::size_t TextFile::PeekAt(std::int64_t offset, char* buffer,
                             std::size_t size) const {
  std::size_t got = 0;
  if (mode_ != Mode::kReading ||
      !platform_->ReadAt(file_, offset, buffer, size, &got).ok()) {
    return 0;
  }
  return got;
}

void TextFile::OpenInMemory() {
  (void)Close();
  if (buffer_ == nullptr) Resize(kFirstBlockSize);
  mode_ = Mode::kWriting;
  in_memory_ = true;
  write_size_ = 0;
  output_failed_ = false;
}

bool TextFile::OpenForReading(const ShortText& path) {
  return Open(Mode::kReading, path, &platform::Platform::OpenForRead);
}

bool TextFile::OpenForAppend(const ShortText& path) {
  if (!Open(Mode::kWriting, path, &platform::Platform::OpenForAppend)) {
    return false;
  }
  if (!PlayJournal() || !ReadTail()) {
    // Nothing was written: closing leaves the file as it was.
    (void)Close();
    open_status_ = platform::IoStatus::kIoError;
    return false;
  }
  return true;
}

bool TextFile::CreateForWriting(const ShortText& path) {
  if (!Open(Mode::kWriting, path, &platform::Platform::CreateNew)) {
    return false;
  }
  created_ = true;
  return true;
}

// A journal beside the report means a call died while it wrote: the
// report goes back to the journal's state before anything else. A journal
// cut short in its writing was left before the report was touched.
bool TextFile::PlayJournal() {
  bool found = false;
  bool whole = false;
  ReportJournal journal;
  platform::IoResult result = platform_->FileIdentity(file_, &identity_);
  if (result.ok()) {
    result = ReadJournal(*platform_, path_.view(), &found, &whole, &journal);
  }
  if (result.ok() && found && whole && journal.report == identity_) {
    std::int64_t size = 0;
    result = platform_->FileSize(file_, &size);
    // A report shorter than where the output began was cut since: there is
    // nothing of it to put back.
    if (result.ok() && size >= journal.first) {
      result = RestoreFromJournal(*platform_, file_, journal);
    }
  }
  if (result.ok() && found) result = RemoveJournal(*platform_, path_.view());
  if (!result.ok()) {
    Record(result);
    return false;
  }
  return true;
}

// Reads the last 128 bytes (the whole file when it is shorter) and looks
// for a 0x1A among them. The cut itself waits for the first write (Flush),
// so that a call which writes nothing leaves the file untouched. The file
// position is left at the old end. False, with the code recorded, when the
// tail cannot be read.
bool TextFile::ReadTail() {
  platform::IoResult result = platform_->FileSize(file_, &old_size_);
  if (!result.ok()) {
    Record(result);
    return false;
  }
  tail_start_ = old_size_ > kCutWindow ? old_size_ - kCutWindow : 0;
  const auto want = static_cast<std::size_t>(old_size_ - tail_start_);
  tail_size_ = 0;
  // (An empty file is read from where it opened: no move is needed.)
  if (want > 0) result = platform_->Seek(file_, tail_start_);
  while (result.ok() && tail_size_ < want) {
    std::size_t got = 0;
    result =
        platform_->Read(file_, tail_ + tail_size_, want - tail_size_, &got);
    if (got == 0) break;
    tail_size_ += got;
  }
  if (!result.ok() || tail_size_ < want) {
    // A tail that cannot be read whole cannot be put back either.
    if (result.ok()) result = {platform::IoStatus::kIoError, -1};
    Record(result);
    return false;
  }
  const void* hit = std::memchr(tail_, kEndOfData, tail_size_);
  if (hit != nullptr) {
    cut_at_ = tail_start_ + (static_cast<const char*>(hit) - tail_);
  }
  return true;
}

bool TextFile::Close() {
  if (in_memory_) {
    // Its block may have grown past a reading block, and has no CR bits:
    // the next opening starts afresh.
    in_memory_ = false;
    mode_ = Mode::kClosed;
    write_size_ = 0;
    buffer_.reset();
    cr_bits_.reset();
    capacity_ = 0;
    return true;
  }
  if (file_ == platform::kNoFile) return true;
  if (mode_ == Mode::kReading) {
    // A range reader's file is its source's.
    if (!range_) Record(platform_->Close(file_));
    range_ = false;
    file_ = platform::kNoFile;
    mode_ = Mode::kClosed;
    return true;
  }
  Flush();
  if (created_) return CloseNewFile();
  if (!output_failed_ && touched_ && !FinishOutput()) output_failed_ = true;
  // A file put back as it was (or never touched) loses its journal; one
  // that could not be put back keeps it, for the next opening to play.
  if (output_failed_ && (!touched_ || Undo()) && journaled_) {
    Record(RemoveJournal(*platform_, path_.view()));
  }
  // Everything that could fail was done before: the file is on stable
  // storage, whatever this close says.
  Record(platform_->Close(file_));
  file_ = platform::kNoFile;
  mode_ = Mode::kClosed;
  return !output_failed_;
}

bool TextFile::CloseNewFile() {
  platform::IoResult result;
  if (!output_failed_) {
    // A journal beside a report that does not exist was left by a call on
    // a report removed since: it must not outlive this one's naming (a new
    // file may even get the old one's identity).
    result = RemoveJournal(*platform_, path_.view());
    if (result.ok()) result = platform_->Sync(file_);
    if (result.ok()) result = platform_->Publish(file_, path_.view());
    if (result.status == platform::IoStatus::kExists) name_taken_ = true;
    if (!result.ok()) FailOutput(result);
  }
  if (output_failed_) {
    Record(platform_->DiscardNew(file_));
  } else {
    Record(platform_->Close(file_));
    Record(platform_->SyncFolderOf(path_.view()));
  }
  file_ = platform::kNoFile;
  mode_ = Mode::kClosed;
  return !output_failed_;
}

void TextFile::Abandon() {
  if (file_ == platform::kNoFile) return;
  if (mode_ == Mode::kWriting) {
    write_size_ = 0;
    output_failed_ = true;
  }
  (void)Close();
}

// --- Reading ---------------------------------------------------------------

// Reads the next block. A 0x1A ends the data wherever it stands, so each
// block is searched for one once, and cut there: nothing behind it is ever
// seen. A failed read records its code and ends the data.
bool TextFile::Refill() {
  if (end_of_data_ || mode_ != Mode::kReading) return false;
  // The block is all read here: a larger one loses nothing.
  if (read_filled_ && capacity_ < kBlockSize) Resize(2 * capacity_);
  std::size_t got = 0;
  platform::IoResult result;
  if (range_) {
    // Up to a little past where the reader will stop: the record it is
    // in the middle of there is seldom longer.
    constexpr std::int64_t kPastLimit = 4096;
    std::size_t want = capacity_;
    const std::int64_t ahead = range_limit_ - next_read_;  // no overflow
    if (ahead < static_cast<std::int64_t>(capacity_) - kPastLimit) {
      want =
          static_cast<std::size_t>(ahead > 0 ? ahead + kPastLimit : kPastLimit);
    }
    result = platform_->ReadAt(file_, next_read_, buffer_.get(), want, &got);
  } else {
    result = platform_->Read(file_, buffer_.get(), capacity_, &got);
  }
  block_offset_ = next_read_;
  next_read_ += static_cast<std::int64_t>(got);
  if (!result.ok()) {
    Record(result);
    ++failures_;
  }
  read_filled_ = got == capacity_;
  read_pos_ = 0;
  if (got == 0) end_of_data_ = true;
  if (const void* mark = std::memchr(buffer_.get(), kEndOfData, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(mark) -
                                   buffer_.get());
    end_of_data_ = true;
  }
  read_size_ = got;
  FindCrs();
  return got > 0;
}

void TextFile::FindCrs() { MarkCrs(buffer_.get(), read_size_, cr_bits_.get()); }

void MarkCrs(const char* block, std::size_t size, std::uint64_t* cr_bits) {
  const std::size_t whole_words = size / 64;
  for (std::size_t w = 0; w < whole_words; ++w) {
    const char* const from = block + 64 * w;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8('\r');
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
      const auto mask = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs)));
      bits |= std::uint64_t{mask} << (16 * part);
    }
    cr_bits[w] = bits;
#else
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
      if (from[i] == '\r') bits |= std::uint64_t{1} << i;
    }
    cr_bits[w] = bits;
#endif
  }
  // The bytes of a last part word.
  std::uint64_t bits = 0;
  for (std::size_t i = 64 * whole_words; i < size; ++i) {
    if (block[i] == '\r') bits |= std::uint64_t{1} << (i % 64);
  }
  cr_bits[whole_words] = bits;
}

void TextFile::Resize(std::size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (write_size_ > 0) std::memcpy(bigger.get(), buffer_.get(), write_size_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
  // Output in memory is never read back: its block needs no CR bits.
  if (in_memory_) return;
  // A word for each 64 bytes, and one for a last part word.
  cr_bits_ = std::make_unique_for_overwrite<std::uint64_t[]>(capacity / 64 + 1);
}

int TextFile::Peek() {
  if (read_pos_ >= read_size_ && !Refill()) return -1;
  return static_cast<unsigned char>(buffer_[read_pos_]);
}

bool TextFile::AtEndOfData() {
  for (;;) {
    if (read_pos_ >= read_size_ && !Refill()) return true;
    for (; read_pos_ < read_size_; ++read_pos_) {
      if (!IsBlank(static_cast<unsigned char>(buffer_[read_pos_]))) {
        return false;
      }
    }
  }
}

std::int32_t TextFile::ReadInteger() {
  if (AtEndOfData()) return 0;
  constexpr std::size_t kTokenLimit = 32;
  // The token: up to the next blank, at most 32 bytes. Taken from the
  // block in one step when it ends there, gathered across blocks when not.
  const char* start = buffer_.get() + read_pos_;
  const std::size_t in_block = read_size_ - read_pos_;
  std::size_t length = 0;
  while (length < in_block && length < kTokenLimit &&
         !IsBlank(static_cast<unsigned char>(start[length]))) {
    ++length;
  }
  std::string_view token(start, length);
  read_pos_ += length;
  char gathered[kTokenLimit];
  if (length == in_block && length < kTokenLimit) {
    std::memcpy(gathered, start, length);
    for (int c = Peek(); c >= 0 && !IsBlank(c) && length < kTokenLimit;
         c = Peek()) {
      gathered[length++] = static_cast<char>(c);
      Advance();
    }
    token = std::string_view(gathered, length);
  }
  const IntegerText number = TextToInteger(token);
  if (number.error_position != 0) {
    pending_error = kMalformedInteger;
    ++failures_;
    return 0;
  }
  return number.value;
}

void TextFile::ReadLineText(ShortText* line) {
  char* out = line->data_for_writing();
  std::size_t size = 0;
  while (size < ShortText::kCapacity) {
    if (read_pos_ >= read_size_ && !Refill()) break;
    const char* from = buffer_.get() + read_pos_;
    const std::size_t room = ShortText::kCapacity - size;
    const std::size_t in_block = read_size_ - read_pos_;
    const std::size_t look = in_block < room ? in_block : room;
    const void* cr = std::memchr(from, '\r', look);
    const std::size_t n =
        cr != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(cr) - from)
            : look;
    std::memcpy(out + size, from, n);
    size += n;
    read_pos_ += n;
    if (cr != nullptr) break;  // the CR stays unread
  }
  line->set_size(size);
}

void TextFile::SkipLineEnd() {
  for (;;) {
    if (read_pos_ >= read_size_ && !Refill()) return;
    const char* from = buffer_.get() + read_pos_;
    const void* cr = std::memchr(from, '\r', read_size_ - read_pos_);
    if (cr == nullptr) {
      read_pos_ = read_size_;
      continue;
    }
    read_pos_ +=
        static_cast<std::size_t>(static_cast<const char*>(cr) - from) + 1;
    if (Peek() == '\n') Advance();
    return;
  }
}

// --- Writing ---------------------------------------------------------------

void TextFile::WriteTextAcrossBlocks(std::string_view text) {
  if (mode_ != Mode::kWriting || output_failed_) return;
  if (in_memory_) {
    std::size_t capacity = capacity_;
    while (capacity - write_size_ < text.size()) capacity *= 2;
    if (capacity != capacity_) Resize(capacity);
    std::memcpy(buffer_.get() + write_size_, text.data(), text.size());
    write_size_ += text.size();
    return;
  }
  if (text.size() >= kBlockSize) {
    // A text of a block or more (a part made in memory) goes out as it is,
    // not copied block by block.
    WriteThrough(text);
    return;
  }
  while (!text.empty()) {
    if (write_size_ == capacity_) {
      if (capacity_ < kBlockSize) {
        Resize(2 * capacity_);
      } else {
        Flush();
      }
    }
    if (output_failed_) return;
    std::size_t n = capacity_ - write_size_;
    if (n > text.size()) n = text.size();
    std::memcpy(buffer_.get() + write_size_, text.data(), n);
    write_size_ += n;
    text.remove_prefix(n);
  }
}

void TextFile::WriteThrough(std::string_view text) {
  // The block filled up and written first, so that every write but the
  // last is a whole block, as when the text goes through the block.
  if (write_size_ > 0) {
    if (capacity_ < kBlockSize) Resize(kBlockSize);
    const std::size_t n = capacity_ - write_size_;
    std::memcpy(buffer_.get() + write_size_, text.data(), n);
    write_size_ += n;
    text.remove_prefix(n);
    Flush();
  }
  // Whole blocks straight from the text; the rest waits in the block.
  while (text.size() >= kBlockSize && !output_failed_) {
    if (!position_ready_ && !StartOutput()) return;
    touched_ = true;
    const platform::IoResult result =
        platform_->Write(file_, text.data(), kBlockSize);
    written_ += static_cast<std::int64_t>(kBlockSize);
    text.remove_prefix(kBlockSize);
    if (!result.ok()) FailOutput(result);
  }
  if (output_failed_ || text.empty()) return;
  if (capacity_ < kBlockSize) Resize(kBlockSize);
  std::memcpy(buffer_.get(), text.data(), text.size());
  write_size_ = text.size();
}

void TextFile::Flush() {
  if (in_memory_) return;
  if (output_failed_) write_size_ = 0;
  if (write_size_ == 0) return;
  if (!position_ready_ && !StartOutput()) return;
  touched_ = true;
  const platform::IoResult result =
      platform_->Write(file_, buffer_.get(), write_size_);
  written_ += static_cast<std::int64_t>(write_size_);
  write_size_ = 0;
  if (!result.ok()) FailOutput(result);
}

// The first bytes of this opening: an existing file gets its journal first
// (what the output overwrites: from the 0x1A cut, or the old end, to the
// old end), then the output goes there, over the old bytes. A new file is
// written from its start.
bool TextFile::StartOutput() {
  platform::IoResult result;
  if (!created_) {
    ReportJournal journal;
    journal.report = identity_;
    journal.old_size = old_size_;
    journal.first = OutputStart();
    journal.tail.assign(tail_ + (journal.first - tail_start_),
                        static_cast<std::size_t>(old_size_ - journal.first));
    result = WriteJournal(*platform_, path_.view(), journal);
    if (result.ok()) {
      journaled_ = true;
      result = platform_->Seek(file_, journal.first);
    }
  }
  if (!result.ok()) {
    FailOutput(result);
    return false;
  }
  position_ready_ = true;
  return true;
}

// The output is whole: the old bytes behind it (a 0x1A tail longer than
// the output) are cut off, the file goes to stable storage, and the
// journal goes - the moment the output counts.
bool TextFile::FinishOutput() {
  platform::IoResult result;
  const std::int64_t end = OutputStart() + written_;
  if (end < old_size_) result = platform_->Truncate(file_, end);
  if (result.ok()) result = platform_->Sync(file_);
  if (result.ok() && journaled_) {
    result = RemoveJournal(*platform_, path_.view());
  }
  if (!result.ok()) {
    Record(result);
    return false;
  }
  return true;
}

void TextFile::FailOutput(const platform::IoResult& result) {
  Record(result);
  output_failed_ = true;
  write_size_ = 0;
}

// The file gets back its old bytes from where the output began, over the
// same places, and then its old length; on stable storage. Failures are
// recorded, and the journal stays for the next opening.
bool TextFile::Undo() {
  ReportJournal journal;
  journal.old_size = old_size_;
  journal.first = OutputStart();
  journal.tail.assign(tail_ + (journal.first - tail_start_),
                      static_cast<std::size_t>(old_size_ - journal.first));
  const platform::IoResult result =
      RestoreFromJournal(*platform_, file_, journal);
  Record(result);
  return result.ok();
}

}  // namespace kavmir
