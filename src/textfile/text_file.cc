#include "textfile/text_file.h"

#include <cstring>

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
                        const ShortText&, platform::NativeFile*)) {
  Close();
  pending_error = 0;
  platform_ = platform::CurrentPlatform();
  platform::NativeFile file = platform::kNoFile;
  platform::IoResult result = (platform_->*open)(path, &file);
  if (!result.ok()) {
    Record(result);
    return false;
  }
  file_ = file;
  mode_ = mode;
  read_pos_ = read_size_ = write_size_ = 0;
  end_of_data_ = false;
  cut_at_ = -1;
  position_ready_ = false;
  return true;
}

bool TextFile::OpenForReading(const ShortText& path) {
  return Open(Mode::kReading, path, &platform::Platform::OpenForRead);
}

bool TextFile::OpenForAppend(const ShortText& path) {
  if (!Open(Mode::kWriting, path, &platform::Platform::OpenForAppend)) {
    return false;
  }
  if (!FindCut()) {
    // Nothing was written: closing leaves the file as it was.
    Close();
    return false;
  }
  return true;
}

bool TextFile::CreateForWriting(const ShortText& path) {
  if (!Open(Mode::kWriting, path, &platform::Platform::Create)) return false;
  position_ready_ = true;  // a new file is written from its start
  return true;
}

// Looks for a 0x1A among the last 128 bytes. The cut itself waits for the
// first write (Flush), so that a call which writes nothing leaves the file
// untouched. False, with the code recorded, when the tail cannot be read.
bool TextFile::FindCut() {
  std::int64_t size = 0;
  platform::IoResult result = platform_->FileSize(file_, &size);
  if (!result.ok()) {
    Record(result);
    return false;
  }
  std::int64_t start = size > kCutWindow ? size - kCutWindow : 0;
  char tail[kCutWindow];
  std::size_t want = static_cast<std::size_t>(size - start);
  std::size_t have = 0;
  result = platform_->Seek(file_, start);
  while (result.ok() && have < want) {
    std::size_t got = 0;
    result = platform_->Read(file_, tail + have, want - have, &got);
    if (got == 0) break;
    have += got;
  }
  if (!result.ok()) {
    Record(result);
    return false;
  }
  const void* hit = std::memchr(tail, kEndOfData, have);
  if (hit != nullptr) {
    cut_at_ = start + (static_cast<const char*>(hit) - tail);
  }
  return true;
}

void TextFile::Close() {
  if (file_ == platform::kNoFile) return;
  if (mode_ == Mode::kWriting) Flush();
  Record(platform_->Close(file_));
  file_ = platform::kNoFile;
  mode_ = Mode::kClosed;
}

// --- Reading ---------------------------------------------------------------

bool TextFile::Refill() {
  if (end_of_data_ || mode_ != Mode::kReading) return false;
  std::size_t got = 0;
  platform::IoResult result =
      platform_->Read(file_, buffer_, kBufferSize, &got);
  if (!result.ok()) Record(result);
  read_pos_ = 0;
  read_size_ = got;
  if (got == 0) end_of_data_ = true;
  return got > 0;
}

int TextFile::Peek() {
  if (read_pos_ >= read_size_ && !Refill()) return -1;
  char c = buffer_[read_pos_];
  if (c == kEndOfData) {
    end_of_data_ = true;  // this byte and everything behind it stay unread
    read_pos_ = read_size_ = 0;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

bool TextFile::AtEndOfData() {
  for (;;) {
    int c = Peek();
    if (c < 0) return true;
    if (!IsBlank(c)) return false;
    Advance();
  }
}

std::int32_t TextFile::ReadInteger() {
  if (AtEndOfData()) return 0;
  char token[32];
  std::size_t length = 0;
  for (int c = Peek(); c >= 0 && !IsBlank(c) && length < sizeof token;
       c = Peek()) {
    token[length++] = static_cast<char>(c);
    Advance();
  }
  IntegerText number = TextToInteger(std::string_view(token, length));
  if (number.error_position != 0) {
    pending_error = kMalformedInteger;
    return 0;
  }
  return number.value;
}

ShortText TextFile::ReadLineText() {
  ShortText line;
  for (int c = Peek();
       c >= 0 && c != '\r' && line.size() < ShortText::kCapacity; c = Peek()) {
    line.Append(static_cast<char>(c));
    Advance();
  }
  return line;
}

void TextFile::SkipLineEnd() {
  for (int c = Peek(); c >= 0; c = Peek()) {
    Advance();
    if (c == '\r') {
      if (Peek() == '\n') Advance();
      return;
    }
  }
}

// --- Writing ---------------------------------------------------------------

void TextFile::WriteText(std::string_view text) {
  if (mode_ != Mode::kWriting) return;
  while (!text.empty()) {
    if (write_size_ == kBufferSize) Flush();
    std::size_t n = kBufferSize - write_size_;
    if (n > text.size()) n = text.size();
    std::memcpy(buffer_ + write_size_, text.data(), n);
    write_size_ += n;
    text.remove_prefix(n);
  }
}

void TextFile::WriteLineEnd() { WriteText("\r\n"); }

void TextFile::Flush() {
  if (write_size_ == 0) return;
  if (!position_ready_) {
    // First bytes of this opening: apply a pending 0x1A cut, then go to
    // the end of the file.
    std::int64_t end = cut_at_;
    platform::IoResult result;
    if (end >= 0) {
      result = platform_->Truncate(file_, end);
    } else {
      result = platform_->FileSize(file_, &end);
    }
    if (result.ok()) result = platform_->Seek(file_, end);
    if (!result.ok()) {
      Record(result);
      write_size_ = 0;
      return;
    }
    position_ready_ = true;
  }
  Record(platform_->Write(file_, buffer_, write_size_));
  write_size_ = 0;
}

// --- Work-file values --------------------------------------------------------

std::int32_t ReadIntegerField(TextFile& file) {
  std::int32_t value = file.ReadInteger();
  file.SkipLineEnd();
  return value;
}

ShortText ReadTextField(TextFile& file) {
  ShortText value = file.ReadLineText();
  file.SkipLineEnd();
  return value;
}

}  // namespace kavmir
