#include "base/arithmetic.h"

#include <cmath>
#include <limits>

namespace kavmir {

std::int32_t RoundHalfEven(double x) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(x)) return 0;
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
