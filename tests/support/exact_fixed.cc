// SPDX-License-Identifier: MIT
//
// The exact reference of FormatFixed, for tests.
//
// It expands a double into its exact decimal digits with a big number,
// rounds them to 18 significant digits (halves to even) and then to the
// wanted decimals (halves away from zero). The library does the first step
// with std::to_chars; this slow engine is what its results are checked
// against.

#include "exact_fixed.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kavmir_test {
namespace {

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

}  // namespace

std::string ExactFormatFixed(double x, int width, int decimals) {
  std::string text;
  if (std::isnan(x)) {
    text = "Nan";
  } else if (std::isinf(x)) {
    text = x > 0 ? "+Inf" : "-Inf";
  } else {
    const long places = decimals < 0 ? 0 : decimals > 255 ? 255 : decimals;
    Decimal d;
    ExactDecimal(x, &d);
    RoundSignificantHalfEven(&d, 18);
    RoundDecimalsHalfUp(&d, static_cast<int>(places));
    if (std::signbit(x)) text += '-';
    if (d.point <= 0) {
      text += '0';
    } else {
      for (long i = 0; i < d.point && text.size() < 255; ++i) {
        text += DigitAt(d, i);
      }
    }
    if (places > 0) {
      text += '.';
      for (long j = 0; j < places && text.size() < 255; ++j) {
        text += DigitAt(d, d.point + j);
      }
    }
  }
  if (text.size() > 255) text.resize(255);
  const std::size_t w = width < 0     ? 0
                        : width > 255 ? 255
                                      : static_cast<std::size_t>(width);
  if (text.size() < w) text.insert(0, w - text.size(), ' ');
  return text;
}

}  // namespace kavmir_test
