#include "XBase.h"

#include <cmath>
#include <limits>

int32_t XRound(double x) {
  if (std::isnan(x)) return 0;
  double f = std::floor(x);
  double r = (x - f < 0.5) ? f : std::ceil(x);
  // Converting a value outside the 32-bit range is undefined: give the nearest bound.
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}
