// SPDX-License-Identifier: MIT
//
// Arithmetic on host values: 32-bit sums that wrap, and rounding of reals.
//
// Counts and byte sums from work files are 32-bit signed values whose sums
// may leave the range; they wrap modulo 2^32 instead of overflowing (which
// would be undefined). Reals are rounded to integers with halves to the
// even neighbour wherever a report rounds.

#ifndef KAVMIR_BASE_ARITHMETIC_H_
#define KAVMIR_BASE_ARITHMETIC_H_

#include <cstdint>
#include <limits>

namespace kavmir {

// 32-bit sums, differences and products that wrap instead of overflowing.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) -
                                   static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) *
                                   static_cast<std::uint32_t>(b));
}

// Nearest integer, halves to the even neighbour. Results outside the 32-bit
// range are clamped to it, and a NaN gives 0.
inline std::int32_t RoundHalfEven(double x) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  if (x != x) return 0;  // NaN
  if (!(x < 2147483648.0)) return kHighest;
  if (!(x > -2147483649.0)) return kLowest;
  // Here |x| < 2^31 + 1: the integer part is exact in 64 bits, and so is
  // the fraction x - floor(x). No library call and no rounding mode is
  // involved, so every build rounds alike.
  auto floor = static_cast<std::int64_t>(x);  // truncated towards zero
  if (static_cast<double>(floor) > x) --floor;
  const double fraction = x - static_cast<double>(floor);
  std::int64_t rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && (floor & 1) != 0)) ++rounded;
  if (rounded >= kHighest) return kHighest;
  if (rounded <= kLowest) return kLowest;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace kavmir

#endif  // KAVMIR_BASE_ARITHMETIC_H_
