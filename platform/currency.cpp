#include "platform/currency.h"

#include <cmath>

#include "platform/numbers.h"

namespace nfe {

bool CabeEmCurrency(double value) {
  // 9.2e18 is the largest round figure below 2^63 that a double holds.
  return std::isfinite(value) && std::fabs(value * 10000.0) < 9.2e18;
}

Currency::Currency(double value) {
  if (!std::isfinite(value)) return;  // no amount rather than undefined behaviour
  if (!CabeEmCurrency(value)) {
    raw_ = value > 0 ? INT64_MAX : INT64_MIN;
    return;
  }
  raw_ = std::llround(ArredondarABNT(value, 4) * 10000.0);
}

}  // namespace nfe
