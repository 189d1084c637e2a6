#include "platform/currency.h"

#include <cmath>
#include <cstdio>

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

void Currency::ForaDoIntervalo(Currency a, const char* operacao, Currency b) {
  throw EValorForaDoIntervalo("Valor fora do intervalo aceito: " + TextoCurrency(a) + operacao +
                              TextoCurrency(b));
}

namespace {

std::string TextoFator(double f) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.17g", f);
  return texto;
}

}  // namespace

Currency operator*(Currency a, double f) {
  const double produto = a.ToDouble() * f;
  if (!CabeEmCurrency(produto))
    throw EValorForaDoIntervalo("Valor fora do intervalo aceito: " + TextoCurrency(a) + " * " +
                                TextoFator(f));
  return Currency(produto);
}

std::string TextoCurrency(Currency valor) {
  const int64_t raw = valor.Raw();
  // In unsigned arithmetic, so that the most negative amount has a magnitude.
  const uint64_t modulo = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  std::string decimais = std::to_string(modulo % 10000);
  decimais.insert(0, 4 - decimais.size(), '0');
  return (raw < 0 ? "-" : "") + std::to_string(modulo / 10000) + "." + decimais;
}

}  // namespace nfe
