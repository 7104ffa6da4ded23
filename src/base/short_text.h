// SPDX-License-Identifier: MIT
//
// ShortText: the one string type of the library.
//
// A ShortText holds at most 255 bytes, as the length-prefixed text fields of
// the host's records do. Every text the library builds is a ShortText, so
// every built line is limited to 255 characters: appending past the limit
// drops the excess silently. Bytes are CP866 and are never translated.
//
// Plain value type, no heap. Making one sets only its length, and a copy
// copies only the bytes in use, so texts are cheap to make and to pass.

#ifndef KAVMIR_BASE_SHORT_TEXT_H_
#define KAVMIR_BASE_SHORT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavmir {

// Copies n bytes; the short texts of table cells in at most two moves
// each, without a call. (GCC, seeing a small source array, warns of the
// moves for lengths it cannot rule out but that never reach them.)
namespace text_detail {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
template <std::size_t kBytes>
inline void Move(char* to, const char* from) {
  char bytes[kBytes];
  std::memcpy(bytes, from, kBytes);
  std::memcpy(to, bytes, kBytes);
}
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    Move<8>(to, from);
    Move<8>(to + n - 8, from + n - 8);
  } else if (n >= 4 && n < 8) {
    Move<4>(to, from);
    Move<4>(to + n - 4, from + n - 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The appends of both text kinds, on a position `at` with `room` bytes left
// before the 255-byte limit; each returns how many bytes it added, which
// is all of them or as many as fit.
//
// A run of at most kShortRun bytes (a cell's padding) is stored in one
// move of fixed size when `writable` bytes (room and any margin behind
// it) take it; the bytes past the run are not part of the text.
inline constexpr std::size_t kShortRun = 32;

inline std::size_t PutText(char* at, std::size_t room, std::string_view text) {
  const std::size_t n = text.size() < room ? text.size() : room;
  CopyBytes(at, text.data(), n);
  return n;
}
inline std::size_t PutRun(char* at, std::size_t room, std::size_t writable,
                          char c, std::size_t count) {
  const std::size_t n = count < room ? count : room;
  std::memset(at, c, n <= kShortRun && writable >= kShortRun ? kShortRun : n);
  return n;
}
// Overwrites the byte before `at` when there is one (`size` > 0).
inline void PutLast(char* at, std::size_t size, std::string_view byte1) {
  if (size > 0 && !byte1.empty()) at[-1] = byte1[0];
}
}  // namespace text_detail

class ShortText {
 public:
  static constexpr std::size_t kCapacity = 255;
  // Size of a ShortText field in a host record: length byte + 255 bytes.
  static constexpr std::size_t kFieldSize = 256;

  // The bytes behind size() are never read, so they are left unset.
  ShortText() {}  // NOLINT(cppcoreguidelines-pro-type-member-init)
  // Takes the first 255 bytes of `text`.
  ShortText(std::string_view text) { Append(text); }  // NOLINT
  ShortText(const ShortText& other) : size_(other.size_) {
    std::memcpy(bytes_, other.bytes_, size_);
  }
  ShortText& operator=(const ShortText& other) {
    size_ = other.size_;
    std::memmove(bytes_, other.bytes_, size_);
    return *this;
  }

  // Reads a length-prefixed field of `field_size` bytes (length byte
  // included). The counted length is capped to what the field can hold, so
  // a two-character hour field (3 bytes) is never read past its end.
  static ShortText FromField(const std::uint8_t* field,
                             std::size_t field_size = kFieldSize);

  // Stores the text as a length-prefixed field: the length byte and the
  // characters; the bytes behind them are left as they were.
  void StoreInto(std::uint8_t* field) const;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return bytes_; }
  std::string_view view() const { return {bytes_, size_}; }
  char operator[](std::size_t i) const { return bytes_[i]; }

  // Appends as much of `text` as fits; the excess is dropped.
  ShortText& Append(std::string_view text) {
    size_ = static_cast<std::uint8_t>(
        size_ + text_detail::PutText(bytes_ + size_, kCapacity - size_, text));
    return *this;
  }
  ShortText& Append(char c) {
    if (size_ < kCapacity) bytes_[size_++] = c;
    return *this;
  }

  // For routines that fill the text in place: room for kCapacity bytes at
  // data_for_writing(), then set_size(n). REQUIRES: n <= kCapacity.
  char* data_for_writing() { return bytes_; }
  void set_size(std::size_t n) { size_ = static_cast<std::uint8_t>(n); }
  // Appends `count` copies of `text` (bounded by the capacity).
  ShortText& AppendRepeated(std::string_view text, std::size_t count);
  ShortText& AppendRepeated(char c, std::size_t count) {
    const std::size_t room = kCapacity - size_;
    size_ = static_cast<std::uint8_t>(
        size_ + text_detail::PutRun(bytes_ + size_, room, room, c, count));
    return *this;
  }

  // Puts text in front; whatever no longer fits at the end is dropped.
  ShortText& Prepend(std::string_view text);
  ShortText& PrependRepeated(char c, std::size_t count);

  // Spaces at the end until the text is `width` long (never cuts).
  ShortText& PadRight(std::size_t width);
  // Spaces in front until the text is `width` long (never cuts).
  ShortText& PadLeft(std::size_t width);
  // Keeps the first `n` bytes.
  ShortText& Truncate(std::size_t n);
  // Cut to `width` when longer, spaces up to `width` when shorter.
  ShortText& FitRight(std::size_t width) {
    return Truncate(width).PadRight(width);
  }

  // Overwrites the last byte; nothing when empty.
  void ReplaceLast(std::string_view byte1) {
    text_detail::PutLast(bytes_ + size_, size_, byte1);
  }
  // Removes the last byte when there is one.
  void DropLast();
  // Inserts `text` before byte `pos` (0-based, clamped to size()).
  ShortText& Insert(std::size_t pos, std::string_view text);

  // Bytes [pos, pos + n) clamped to the text.
  ShortText Substring(std::size_t pos, std::size_t n) const;

  friend bool operator==(const ShortText& a, const ShortText& b) {
    return a.view() == b.view();
  }

 private:
  std::uint8_t size_ = 0;
  char bytes_[kCapacity];  // bytes_[0, size_) are the text
};

// Builds a text in one go, such as a table row, with the appends of
// ShortText and its limit of 255 bytes, into a Room the caller holds. The
// builder itself is only a position: kept in registers while the appends
// run, rather than reread from memory after each move of bytes.
class TextBuilder {
 public:
  static constexpr std::size_t kCapacity = ShortText::kCapacity;
  // 255 bytes and a margin, into which short runs are stored whole.
  struct Room {
    char bytes[kCapacity + text_detail::kShortRun];
  };

  explicit TextBuilder(Room* room)
      : begin_(room->bytes),
        at_(room->bytes),
        limit_(room->bytes + kCapacity) {}

  std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }
  std::string_view view() const { return {begin_, size()}; }

  // As much of `text` as fits; the excess is dropped.
  TextBuilder& Append(std::string_view text) {
    at_ += text_detail::PutText(at_, room(), text);
    return *this;
  }
  TextBuilder& Append(char c) {
    if (at_ < limit_) *at_++ = c;
    return *this;
  }
  // `count` copies of c, as many as fit.
  TextBuilder& AppendRepeated(char c, std::size_t count) {
    at_ += text_detail::PutRun(at_, room(), room() + kMargin, c, count);
    return *this;
  }
  // `text` cut to `width`, or followed by spaces up to it (a cell of a
  // fixed width).
  TextBuilder& AppendFitted(std::string_view text, std::size_t width) {
    const std::size_t kept = text.size() < width ? text.size() : width;
    return Append(text.substr(0, kept)).AppendRepeated(' ', width - kept);
  }
  // `text` followed by spaces up to `width`; a longer one whole.
  TextBuilder& AppendPadded(std::string_view text, std::size_t width) {
    Append(text);
    return text.size() < width ? AppendRepeated(' ', width - text.size())
                               : *this;
  }
  // Spaces up to `width`, then `text`; a longer one whole.
  TextBuilder& AppendRightAligned(std::string_view text, std::size_t width) {
    if (text.size() < width) AppendRepeated(' ', width - text.size());
    return Append(text);
  }
  // Overwrites the last byte; nothing when empty.
  void ReplaceLast(std::string_view byte1) {
    text_detail::PutLast(at_, size(), byte1);
  }

 private:
  static constexpr std::size_t kMargin = text_detail::kShortRun;
  std::size_t room() const { return static_cast<std::size_t>(limit_ - at_); }

  char* begin_;
  char* at_;
  char* limit_;
};

}  // namespace kavmir

#endif  // KAVMIR_BASE_SHORT_TEXT_H_
