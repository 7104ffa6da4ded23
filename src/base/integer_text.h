// SPDX-License-Identifier: MIT
//
// TextToInteger: the one text-to-number conversion of the library.
//
// Work-file integers, the hour and minute parts of clock texts, the
// connection speed and the nominal speed are all converted here. Pure
// function: no locale, no state.

#ifndef KAVMIR_BASE_INTEGER_TEXT_H_
#define KAVMIR_BASE_INTEGER_TEXT_H_

#include <cstdint>
#include <string_view>

namespace kavmir {

// Outcome of TextToInteger.
struct IntegerText {
  std::int32_t value = 0;
  // 0 on success; otherwise the 1-based position of the first bad byte
  // (one past the end when the text ends too early).
  std::int32_t error_position = 0;
};

// Converts a whole text to a 32-bit integer. Accepted form: spaces (0x20
// only), an optional "-" or "+", then decimal digits; or, without a sign,
// hexadecimal digits introduced by "$", "x", "X", "0x" or "0X". Success
// needs at least one digit, nothing after the digits, and a value in range:
// decimal within the signed 32-bit range, hexadecimal within 32 bits, taken
// as a signed value. On failure the value is the magnitude gathered from the
// digits before the bad byte, without its sign. A sign followed by a
// hexadecimal prefix fails at the prefix: a hexadecimal value takes no sign.
IntegerText TextToInteger(std::string_view text);

}  // namespace kavmir

#endif  // KAVMIR_BASE_INTEGER_TEXT_H_
