#include "page/format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/integer_text.h"

namespace kavmir {
namespace {

std::size_t ClampWidth(int width) {
  if (width < 0) return 0;
  if (width > static_cast<int>(ShortText::kCapacity)) return ShortText::kCapacity;
  return static_cast<std::size_t>(width);
}

// --- Exact decimal expansion of a double ----------------------------------

// A non-negative decimal number 0.d1d2...dn x 10^point.
struct Decimal {
  // A double has at most 767 significant decimal digits.
  static constexpr int kMaxDigits = 800;
  char digits[kMaxDigits];
  int count = 0;
  int point = 0;
};

// Unsigned big integer in base 10^9, least significant limb first; big
// enough for 2^53 * 5^1074 and for 2^53 * 2^971.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint64_t value) {
    while (value > 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(value % kBase);
      value /= kBase;
    }
  }
  // REQUIRES: factor <= 5^13.
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry > 0 && size_ < kLimbs) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }
  void MultiplyByPower(std::uint32_t base, int exponent, int chunk) {
    std::uint32_t chunk_factor = 1;
    for (int i = 0; i < chunk; ++i) chunk_factor *= base;
    for (; exponent >= chunk; exponent -= chunk) Multiply(chunk_factor);
    for (; exponent > 0; --exponent) Multiply(base);
  }
  // Writes the decimal digits, most significant first.
  void ToDigits(Decimal* out) const {
    out->count = 0;
    if (size_ == 0) return;
    char limb[10];
    for (std::size_t i = size_; i-- > 0;) {
      std::uint32_t v = limbs_[i];
      for (int k = 8; k >= 0; --k) {
        limb[k] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      int start = 0;
      if (i == size_ - 1) {
        while (start < 8 && limb[start] == '0') ++start;
      }
      for (int k = start; k < 9 && out->count < Decimal::kMaxDigits; ++k) {
        out->digits[out->count++] = limb[k];
      }
    }
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  static constexpr std::size_t kLimbs = 100;
  std::array<std::uint32_t, kLimbs> limbs_{};
  std::size_t size_ = 0;
};

// The exact value of |x| for a finite x.
void ExactDecimal(double x, Decimal* out) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  BigDecimal number(mantissa);
  int fraction_digits = 0;
  if (exponent >= 0) {
    number.MultiplyByPower(2, exponent, 29);
  } else {
    number.MultiplyByPower(5, -exponent, 13);
    fraction_digits = -exponent;
  }
  number.ToDigits(out);
  out->point = out->count - fraction_digits;
  while (out->count > 0 && out->digits[out->count - 1] == '0') --out->count;
  if (out->count == 0) out->point = 0;
}

// Adds one unit in the last kept digit.
void IncrementLast(Decimal* d) {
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
  if (d->count < Decimal::kMaxDigits - 1) ++d->count;
  ++d->point;
}

// Keeps `keep` digits, rounding half to even on the exact digits behind.
void RoundSignificantHalfEven(Decimal* d, int keep) {
  if (d->count <= keep) return;
  char next = d->digits[keep];
  bool rest_nonzero = false;
  for (int i = keep + 1; i < d->count; ++i) {
    if (d->digits[i] != '0') {
      rest_nonzero = true;
      break;
    }
  }
  bool up = next > '5' || (next == '5' && rest_nonzero) ||
            (next == '5' && !rest_nonzero && keep > 0 &&
             (d->digits[keep - 1] - '0') % 2 == 1);
  d->count = keep;
  if (up) IncrementLast(d);
}

// Keeps `decimals` decimals, a dropped half or more rounding away from 0.
void RoundDecimalsHalfUp(Decimal* d, int decimals) {
  int keep = d->point + decimals;
  if (keep >= d->count) return;
  if (keep < 0) {
    d->count = 0;
    return;
  }
  bool up = d->digits[keep] >= '5';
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

char DigitAt(const Decimal& d, long index) {
  return index >= 0 && index < d.count ? d.digits[index] : '0';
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
  std::uint32_t magnitude =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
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
    const long places = static_cast<long>(ClampWidth(decimals));
    Decimal d;
    ExactDecimal(x, &d);
    RoundSignificantHalfEven(&d, 18);
    RoundDecimalsHalfUp(&d, static_cast<int>(places));
    if (std::signbit(x)) text.Append('-');
    if (d.point <= 0) {
      text.Append('0');
    } else {
      for (long i = 0; i < d.point && text.size() < ShortText::kCapacity; ++i) {
        text.Append(DigitAt(d, i));
      }
    }
    if (places > 0) {
      text.Append('.');
      for (long j = 0; j < places && text.size() < ShortText::kCapacity; ++j) {
        text.Append(DigitAt(d, d.point + j));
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
