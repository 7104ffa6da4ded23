// SPDX-License-Identifier: MIT

#include "base/integer_text.h"

#include <cstddef>

namespace kavmir {
namespace {

// Takes either letter case; -1 marks any other byte, and the caller reports that byte as the
// failure position.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Up to nine digits stay below 999,999,999, well within int32, so no overflow check is needed. Any
// non-digit (space, sign, prefix) falls through to the full parse, which starts again from index
// 0.
IntegerText TextToInteger(std::string_view text) {
  // Most texts are one to nine plain digits: always in range.
  if (!text.empty() && text.size() <= 9) {
    std::int32_t value = 0;
    std::size_t k = 0;
    // The unsigned char cast sends bytes below '0' to large values, so one compare rejects bytes
    // on either side of the digits.
    while (k < text.size() && static_cast<unsigned char>(text[k] - '0') < 10) {
      value = value * 10 + (text[k] - '0');
      ++k;
    }
    if (k == text.size()) return {value, 0};
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  bool signed_text = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    signed_text = true;
    ++i;
  }
  bool hex = false;
  // A sign turns off prefix detection, so in "-$1F" the '$' fails the decimal test at position 2.
  if (!signed_text && i < text.size()) {
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
      hex = true;
      ++i;
    } else if (text[i] == '0' && i + 1 < text.size() &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      hex = true;
      i += 2;
    }
  }
  // Magnitudes up to 2^32 - 1 (hexadecimal) or 2^31 (negative decimal).
  const std::uint64_t limit =
      hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  bool any_digit = false;
  // The value is the magnitude gathered so far, kept as 32 bits: "-21474836480" stops at its last
  // digit with 2147483648, which reads back as kMin.
  auto failure = [&](std::size_t index) {
    IntegerText result;
    result.value =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    result.error_position = static_cast<std::int32_t>(index + 1);
    return result;
  };
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i])
                    : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return failure(i);
    // The magnitude never exceeds 0xFFFFFFFF before this step, so multiplying by 16 cannot
    // overflow 64 bits.
    std::uint64_t next =
        magnitude * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
    // Fails at the digit that crosses the limit: for "2147483648" the magnitude is 214748364 at
    // index 9, so the position is 10.
    if (next > limit) return failure(i);
    magnitude = next;
    any_digit = true;
  }
  // An empty text gives position 1, and "-" gives 2.
  if (!any_digit) return failure(text.size());
  IntegerText result;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  // Negating in unsigned arithmetic keeps 0x80000000 as 0x80000000, which becomes kMin.
  if (negative) bits = 0u - bits;
  result.value = static_cast<std::int32_t>(bits);  // modular since C++20
  return result;
}

}  // namespace kavmir
