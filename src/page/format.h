// SPDX-License-Identifier: MIT
//
// Value formatting: numbers, byte counts, clock texts.
//
// Pure functions: no locale, no streams, no file. Every result is a
// ShortText and so at most 255 characters long. Number texts are
// right-aligned by leading spaces and never cut.
//
// Clock texts are hours, ":" and minutes, each at least two digits (07:05,
// 125:40). The clock routines take the texts the caller cut out and convert
// their parts with TextToInteger, ignoring its error position.
//
// Arithmetic on host values is 32-bit signed and wraps modulo 2^32 instead
// of overflowing; reals are rounded to integers half to even.
//
// Sums of clock texts are kept as their two parts (ClockParts) and written
// as text once: splitting a text JoinClock wrote gives back the very parts
// it was given, for every pair of 32-bit integers, so adding parts is
// adding the texts. The routines that write into a caller's buffer
// (IntegerDigits, ByteCountText, ClockText) serve the rows of the tables.

#ifndef KAVMIR_PAGE_FORMAT_H_
#define KAVMIR_PAGE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/arithmetic.h"
#include "base/short_text.h"

namespace kavmir {

// Decimal text of n, right-aligned in `width` by spaces.
ShortText FormatInteger(std::int32_t n, int width);

// The most bytes IntegerDigits writes: every digit of a 32-bit integer and
// its sign.
inline constexpr std::size_t kIntegerDigitsSize =
    std::numeric_limits<std::int32_t>::digits10 + 2;

// The digits of n, a "-" in front when it is negative, at `out` (room for
// kIntegerDigitsSize bytes). Returns how many bytes it wrote.
std::size_t IntegerDigits(std::int32_t n, char* out);

// Fixed-point text of x with `decimals` decimals, right-aligned in `width`.
// |x| is first taken to 18 significant digits (halves to even), then to
// `decimals` decimals with halves away from zero. A negative sign is kept
// even when the digits round to zero. "Nan", "+Inf", "-Inf" for the
// non-finite values.
ShortText FormatFixed(double x, int width, int decimals);

// Byte count with unit letter: "b" below 1000, then "K" (1024) and "M"
// (1048576) with one decimal. Exactly 1000 is written as the exact byte
// count "1000b": both neighbouring forms are five characters wide, and
// this one does not round.
ShortText FormatByteCount(std::int32_t n);

// The byte-count text without its unit letter.
ShortText FormatByteCountNumber(std::int32_t n);

// Whether a byte-count text ends in its unit letter.
enum class ByteUnit : bool { kWithout, kWith };

// The most bytes ByteCountText writes: a negative count is written whole,
// digits and sign, and then its unit letter.
inline constexpr std::size_t kByteCountTextSize = kIntegerDigitsSize + 1;

// The text of FormatByteCount (or, without the unit, FormatByteCountNumber)
// at `out` (room for kByteCountTextSize bytes); returns its length. Worked
// out in integers: the quotients by 1024 and 1048576 have exact decimal
// expansions, so their tenths are exact integer quotients.
std::size_t ByteCountText(std::int32_t n, ByteUnit unit, char* out);

// --- Clock texts
// ---------------------------------------------------------------

// The hours and minutes of a clock text.
struct ClockParts {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  friend bool operator==(const ClockParts&, const ClockParts&) = default;
};

// A clock text split at its first ":", each part by TextToInteger (its
// error position ignored); with no colon the whole text is the minutes.
// SplitClock (below) takes "HH:MM" itself and hands any other text to
// SplitClockText.
ClockParts SplitClockText(std::string_view clock);
// Each part at least two digits ("0" in front of a single one), joined by
// ":". ClockText writes it at `out` (room for kClockTextSize bytes) and
// returns its length.
inline constexpr std::size_t kClockTextSize = 2 * kIntegerDigitsSize + 1;
ShortText JoinClock(ClockParts parts);
std::size_t ClockText(ClockParts parts, char* out);

// --- Clock parts, inline for the loops over records
// ---------------------------
//
// MinutesOf: 60 * hours + minutes, wrapping. PartsOfMinutes: minutes as
// parts without wrap, hours = minutes / 60 (truncating) and the rest;
// MinutesOf gives the minutes back. AddClockParts: the sum modulo 24 hours
// (AddClockTimes); ClockPartsDifference: end - start modulo 24 hours
// (ClockDifference).

// The shortcut of every clock read: "HH:MM" at `hh_mm` (five bytes; the
// colon between is the caller's to check) as two two-digit numbers. False
// when any of the four is not a digit, for the plain way to take.
inline bool TwoDigitClock(const char* hh_mm, ClockParts* parts) {
  const auto d0 = static_cast<unsigned char>(hh_mm[0] - '0');
  const auto d1 = static_cast<unsigned char>(hh_mm[1] - '0');
  const auto d3 = static_cast<unsigned char>(hh_mm[3] - '0');
  const auto d4 = static_cast<unsigned char>(hh_mm[4] - '0');
  if (d0 < 10 && d1 < 10 && d3 < 10 && d4 < 10) {
    *parts = {d0 * 10 + d1, d3 * 10 + d4};
    return true;
  }
  return false;
}

inline ClockParts SplitClock(std::string_view clock) {
  // Nearly every clock text is two digits, a colon and two digits.
  ClockParts parts;
  if (clock.size() == 5 && clock[2] == ':' &&
      TwoDigitClock(clock.data(), &parts)) {
    return parts;
  }
  return SplitClockText(clock);
}

inline std::int32_t MinutesOf(ClockParts parts) {
  return WrapAdd(WrapMul(60, parts.hours), parts.minutes);
}

inline ClockParts PartsOfMinutes(std::int32_t minutes) {
  const std::int32_t hours = minutes / 60;
  return {hours, minutes - 60 * hours};  // |60 * hours| <= |minutes|
}

inline ClockParts AddClockParts(ClockParts a, ClockParts b) {
  std::int32_t minutes = WrapAdd(a.minutes, b.minutes);
  std::int32_t carry = 0;
  if (minutes > 59) {
    minutes -= 60;
    carry = 1;
  }
  std::int32_t hours = WrapAdd(WrapAdd(a.hours, b.hours), carry);
  if (hours > 23) hours -= 24;
  return {hours, minutes};
}

inline ClockParts ClockPartsDifference(ClockParts start, ClockParts end) {
  std::int32_t minutes = WrapSub(end.minutes, start.minutes);
  std::int32_t borrow = 0;
  if (minutes < 0) {
    minutes += 60;
    borrow = 1;
  }
  std::int32_t hours = WrapSub(WrapSub(end.hours, start.hours), borrow);
  if (hours < 0) hours += 24;
  return {hours, minutes};
}

// 60 * hours + minutes of a clock text split at its first ":" (the whole
// text is minutes when there is no colon).
std::int32_t ClockToMinutes(std::string_view clock);

// end - start modulo 24 hours.
ShortText ClockDifference(std::string_view start, std::string_view end);

}  // namespace kavmir

#endif  // KAVMIR_PAGE_FORMAT_H_
