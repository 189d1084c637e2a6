#pragma once
// Money, quantities and rates kept exact to four decimals: a 64-bit integer
// scaled by 10 000.
#include <compare>
#include <cstdint>

namespace nfe {

class Currency {
 public:
  constexpr Currency() = default;
  // Rounds to four decimals, half away from zero.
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

  Currency& operator+=(Currency o) {
    raw_ += o.raw_;
    return *this;
  }
  Currency& operator-=(Currency o) {
    raw_ -= o.raw_;
    return *this;
  }
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator-(Currency a) { return FromRaw(-a.raw_); }
  friend Currency operator*(Currency a, double f) { return Currency(a.ToDouble() * f); }
  friend constexpr bool operator==(Currency a, Currency b) { return a.raw_ == b.raw_; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.raw_ <=> b.raw_; }

 private:
  int64_t raw_ = 0;
};

}  // namespace nfe
