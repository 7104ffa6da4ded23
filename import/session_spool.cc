// SPDX-License-Identifier: MIT

#include "session_spool.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <random>

#if __has_include(<unistd.h>)
#include <unistd.h>
#else
#include <io.h>
#endif

namespace kavmir_import {
namespace {

// Block size of 65536 bytes: Write flushes once the buffer reaches it, and Fill reads this many
// bytes at a time on top of any unparsed tail.
constexpr std::size_t kBlock = 1 << 16;

// Base-128 with the low seven bits first and the high bit set on every byte but the last: 300
// becomes 0xAC 0x02. A 64-bit value takes at most ten bytes, which is the limit ReadVarint
// enforces.
void PutVarint(std::uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// Maps signed to unsigned so that small magnitudes of either sign stay one byte: 0→0, -1→1, 1→2,
// -2→3. The right shift gives all ones for negatives and zero otherwise.
std::uint64_t ZigZag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^
         static_cast<std::uint64_t>(value >> 63);
}

// Inverse of ZigZag: 3 gives 1 XOR -1, which is -2.
std::int64_t UnZigZag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^
         -static_cast<std::int64_t>(value & 1);
}

// The length comes first, then the raw bytes, so a text may hold any byte, zero included.
void PutString(std::string_view text, std::string* out) {
  PutVarint(text.size(), out);
  out->append(text);
}

// The time of day is stored as one count of seconds since midnight, so 09:05:10 becomes 32710,
// which Read splits back by division. The year offset goes through ZigZag because it may be
// negative, and the fold flag takes one whole byte.
void PutStamp(const PlacedStamp& p, std::string* out) {
  PutVarint(ZigZag(p.year_offset), out);
  const LogStamp& s = p.stamp;
  PutVarint(static_cast<std::uint64_t>(s.month), out);
  PutVarint(static_cast<std::uint64_t>(s.day), out);
  PutVarint(
      static_cast<std::uint64_t>(s.hour * 3600 + s.minute * 60 + s.second),
      out);
  out->push_back(p.folded ? 1 : 0);
}

}  // namespace

SessionSpool::SessionSpool(std::string folder) : folder_(std::move(folder)) {}

// path_ is non-empty only after a successful Open, so a spool that never opened removes nothing.
SessionSpool::~SessionSpool() {
  if (file_ != nullptr) std::fclose(file_);
  if (!path_.empty()) std::remove(path_.c_str());
}

// O_EXCL makes creation fail rather than reuse an existing file. A name clash (EEXIST) is retried
// with a new random name up to 100 times, while any other error stops at once. O_BINARY, where
// defined, keeps the bytes untranslated.
bool SessionSpool::Open(std::string* error) {
  std::random_device random;
#ifdef O_BINARY
  constexpr int kBinary = O_BINARY;
#else
  constexpr int kBinary = 0;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = folder_ + "/.kavmir-spool-" + std::to_string(random());
    const int fd =
        open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | kBinary, 0600);
    if (fd >= 0) {
      // On success the stream takes over the descriptor; on failure the descriptor is closed here.
      file_ = fdopen(fd, "w+b");
      if (file_ == nullptr) close(fd);
      break;
    }
    if (errno != EEXIST) break;
  }
  // Clearing path_ keeps the destructor from removing a file this spool did not create, such as
  // the one behind the last EEXIST.
  if (file_ == nullptr) {
    *error = "cannot create a temporary file in " + folder_ + ": " +
             std::strerror(errno);
    path_.clear();
    return false;
  }
  // Leaves room for a full block plus the overshoot of the record that crossed the limit, and for
  // Fill's block on top of a leftover tail.
  buffer_.reserve(kBlock * 2);
  return true;
}

bool SessionSpool::Flush(std::string* error) {
  if (!buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    *error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  buffer_.clear();
  return true;
}

// The field order here is the record format. Read parses exactly this order, so any change must be
// made in both. In the flag byte, 1 is outgoing, 2 aborted and 4 killed. In each file's byte, 8 is
// sent and the low bits hold the kind, of which Read keeps two.
bool SessionSpool::Write(const ImportedSession& s, std::string* error) {
  PutVarint(s.sequence, &buffer_);
  PutVarint(ZigZag(s.slot), &buffer_);
  PutStamp(s.start, &buffer_);
  PutStamp(s.end, &buffer_);
  buffer_.push_back(static_cast<char>(
      (s.outgoing ? 1 : 0) | (s.aborted ? 2 : 0) | (s.killed ? 4 : 0)));
  PutString(s.remote, &buffer_);
  PutVarint(s.akas.size(), &buffer_);
  for (const std::string& aka : s.akas) PutString(aka, &buffer_);
  PutString(s.station, &buffer_);
  PutString(s.sysop, &buffer_);
  PutString(s.location, &buffer_);
  PutString(s.mailer, &buffer_);
  PutVarint(s.sent, &buffer_);
  PutVarint(s.received, &buffer_);
  PutVarint(s.files.size(), &buffer_);
  for (const SessionFile& f : s.files) {
    PutString(f.name, &buffer_);
    buffer_.push_back(static_cast<char>((f.sent ? 8 : 0) | f.kind));
    PutVarint(f.size, &buffer_);
  }
  PutVarint(s.source_file, &buffer_);
  PutVarint(static_cast<std::uint64_t>(s.source_line), &buffer_);
  ++count_;
  // Below a block nothing is written and the call returns true.
  return buffer_.size() < kBlock || Flush(error);
}

// The stream is opened "w+b", and C stdio requires a flush or a seek between writing and reading;
// both are done here. buffer_ is empty after Flush, so reading starts from a clean buffer at the
// file's first byte.
bool SessionSpool::Rewind(std::string* error) {
  if (!Flush(error)) return false;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    *error = "cannot read back " + path_ + ": " + std::strerror(errno);
    return false;
  }
  at_ = 0;
  at_end_ = false;
  return true;
}

// Drops the bytes already parsed, keeps the unparsed tail of a record cut at the block edge, and
// appends up to one block. Returns false at end of file, setting *error only when the stream
// reports a read error. Once at the end, later calls return false without reading.
bool SessionSpool::Fill(std::string* error) {
  buffer_.erase(0, at_);
  at_ = 0;
  if (at_end_) return false;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kBlock);
  const std::size_t n = std::fread(buffer_.data() + had, 1, kBlock, file_);
  buffer_.resize(had + n);
  if (n == 0) {
    if (std::ferror(file_)) {
      *error = "cannot read back " + path_ + ": " + std::strerror(errno);
    }
    at_end_ = true;
    return false;
  }
  return true;
}

// Returns false when the buffer runs out mid-number, which Read treats as "fill and retry", or
// after ten bytes that all carry the continuation bit. at_ is left advanced on failure, and Read
// restores it.
bool SessionSpool::ReadVarint(std::uint64_t* value) {
  std::uint64_t result = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at_ >= buffer_.size()) return false;
    const auto byte = static_cast<unsigned char>(buffer_[at_++]);
    result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) {
      *value = result;
      return true;
    }
  }
  return false;
}

bool SessionSpool::ReadString(std::string* value) {
  std::uint64_t size = 0;
  // Comparing against the bytes still buffered rejects a length that runs past the buffer, which
  // likewise leads Read to fill and retry.
  if (!ReadVarint(&size) || size > buffer_.size() - at_) return false;
  value->assign(buffer_, at_, static_cast<std::size_t>(size));
  at_ += static_cast<std::size_t>(size);
  return true;
}

// Each attempt parses from at_. On any shortfall it puts at_ back to the record's start and
// refills. A clean end, with every byte used, returns false with *error untouched, so *error must
// be empty on entry for the cut-short check to work.
bool SessionSpool::Read(ImportedSession* s, std::string* error) {
  // A record is never larger than what is buffered plus a block unless its
  // texts are: fill until the record parses or the file ends.
  while (true) {
    const std::size_t start = at_;
    std::uint64_t v = 0;
    // The && chain stops at the first failure. Values already stored into *s are overwritten on
    // the retry.
    bool ok = ReadVarint(&s->sequence) && ReadVarint(&v);
    s->slot = UnZigZag(v);
    for (PlacedStamp* p : {&s->start, &s->end}) {
      std::uint64_t year = 0, month = 0, day = 0, clock = 0;
      ok = ok && ReadVarint(&year) && ReadVarint(&month) && ReadVarint(&day) &&
           ReadVarint(&clock) && at_ < buffer_.size();
      if (!ok) break;
      p->year_offset = static_cast<std::int32_t>(UnZigZag(year));
      p->stamp = {static_cast<int>(month), static_cast<int>(day),
                  static_cast<int>(clock / 3600),
                  static_cast<int>(clock / 60 % 60),
                  static_cast<int>(clock % 60)};
      p->folded = buffer_[at_++] != 0;
    }
    std::uint64_t count = 0;
    if (ok && at_ < buffer_.size()) {
      const auto flags = static_cast<unsigned char>(buffer_[at_++]);
      s->outgoing = (flags & 1) != 0;
      s->aborted = (flags & 2) != 0;
      s->killed = (flags & 4) != 0;
      ok = ReadString(&s->remote) && ReadVarint(&count);
    } else {
      ok = false;
    }
    if (ok) {
      // The count is capped at 2^20 akas (2^24 files below) before resizing, which bounds the
      // allocation a damaged count can request.
      s->akas.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 20)));
      for (std::string& aka : s->akas) ok = ok && ReadString(&aka);
      ok = ok && ReadString(&s->station) && ReadString(&s->sysop) &&
           ReadString(&s->location) && ReadString(&s->mailer) &&
           ReadVarint(&s->sent) && ReadVarint(&s->received) &&
           ReadVarint(&count);
    }
    if (ok) {
      s->files.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 24)));
      for (SessionFile& f : s->files) {
        ok = ok && ReadString(&f.name) && at_ < buffer_.size();
        if (!ok) break;
        const auto bits = static_cast<unsigned char>(buffer_[at_++]);
        f.sent = (bits & 8) != 0;
        f.kind = static_cast<TrafficKind>(bits & 3);
        ok = ReadVarint(&f.size);
      }
      std::uint64_t file = 0, line = 0;
      ok = ok && ReadVarint(&file) && ReadVarint(&line);
      s->source_file = static_cast<std::size_t>(file);
      s->source_line = static_cast<std::int64_t>(line);
    }
    // at_ now rests on the next record's first byte.
    if (ok) return true;
    at_ = start;
    if (!Fill(error)) {
      // Leftover bytes with no read error mean the file ended inside a record.
      if (error->empty() && at_ < buffer_.size()) {
        *error = "the temporary file " + path_ + " was cut short";
      }
      return false;
    }
  }
}

}  // namespace kavmir_import
