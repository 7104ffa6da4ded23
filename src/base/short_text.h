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
    const std::size_t room = kCapacity - size_;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(bytes_ + size_, text.data(), n);
    size_ = static_cast<std::uint8_t>(size_ + n);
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
  ShortText& AppendRepeated(char c, std::size_t count);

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

  // Overwrites the last byte; REQUIRES: !empty().
  void ReplaceLast(std::string_view byte1);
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

}  // namespace kavmir

#endif  // KAVMIR_BASE_SHORT_TEXT_H_
