#include "base/arithmetic.h"

#include <cmath>
#include <limits>

namespace kavmir {

std::int32_t RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  double r = std::floor(x);
  double diff = x - r;  // exact below 2^52; 0 above, where x is whole
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace kavmir
