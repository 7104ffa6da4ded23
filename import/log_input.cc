// SPDX-License-Identifier: MIT

#include "log_input.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "read_ahead.h"

namespace kavmir_import {
namespace {

constexpr std::size_t kBlockBytes = 1 << 18;  // decoded bytes a refill asks for
constexpr std::size_t kRawBytes = 1 << 17;    // compressed bytes a read takes

}  // namespace

// One open file: its raw bytes, inflated when they are gzip.
class LogInput::Source : public BlockSource {
 public:
  ~Source() override {
    if (inflating_) inflateEnd(&z_);
    if (file_ != nullptr && owned_) std::fclose(file_);
  }

  // Opens `path` ("-" for standard input) and looks at its first bytes.
  static std::unique_ptr<Source> Open(const std::string& path,
                                      std::string* error) {
    auto source = std::unique_ptr<Source>(new Source);
    source->name_ = path == "-" ? "standard input" : path;
    if (path == "-") {
      source->file_ = BinaryStandardInput();
      source->owned_ = false;
    } else {
      source->file_ = std::fopen(path.c_str(), "rb");
      if (source->file_ == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
      }
    }
    source->raw_.resize(kRawBytes);
    if (!source->FillRaw(error)) return nullptr;
    if (source->raw_end_ >= 2 &&
        static_cast<unsigned char>(source->raw_[0]) == 0x1F &&
        static_cast<unsigned char>(source->raw_[1]) == 0x8B) {
      source->gzip_ = true;
      std::memset(&source->z_, 0, sizeof source->z_);
      // 16 + 15: a gzip wrapper around a deflate stream of any window.
      if (inflateInit2(&source->z_, 16 + MAX_WBITS) != Z_OK) {
        *error = "cannot start decompressing " + source->name_;
        return nullptr;
      }
      source->inflating_ = true;
    }
    return source;
  }

  bool gzip() const { return gzip_; }
  std::uint64_t raw_read() const override { return raw_read_; }

  // Up to `size` decoded bytes into `out`: how many (0 at the end), or -1
  // on an error.
  long Read(char* out, std::size_t size, std::string* error) override {
    if (!gzip_) {
      if (raw_begin_ < raw_end_) {  // the first bytes, read to look at
        const std::size_t n = std::min(size, raw_end_ - raw_begin_);
        std::memcpy(out, raw_.data() + raw_begin_, n);
        raw_begin_ += n;
        return static_cast<long>(n);
      }
      // The rest straight into the caller's block, not through raw_.
      std::size_t got = 0;
      return ReadFile(out, size, &got, error) ? static_cast<long>(got) : -1;
    }
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(size);
    while (z_.avail_out == size) {
      if (raw_begin_ == raw_end_) {
        if (!FillRaw(error)) return -1;
        if (raw_end_ == 0) {  // the end of the file
          if (member_open_) {
            *error = name_ +
                     " ends inside its compressed data (a cut or "
                     "unfinished gzip file)";
            return -1;
          }
          return 0;
        }
      }
      if (!member_open_) {  // a new member, or bytes after the last one
        if (static_cast<unsigned char>(raw_[raw_begin_]) != 0x1F) {
          raw_begin_ = raw_end_ = 0;  // padding after the data: gzip ignores it
          at_end_ = true;
          return 0;
        }
        inflateReset(&z_);
        member_open_ = true;
      }
      z_.next_in = reinterpret_cast<Bytef*>(raw_.data() + raw_begin_);
      z_.avail_in = static_cast<uInt>(raw_end_ - raw_begin_);
      const int result = inflate(&z_, Z_NO_FLUSH);
      raw_begin_ = raw_end_ - z_.avail_in;
      if (result == Z_STREAM_END) {
        member_open_ = false;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        *error = name_ + " holds damaged compressed data" +
                 (z_.msg != nullptr ? std::string(" (") + z_.msg + ")" : "");
        return -1;
      }
    }
    return static_cast<long>(size - z_.avail_out);
  }

 private:
  Source() = default;

  // Reads the next raw bytes into raw_; raw_end_ is 0 at the end of the
  // file.
  bool FillRaw(std::string* error) {
    raw_begin_ = 0;
    return ReadFile(raw_.data(), raw_.size(), &raw_end_, error);
  }

  // Reads up to `size` bytes of the file into `out`; *got is 0 at the end
  // of the file.
  bool ReadFile(char* out, std::size_t size, std::size_t* got,
                std::string* error) {
    *got = 0;
    if (at_end_) return true;
    *got = std::fread(out, 1, size, file_);
    raw_read_ += *got;
    if (*got == 0) {
      if (std::ferror(file_)) {
        *error = "cannot read " + name_ + ": " + std::strerror(errno);
        return false;
      }
      at_end_ = true;
    }
    return true;
  }

  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = true;
  bool gzip_ = false;
  bool inflating_ = false;
  bool member_open_ = true;  // a gzip file starts inside its first member
  bool at_end_ = false;
  z_stream z_;
  std::vector<char> raw_;
  std::size_t raw_begin_ = 0;
  std::size_t raw_end_ = 0;
  std::uint64_t raw_read_ = 0;
};

LogInput::LogInput(std::vector<std::string> paths, Reading reading)
    : paths_(std::move(paths)),
      reading_(reading),
      gzip_(paths_.size(), false) {}

LogInput::~LogInput() = default;

std::uint64_t LogInput::bytes_read() const {
  return bytes_read_ + (source_  ? source_->raw_read()
                        : ahead_ ? ahead_->raw_read()
                                 : 0);
}

bool LogInput::was_gzip(std::size_t file) const {
  return file < gzip_.size() && gzip_[file];
}

bool LogInput::OpenNext() {
  bytes_read_ += source_  ? source_->raw_read()
                 : ahead_ ? ahead_->raw_read()
                          : 0;
  source_.reset();
  ahead_.reset();  // its worker stopped and joined
  if (next_file_ >= paths_.size()) return false;
  source_ = Source::Open(paths_[next_file_], &error_);
  if (!source_) return false;
  gzip_[next_file_] = source_->gzip();
  if (reading_ == Reading::kAhead && paths_[next_file_] != "-") {
    std::unique_ptr<BlockSource> source = std::move(source_);
    ahead_ = ReadAhead::Start(&source, kBlockBytes);
    // No thread to be had: this thread reads the file.
    if (!ahead_) source_.reset(static_cast<Source*>(source.release()));
  }
  ++next_file_;
  line_number_ = 0;
  begin_ = end_ = 0;
  carry_.clear();
  skipping_ = false;
  return true;
}

bool LogInput::Refill() {
  long n = 0;
  if (ahead_) {
    n = ahead_->Next(&data_, &error_);
  } else {
    if (block_.empty()) block_.resize(kBlockBytes);
    n = source_->Read(block_.data(), block_.size(), &error_);
    data_ = block_.data();
  }
  if (n <= 0) return false;
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LogInput::Next(LogLine* line) {
  if (!error_.empty()) return false;
  if (clear_carry_) {  // the caller is done with the line handed out last
    carry_.clear();
    clear_carry_ = false;
  }
  if ((!source_ && !ahead_) || file_done_) {
    file_done_ = false;
    if (!OpenNext()) return false;
  }
  while (true) {
    if (begin_ < end_) {
      const char* first = data_ + begin_;
      const auto* newline =
          static_cast<const char*>(std::memchr(first, '\n', end_ - begin_));
      if (newline != nullptr) {
        std::string_view bytes(first,
                               static_cast<std::size_t>(newline - first));
        begin_ += bytes.size() + 1;
        if (!carry_.empty() || skipping_) {
          // The line began in an earlier block.
          if (!skipping_) {
            const std::size_t room = kMaxLineBytes - carry_.size();
            if (bytes.size() > room) ++lines_cut_;
            carry_.append(bytes.substr(0, room));
          }
          skipping_ = false;
          bytes = carry_;
          clear_carry_ = true;
        } else if (bytes.size() > kMaxLineBytes) {
          bytes = bytes.substr(0, kMaxLineBytes);
          ++lines_cut_;
        }
        return Hand(bytes, line);
      }
      // The rest of the block begins a line: keep it, up to the limit.
      if (!skipping_) {
        const std::size_t rest = end_ - begin_;
        const std::size_t room = kMaxLineBytes - carry_.size();
        carry_.append(first, std::min(rest, room));
        if (rest > room) {
          skipping_ = true;
          ++lines_cut_;
        }
      }
      begin_ = end_;
    }
    if (Refill()) continue;
    if (!error_.empty()) return false;
    if (!carry_.empty() || skipping_) {  // the end of a file ends its line
      skipping_ = false;
      clear_carry_ = true;
      file_done_ = true;
      return Hand(carry_, line);
    }
    if (!OpenNext()) return false;
  }
}

bool LogInput::Hand(std::string_view bytes, LogLine* line) {
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  line->bytes = bytes;
  line->file = next_file_ - 1;
  line->number = ++line_number_;
  return true;
}

}  // namespace kavmir_import
