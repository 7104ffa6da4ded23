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

// Splits a clock text at its first ":" into its hour and minute values.
struct ClockParts {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
};

ClockParts SplitClock(std::string_view clock) {
  ClockParts parts;
  std::size_t colon = clock.find(':');
  if (colon == std::string_view::npos) {
    parts.minutes = TextToInteger(clock).value;
  } else {
    parts.hours = TextToInteger(clock.substr(0, colon)).value;
    parts.minutes = TextToInteger(clock.substr(colon + 1)).value;
  }
  return parts;
}

// A clock part: at least two digits, a "0" in front of a single one.
ShortText TwoDigits(std::int32_t n) {
  ShortText text = FormatInteger(n, 0);
  if (text.size() < 2) text.Prepend("0");
  return text;
}

ShortText JoinClock(std::int32_t hours, std::int32_t minutes) {
  ShortText text = TwoDigits(hours);
  text.Append(":").Append(TwoDigits(minutes).view());
  return text;
}

}  // namespace

ShortText FormatInteger(std::int32_t n, int width) {
  char digits[11];
  int count = 0;
  std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n)
                                  : static_cast<std::uint32_t>(n);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  ShortText text;
  if (n < 0) text.Append('-');
  while (count > 0) text.Append(digits[--count]);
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

namespace {

enum class ByteUnit { kBytes, kKilo, kMega };

ByteUnit ChooseByteUnit(std::int32_t n) {
  if (n <= 1000) return ByteUnit::kBytes;  // 1000 itself: the exact count
  return RoundHalfEven(n / 1024.0) > 1000 ? ByteUnit::kMega : ByteUnit::kKilo;
}

}  // namespace

ShortText FormatByteCountNumber(std::int32_t n) {
  switch (ChooseByteUnit(n)) {
    case ByteUnit::kBytes:
      return FormatInteger(n, 4);
    case ByteUnit::kKilo:
      return FormatFixed(n / 1024.0, 4, 1);
    case ByteUnit::kMega:
      break;
  }
  return FormatFixed(n / 1048576.0, 4, 1);
}

ShortText FormatByteCount(std::int32_t n) {
  static constexpr char kLetters[] = {'b', 'K', 'M'};
  ShortText text = FormatByteCountNumber(n);
  text.Append(kLetters[static_cast<int>(ChooseByteUnit(n))]);
  return text;
}

ShortText MinutesToClock(std::int32_t minutes) {
  std::int32_t hours = minutes / 60;
  std::int32_t rest = minutes - 60 * hours;  // |60 * hours| <= |minutes|
  return JoinClock(hours, rest);
}

std::int32_t ClockToMinutes(std::string_view clock) {
  ClockParts parts = SplitClock(clock);
  return WrapAdd(WrapMul(60, parts.hours), parts.minutes);
}

ShortText AddDurations(std::string_view a, std::string_view b) {
  return MinutesToClock(WrapAdd(ClockToMinutes(a), ClockToMinutes(b)));
}

ShortText AddClockTimes(std::string_view a, std::string_view b) {
  ClockParts pa = SplitClock(a);
  ClockParts pb = SplitClock(b);
  std::int32_t minutes = WrapAdd(pa.minutes, pb.minutes);
  std::int32_t carry = 0;
  if (minutes > 59) {
    minutes -= 60;
    carry = 1;
  }
  std::int32_t hours = WrapAdd(WrapAdd(pa.hours, pb.hours), carry);
  if (hours > 23) hours -= 24;
  return JoinClock(hours, minutes);
}

ShortText ClockDifference(std::string_view start, std::string_view end) {
  ClockParts ps = SplitClock(start);
  ClockParts pe = SplitClock(end);
  std::int32_t minutes = WrapSub(pe.minutes, ps.minutes);
  std::int32_t borrow = 0;
  if (minutes < 0) {
    minutes += 60;
    borrow = 1;
  }
  std::int32_t hours = WrapSub(WrapSub(pe.hours, ps.hours), borrow);
  if (hours < 0) hours += 24;
  return JoinClock(hours, minutes);
}

}  // namespace kavmir
