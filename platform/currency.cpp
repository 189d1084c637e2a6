#include "platform/currency.h"

#include <cmath>

#include "platform/numbers.h"

namespace nfe {

Currency::Currency(double value) {
  if (!std::isfinite(value)) return;  // no amount rather than undefined behaviour
  // Out of the 64-bit range: clamp, never overflow.
  const double scaled = ArredondarABNT(value, 4) * 10000.0;
  if (scaled >= 9.2e18) {
    raw_ = INT64_MAX;
  } else if (scaled <= -9.2e18) {
    raw_ = INT64_MIN;
  } else {
    raw_ = std::llround(scaled);
  }
}

}  // namespace nfe
