/*
 * Holds one SQL value as a tagged union. Integers keep their raw value with a decimal scale, reals
 * and date-times share a double, and text is kept as ANSI bytes. Each setter clears every member
 * before filling its own. The As* readers convert from whichever kind is held and return 0 or an
 * empty string for null.
 */
#include "database/fb_value.h"

#include <cmath>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// 10 to the power n; an n of 0 or less gives 1.
int64_t Potencia10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

int64_t TFbValue::AsInt64() const {
  switch (tipo_) {
    case TFbTipoValor::Inteiro: {
      // A positive scale multiplies; a negative one goes through AsFloat and rounds, so 12345 at
      // scale -2 gives 123.
      if (escala_ >= 0) return inteiro_ * Potencia10(escala_);
      return static_cast<int64_t>(std::llround(AsFloat()));
    }
    case TFbTipoValor::Real: return static_cast<int64_t>(std::llround(real_));
    case TFbTipoValor::Texto: return StrToIntDef(texto_, 0);
    case TFbTipoValor::DataHora: return static_cast<int64_t>(real_);
    case TFbTipoValor::Nulo: break;
  }
  return 0;
}

double TFbValue::AsFloat() const {
  switch (tipo_) {
    case TFbTipoValor::Inteiro:
      if (escala_ >= 0) return static_cast<double>(inteiro_ * Potencia10(escala_));
      return static_cast<double>(inteiro_) / static_cast<double>(Potencia10(-escala_));
    case TFbTipoValor::Real:
    case TFbTipoValor::DataHora: return real_;
    case TFbTipoValor::Texto: return TextoParaRealComPadrao(texto_, 0);
    case TFbTipoValor::Nulo: break;
  }
  return 0;
}

Currency TFbValue::AsCurrency() const {
  // Currency keeps four decimals in its raw integer, so 12345 at scale -2 becomes raw 1234500,
  // multiplied by 10 to the power 4-2.
  int64_t raw = 0;
  // A figure too large for an amount goes the double's way, which clamps it.
  if (tipo_ == TFbTipoValor::Inteiro && escala_ <= 0 && escala_ >= -4 &&
      !__builtin_mul_overflow(inteiro_, Potencia10(4 + escala_), &raw))
    return Currency::FromRaw(raw);
  return Currency(AsFloat());
}

TDateTime TFbValue::AsDateTime() const {
  // Text never converts to a date: it gives 0.
  return tipo_ == TFbTipoValor::Texto ? 0 : AsFloat();
}

std::string TFbValue::AsString() const {
  switch (tipo_) {
    case TFbTipoValor::Texto: return AnsiParaUtf8(texto_);
    case TFbTipoValor::Inteiro: {
      if (escala_ >= 0) return std::to_string(AsInt64());
      const int64_t p = Potencia10(-escala_);
      // A negative scale is printed exactly: -5 at scale -2 gives absolute 5 and fraction 5,
      // padded to 05, so -0.05.
      const int64_t absoluto = inteiro_ < 0 ? -inteiro_ : inteiro_;
      std::string frac = std::to_string(absoluto % p);
      frac.insert(0, static_cast<size_t>(-escala_) - frac.size(), '0');
      return (inteiro_ < 0 ? "-" : "") + std::to_string(absoluto / p) + "." + frac;
    }
    case TFbTipoValor::Real: return RealParaTexto(real_);
    case TFbTipoValor::DataHora: return FormatarDataHoraBr(real_);
    case TFbTipoValor::Nulo: break;
  }
  return "";
}

void TFbValue::Clear() {
  tipo_ = TFbTipoValor::Nulo;
  inteiro_ = 0;
  escala_ = 0;
  real_ = 0;
  texto_.clear();
}

void TFbValue::SetInt64(int64_t v) { SetScaled(v, 0); }

void TFbValue::SetScaled(int64_t valor, int escala) {
  Clear();
  tipo_ = TFbTipoValor::Inteiro;
  inteiro_ = valor;
  escala_ = escala;
}

void TFbValue::SetCurrency(Currency v) { SetScaled(v.Raw(), -4); }

void TFbValue::SetFloat(double v) {
  Clear();
  tipo_ = TFbTipoValor::Real;
  real_ = v;
}

void TFbValue::SetDateTime(TDateTime v) {
  Clear();
  tipo_ = TFbTipoValor::DataHora;
  real_ = v;
}

void TFbValue::SetString(std::string_view utf8) { SetBytes(Utf8ParaAnsi(utf8)); }

void TFbValue::SetBytes(std::string_view bytes) {
  Clear();
  tipo_ = TFbTipoValor::Texto;
  texto_.assign(bytes);
}

bool TFbValue::operator==(const TFbValue& o) const {
  // Compares representation, not numeric value: 100 at scale -2 differs from 1 at scale 0. Clear
  // zeroes the unused members, so they never make otherwise equal values differ.
  return tipo_ == o.tipo_ && inteiro_ == o.inteiro_ && escala_ == o.escala_ &&
         real_ == o.real_ && texto_ == o.texto_;
}

}  // namespace nfe
