// SPDX-License-Identifier: MIT
//
// Work-file records read field by field: what the record readers of the
// reports (session_record, link_record, traffic_record) include, and
// nothing else does.
//
// Divisions: FieldCursor, the fields of a record that lie whole in the
// block in hand, taken with a position of its own; FileFields, the same
// fields the general way through TextFile; ReadRecord, which tries the one
// and falls back on the other.
//
// A record's layout is written once, as a function of a `fields` object
// that offers Integer, Text and Skip:
//
//   bool ok = ReadRecord(file, [&](auto& fields) {
//     return fields.Integer(&record.flags) && fields.Text(&record.address) &&
//            fields.Skip() && ...;
//   });
//
// Each field is a value on a line of its own and the line end behind it:
// what TextFile::ReadInteger or ReadLineText, then SkipLineEnd, give.

#ifndef KAVMIR_TEXTFILE_RECORD_READER_H_
#define KAVMIR_TEXTFILE_RECORD_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/short_text.h"
#include "textfile/text_file.h"

// Forces a small routine of the inner loops inline.
#if defined(__GNUC__)
#define KAVMIR_ALWAYS_INLINE __attribute__((always_inline))
#else
#define KAVMIR_ALWAYS_INLINE
#endif

namespace kavmir {

// --- FieldCursor
// ---------------------------------------------------------------

// The fields of a work file that lie whole in the block in hand, read with
// a position of their own: a record is read field by field through a
// cursor, and what it read counts only when the whole record was there.
// Each field is what the general way would give; a field the cursor cannot
// take that way (it runs past the block, or is anything but plain) makes
// it return false, and the record is read again the general way.
//
// The line ends come from the block's CR bits (one bit a byte, made once a
// block): the next field's CR is the next bit set, so finding it waits for
// nothing but that bit.
class FieldCursor {
 public:
  // REQUIRES: cr_bits holds the CR bits of block[0, size), one word for
  // each 64 bytes begun.
  FieldCursor(const char* block, std::size_t at, std::size_t size,
              const std::uint64_t* cr_bits)
      : block_(block),
        at_(at),
        size_(size),
        bits_(cr_bits),
        word_(at / 64),
        pending_(cr_bits[at / 64] & (~std::uint64_t{0} << (at % 64))) {}

  // A sign and at most 10 digits, then CR LF, the value in range: exactly
  // what TextToInteger takes without complaint.
  [[nodiscard]] bool Integer(std::int32_t* value);
  // The bytes up to the next CR (at most 255 kept), then past the CR and
  // an LF behind it; the CR and the byte behind it must be in the block.
  [[nodiscard]] bool Text(ShortText* value);
  // The same, the text not kept.
  [[nodiscard]] bool Skip();

  std::size_t position() const { return at_; }

 private:
  // The next CR at or behind the field's start; false when the block has
  // none, or the byte behind it is not in the block.
  bool NextCr(std::size_t* cr);
  // Moves behind the CR at `cr` and an LF right after it.
  void PassLineEnd(std::size_t cr) {
    at_ = cr + 1 + (block_[cr + 1] == '\n' ? 1 : 0);
  }

  const char* block_;
  std::size_t at_;    // the next field's first byte
  std::size_t size_;  // bytes in the block
  const std::uint64_t* bits_;
  std::size_t word_;       // the word of bits_ in hand
  std::uint64_t pending_;  // its CR bits at or behind at_
};

KAVMIR_ALWAYS_INLINE inline bool FieldCursor::NextCr(std::size_t* cr) {
  while (pending_ == 0) {
    if (++word_ * 64 >= size_) return false;
    pending_ = bits_[word_];
  }
  const std::size_t at =
      word_ * 64 + static_cast<std::size_t>(std::countr_zero(pending_));
  if (at + 1 >= size_) return false;  // the byte behind the CR
  pending_ &= pending_ - 1;
  *cr = at;
  return true;
}

KAVMIR_ALWAYS_INLINE inline bool FieldCursor::Integer(std::int32_t* value) {
  std::size_t cr = 0;
  if (!NextCr(&cr) || block_[cr + 1] != '\n') return false;
  const char* const from = block_ + at_;
  const std::size_t length = cr - at_;
  if (length >= 1 && length <= 8 && at_ + 8 <= size_) {
    // Up to eight digits, in a few word operations with no branch per
    // digit: each byte 0x30..0x39 has the high nibble 3, and keeps it with
    // 6 added; the digits' values, the first (most significant) in the
    // lowest byte, moved up so that the bytes below stand for leading
    // zeros; then pairs, fours and eights of digits combined.
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t mask =
          length == 8 ? ~0ull : (std::uint64_t{1} << (8 * length)) - 1;
      constexpr std::uint64_t kZeros = 0x3030303030303030ull;
      constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
      if ((word & kHighNibbles & mask) == (kZeros & mask) &&
          ((word + 0x0606060606060606ull) & kHighNibbles & mask) ==
              (kZeros & mask)) {
        std::uint64_t v = ((word & mask) - (kZeros & mask))
                          << (8 * (8 - length));
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
             (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
            32;
        *value = static_cast<std::int32_t>(v);  // below 10^8
        PassLineEnd(cr);
        return true;
      }
    }
  }
  // A sign and up to ten digits, one by one.
  const char* p = from;
  const char* const end = block_ + cr;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (p == end || end - p > 10) return false;
  std::uint64_t magnitude = 0;
  for (; p < end; ++p) {
    const auto digit = static_cast<unsigned char>(*p - '0');
    if (digit >= 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  const auto bits = static_cast<std::uint32_t>(magnitude);
  *value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  PassLineEnd(cr);
  return true;
}

KAVMIR_ALWAYS_INLINE inline bool FieldCursor::Text(ShortText* value) {
  std::size_t cr = 0;
  if (!NextCr(&cr)) return false;
  const std::size_t length = cr - at_;
  const std::size_t kept =
      length < ShortText::kCapacity ? length : ShortText::kCapacity;
  if (kept <= 32 && at_ + 32 <= size_) {
    // A short text: one copy of fixed size (the bytes behind the text land
    // in the value's room and are not part of it).
    std::memcpy(value->data_for_writing(), block_ + at_, 32);
  } else {
    std::memcpy(value->data_for_writing(), block_ + at_, kept);
  }
  value->set_size(kept);
  PassLineEnd(cr);
  return true;
}

KAVMIR_ALWAYS_INLINE inline bool FieldCursor::Skip() {
  std::size_t cr = 0;
  if (!NextCr(&cr)) return false;
  PassLineEnd(cr);
  return true;
}

// --- FileFields
// ----------------------------------------------------------------

// The fields the general way: every field succeeds (the reading goes on
// past a value that does not convert), and the record remembers whether
// every one converted.
class FileFields {
 public:
  explicit FileFields(TextFile& file) : file_(file) {}

  bool Integer(std::int32_t* value) {
    *value = file_.ReadInteger();
    file_.SkipLineEnd();
    return true;
  }
  bool Text(ShortText* value) {
    file_.ReadLineText(value);
    file_.SkipLineEnd();
    return true;
  }
  bool Skip() {
    file_.SkipLineEnd();
    return true;
  }

 private:
  TextFile& file_;
};

// --- ReadRecord
// ----------------------------------------------------------------

// Reads one record: `read(fields)` reads its fields in order. First through
// a cursor over the block in hand; when the record does not lie whole in
// it (or a value does not convert), again from its start the general way.
// True when every value converted and every byte was read; false when a
// value did not convert (it reads as 0) or reading failed (what is left
// reads as 0 and empty).
template <typename Read>
bool ReadRecord(TextFile& file, Read read) {
  TextFile::Block block = file.block_in_hand();
  if (block.at < block.size) {
    FieldCursor cursor(block.data, block.at, block.size, block.cr_bits);
    if (read(cursor)) {
      file.MoveInBlock(cursor.position());
      return true;
    }
  }
  const std::uint64_t failures = file.failures();
  FileFields fields(file);
  (void)read(fields);
  return file.failures() == failures;
}

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_RECORD_READER_H_
