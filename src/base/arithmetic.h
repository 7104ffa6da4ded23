// Arithmetic on host values: 32-bit sums that wrap, and rounding of reals.
//
// Counts and byte sums from work files are 32-bit signed values whose sums
// may leave the range; they wrap modulo 2^32 instead of overflowing (which
// would be undefined). Reals are rounded to integers with halves to the
// even neighbour wherever a report rounds.

#ifndef KAVMIR_BASE_ARITHMETIC_H_
#define KAVMIR_BASE_ARITHMETIC_H_

#include <cstdint>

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
std::int32_t RoundHalfEven(double x);

}  // namespace kavmir

#endif  // KAVMIR_BASE_ARITHMETIC_H_
