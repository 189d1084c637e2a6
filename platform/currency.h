#pragma once
// Money, quantities and rates kept exact to four decimals: a 64-bit integer
// scaled by 10 000.
#include <compare>
#include <cstdint>
#include <string>

#include "platform/exceptions.h"

namespace nfe {

// True when value is a number whose amount in units of 1/10 000 fits the
// type (about ±9.2e14): converting anything else to 64 bits is undefined.
// Every conversion of outside text to an amount asks this first.
bool CabeEmCurrency(double value);

// An amount worked out of others (a sum, a difference, a product) that the
// type cannot hold: wrapping round would be undefined and give another
// amount, so it is refused, as an amount read beyond the range is.
class EValorForaDoIntervalo : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
};

class Currency {
 public:
  constexpr Currency() = default;
  // Rounds to four decimals, half away from zero; a value that does not fit
  // (CabeEmCurrency) gives the nearest end, and an infinity or NaN gives 0.
  Currency(double value);  // NOLINT: implicit, so amounts take plain numbers
  constexpr Currency(int value) : raw_(static_cast<int64_t>(value) * 10000) {}

  static constexpr Currency FromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }
  explicit operator double() const { return ToDouble(); }

  // Each raises EValorForaDoIntervalo when the result does not fit.
  Currency& operator+=(Currency o) {
    int64_t r;
    if (__builtin_add_overflow(raw_, o.raw_, &r)) ForaDoIntervalo(*this, " + ", o);
    raw_ = r;
    return *this;
  }
  Currency& operator-=(Currency o) {
    int64_t r;
    if (__builtin_sub_overflow(raw_, o.raw_, &r)) ForaDoIntervalo(*this, " - ", o);
    raw_ = r;
    return *this;
  }
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator-(Currency a) { return Currency() -= a; }
  friend Currency operator*(Currency a, double f);
  friend constexpr bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }

 private:
  [[noreturn]] static void ForaDoIntervalo(Currency a, const char* operacao, Currency b);

  int64_t raw_ = 0;
};

// The amount as text with its four decimals, "-12.3400"; for messages.
std::string TextoCurrency(Currency valor);

}  // namespace nfe
