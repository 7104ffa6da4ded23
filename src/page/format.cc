// SPDX-License-Identifier: MIT

#include "page/format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/integer_text.h"

namespace kavmir {
namespace {

std::size_t ClampWidth(int width) {
  if (width < 0) return 0;
  if (width > static_cast<int>(ShortText::kCapacity))
    return ShortText::kCapacity;
  return static_cast<std::size_t>(width);
}

// --- Fixed-point digits
// -------------------------------------------------------

// A non-negative decimal number 0.d1d2...dn x 10^point, with at most 18
// significant digits (one more when rounding carries into a new place).
struct Digits {
  static constexpr int kMax = 19;
  char digits[kMax] = {};
  int count = 0;
  int point = 0;

  // The digit at `index` (0 for the first), '0' outside the digits held.
  char At(int index) const {
    return index >= 0 && index < count ? digits[index] : '0';
  }
};

// |x| taken to 18 significant digits, the 18th rounded to nearest with
// halves to even on the exact binary value: what std::to_chars gives in
// scientific form with 17 digits after the point ("d.ddd...de+XX").
// REQUIRES: x finite.
Digits SignificantDigits(double x) {
  char text[32];
  const std::to_chars_result out =
      std::to_chars(text, text + sizeof text, std::fabs(x),
                    std::chars_format::scientific, 17);
  Digits d;
  const char* p = text;
  for (; p < out.ptr && *p != 'e'; ++p) {
    if (*p != '.' && d.count < 18) d.digits[d.count++] = *p;
  }
  int exponent = 0;
  bool negative = false;
  if (p < out.ptr) ++p;  // the 'e'
  if (p < out.ptr && (*p == '+' || *p == '-')) negative = *p++ == '-';
  for (; p < out.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  d.point = (negative ? -exponent : exponent) + 1;
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
  if (d.count == 0) d.point = 0;
  return d;
}

// Adds one unit in the last digit held.
void IncrementLast(Digits* d) {
  int i = d->count - 1;
  while (i >= 0 && d->digits[i] == '9') {
    d->digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++d->digits[i];
    return;
  }
  // All nines: 0.999 becomes 0.1000 x 10 (the trailing zeros are harmless).
  std::memmove(d->digits + 1, d->digits, static_cast<std::size_t>(d->count));
  d->digits[0] = '1';
  if (d->count < Digits::kMax) ++d->count;
  ++d->point;
}

// Keeps `decimals` decimals, a dropped half or more rounding away from 0.
void RoundDecimalsHalfUp(Digits* d, int decimals) {
  const int keep = d->point + decimals;
  if (keep >= d->count) return;
  if (keep < 0) {
    d->count = 0;
    return;
  }
  const bool up = d->digits[keep] >= '5';
  d->count = keep;
  if (!up) return;
  if (keep == 0) {
    d->digits[0] = '1';
    d->count = 1;
    ++d->point;
    return;
  }
  IncrementLast(d);
}

// 10^0 .. 10^9, exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                   1e5, 1e6, 1e7, 1e8, 1e9};

// Writes `value` with `places` decimals ("0" before the point at least) at
// `out`, which has room for 32 bytes; returns the length.
std::size_t FixedDigits(std::uint64_t value, int places, char* out) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count <= places) digits[count++] = '0';  // one integer digit at least
  std::size_t n = 0;
  for (int i = count - 1; i >= 0; --i) {
    out[n++] = digits[i];
    if (i == places && places > 0) out[n++] = '.';
  }
  return n;
}

// FormatFixed without the big steps, where the result can be told
// exactly: |x| x 10^decimals is below 2^40 (so computing it errs by less
// than 2^-13) and its fraction is more than 1/1024 away from a half (so
// neither that error nor taking x to 18 digits can move it across the
// half). Otherwise false, and the exact way is taken.
bool FastFixed(double x, int places, ShortText* text) {
  if (places > 9) return false;
  const double scaled = std::fabs(x) * kPowersOfTen[places];
  if (!(scaled < 1099511627776.0)) return false;
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= 1.0 / 1024) return false;
  char out[40];
  std::size_t n = 0;
  if (std::signbit(x)) out[n++] = '-';
  n += FixedDigits(whole + (fraction > 0.5 ? 1 : 0), places, out + n);
  text->Append(std::string_view(out, n));
  return true;
}

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// The most digits of a 32-bit unsigned integer.
constexpr std::size_t kUnsignedDigits =
    std::numeric_limits<std::uint32_t>::digits10 + 1;

// The digits of v at `out` (room for kUnsignedDigits bytes), two at a time
// from the last; returns how many.
std::size_t UnsignedDigits(std::uint32_t v, char* out) {
  char digits[kUnsignedDigits];
  char* first = digits + sizeof digits;
  while (v >= 100) {
    first -= 2;
    std::memcpy(first, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    first -= 2;
    std::memcpy(first, kDigitPairs + 2 * v, 2);
  } else {
    *--first = static_cast<char>('0' + v);
  }
  const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return count;
}

// A clock part at `out`: at least two digits, a "0" in front of a single
// one. Returns the length.
std::size_t TwoDigits(std::int32_t n, char* out) {
  if (n >= 0 && n < 10) {
    out[0] = '0';
    out[1] = static_cast<char>('0' + n);
    return 2;
  }
  return IntegerDigits(n, out);
}

}  // namespace

std::size_t IntegerDigits(std::int32_t n, char* out) {
  std::size_t length = 0;
  if (n < 0) out[length++] = '-';
  return length + UnsignedDigits(n < 0 ? 0u - static_cast<std::uint32_t>(n)
                                       : static_cast<std::uint32_t>(n),
                                 out + length);
}

ShortText FormatInteger(std::int32_t n, int width) {
  char digits[11];
  ShortText text(std::string_view(digits, IntegerDigits(n, digits)));
  return text.PadLeft(ClampWidth(width));
}

ShortText FormatFixed(double x, int width, int decimals) {
  ShortText text;
  if (std::isnan(x)) {
    text.Append("Nan");
  } else if (std::isinf(x)) {
    text.Append(x > 0 ? "+Inf" : "-Inf");
  } else {
    const int places = static_cast<int>(ClampWidth(decimals));
    if (FastFixed(x, places, &text)) return text.PadLeft(ClampWidth(width));
    Digits d = SignificantDigits(x);
    RoundDecimalsHalfUp(&d, places);
    if (std::signbit(x)) text.Append('-');
    if (d.point <= 0) {
      text.Append('0');
    } else {
      for (int i = 0; i < d.point && text.size() < ShortText::kCapacity; ++i) {
        text.Append(d.At(i));
      }
    }
    if (places > 0) {
      text.Append('.');
      for (int j = 0; j < places && text.size() < ShortText::kCapacity; ++j) {
        text.Append(d.At(d.point + j));
      }
    }
  }
  return text.PadLeft(ClampWidth(width));
}

std::size_t ByteCountText(std::int32_t n, ByteUnit with_unit, char* out) {
  std::size_t length = 0;
  char unit = 'b';
  if (n >= 0 && n <= 1000) {  // 1000 itself: the exact count
    // Right-aligned in four.
    auto v = static_cast<std::uint32_t>(n);
    std::memset(out, ' ', 4);
    std::size_t at = 4;
    do {
      out[--at] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    length = 4;
  } else if (n < 0) {
    // Written whole: the sign and up to ten digits.
    length = IntegerDigits(n, out);
    if (length < 4) {
      std::memmove(out + 4 - length, out, length);
      std::memset(out, ' ', 4 - length);
      length = 4;
    }
  } else {
    // n / 1024 to the nearest integer, halves to even, picks the unit.
    const auto bytes = static_cast<std::uint64_t>(n);
    const std::uint64_t kilo = bytes >> 10;
    const std::uint64_t rest = bytes & 1023;
    const std::uint64_t rounded =
        kilo + ((rest > 512 || (rest == 512 && (kilo & 1) != 0)) ? 1 : 0);
    // The tenths of n / 1024 or n / 1048576, a half rounded up: exact, as
    // those quotients end within 20 binary places. Below 2^31 bytes there
    // are at most 20480 of them, so the text is "d.d" to "dddd.d", and the
    // shortest takes one space in front.
    const int shift = rounded > 1000 ? 20 : 10;
    unit = rounded > 1000 ? 'M' : 'K';
    const auto tenths = static_cast<std::uint32_t>(
        (10 * bytes + (std::uint64_t{1} << (shift - 1))) >> shift);
    const std::uint32_t whole = tenths / 10;
    if (whole < 10) {
      out[length++] = ' ';
      out[length++] = static_cast<char>('0' + whole);
    } else {
      length += UnsignedDigits(whole, out + length);
    }
    out[length++] = '.';
    out[length++] = static_cast<char>('0' + tenths % 10);
  }
  if (with_unit == ByteUnit::kWith) out[length++] = unit;
  return length;
}

ShortText FormatByteCountNumber(std::int32_t n) {
  char text[kByteCountTextSize];
  return ShortText(
      std::string_view(text, ByteCountText(n, ByteUnit::kWithout, text)));
}

ShortText FormatByteCount(std::int32_t n) {
  char text[kByteCountTextSize];
  return ShortText(
      std::string_view(text, ByteCountText(n, ByteUnit::kWith, text)));
}

// --- Clock texts
// ---------------------------------------------------------------

ClockParts SplitClockText(std::string_view clock) {
  ClockParts parts;
  const std::size_t colon = clock.find(':');
  if (colon == std::string_view::npos) {
    parts.minutes = TextToInteger(clock).value;
  } else {
    parts.hours = TextToInteger(clock.substr(0, colon)).value;
    parts.minutes = TextToInteger(clock.substr(colon + 1)).value;
  }
  return parts;
}

std::size_t ClockText(ClockParts parts, char* out) {
  std::size_t length = TwoDigits(parts.hours, out);
  out[length++] = ':';
  return length + TwoDigits(parts.minutes, out + length);
}

ShortText JoinClock(ClockParts parts) {
  char text[kClockTextSize];
  return ShortText(std::string_view(text, ClockText(parts, text)));
}

std::int32_t ClockToMinutes(std::string_view clock) {
  return MinutesOf(SplitClock(clock));
}

ShortText ClockDifference(std::string_view start, std::string_view end) {
  return JoinClock(ClockPartsDifference(SplitClock(start), SplitClock(end)));
}

}  // namespace kavmir
