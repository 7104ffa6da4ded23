// SPDX-License-Identifier: MIT

#include "base/short_text.h"

#include <algorithm>
#include <cstring>

#include "kavmir/kavmir.h"

namespace kavmir {

ShortText ShortText::FromField(const std::uint8_t* field,
                               std::size_t field_size) {
  ShortText text;
  if (field == nullptr || field_size == 0) return text;
  // The length byte is capped to the bytes the field holds after it. Append then caps the result
  // at 255.
  std::size_t n = std::min<std::size_t>(field[0], field_size - 1);
  text.Append(std::string_view(reinterpret_cast<const char*>(field + 1), n));
  return text;
}

void ShortText::StoreInto(std::uint8_t* field) const {
  KavmirSetShortText(field, kFieldSize, bytes_, size_);
}

ShortText& ShortText::AppendRepeated(std::string_view text, std::size_t count) {
  // A single byte goes to the char overload, which stores it as one run.
  if (text.size() == 1) return AppendRepeated(text[0], count);
  // Stops once full. Each Append keeps only what fits, so the last copy may be partial.
  for (std::size_t i = 0; i < count && size_ < kCapacity; ++i) Append(text);
  return *this;
}

ShortText& ShortText::Insert(std::size_t pos, std::string_view text) {
  pos = std::min<std::size_t>(pos, size_);
  // What fits of the inserted text, then what still fits of the old tail.
  const std::size_t inserted = std::min(text.size(), kCapacity - pos);
  // Example: with size 254, pos 1 and "XY", inserted is 2 and kept_tail is min(253, 252) = 252, so
  // the size becomes 255 and the last old byte is dropped.
  const std::size_t kept_tail =
      std::min<std::size_t>(size_ - pos, kCapacity - pos - inserted);
  // memmove, because the old tail and its new place overlap. The tail moves before the text is
  // copied over its start.
  std::memmove(bytes_ + pos + inserted, bytes_ + pos, kept_tail);
  if (inserted > 0) std::memcpy(bytes_ + pos, text.data(), inserted);
  size_ = static_cast<std::uint8_t>(pos + inserted + kept_tail);
  return *this;
}

ShortText& ShortText::Prepend(std::string_view text) { return Insert(0, text); }

ShortText& ShortText::PrependRepeated(char c, std::size_t count) {
  const std::size_t inserted = std::min(count, kCapacity);
  // The old bytes that still fit after the run. The rest of the end is dropped.
  const std::size_t kept = std::min<std::size_t>(size_, kCapacity - inserted);
  std::memmove(bytes_ + inserted, bytes_, kept);
  std::memset(bytes_, c, inserted);
  size_ = static_cast<std::uint8_t>(inserted + kept);
  return *this;
}

ShortText& ShortText::PadRight(std::size_t width) {
  if (size_ < width) AppendRepeated(' ', width - size_);
  return *this;
}

ShortText& ShortText::PadLeft(std::size_t width) {
  if (size_ < width) PrependRepeated(' ', width - size_);
  return *this;
}

ShortText& ShortText::Truncate(std::size_t n) {
  // Only shortens. A larger n leaves the text unchanged.
  if (n < size_) size_ = static_cast<std::uint8_t>(n);
  return *this;
}

void ShortText::DropLast() {
  if (size_ > 0) --size_;
}

ShortText ShortText::Substring(std::size_t pos, std::size_t n) const {
  ShortText result;
  // A start at or past the end gives an empty text, and substr clamps n to the remaining bytes.
  if (pos >= size_) return result;
  result.Append(view().substr(pos, n));
  return result;
}

}  // namespace kavmir
