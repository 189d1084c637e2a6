#pragma once
// One value crossing the database boundary: a parameter or a column of a row.
// Text is held as the database's bytes (Windows-1252); AsString and
// SetString convert from and to UTF-8, AsBytes and SetBytes pass the bytes
// unchanged (XML documents are stored byte for byte).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

enum class TFbTipoValor { Nulo, Inteiro, Real, Texto, DataHora };

class TFbValue {
 public:
  TFbTipoValor Tipo() const { return tipo_; }
  bool IsNull() const { return tipo_ == TFbTipoValor::Nulo; }

  // NULL reads as 0 or '': the screens and the queue treat an empty column
  // as zero or empty text.
  int64_t AsInt64() const;
  int32_t AsInteger() const { return static_cast<int32_t>(AsInt64()); }
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;  // UTF-8
  const std::string& AsBytes() const { return texto_; }
  bool AsBoolean() const { return AsInt64() != 0; }
  // Scaled integers keep their scale (NUMERIC(18,2) -> scale -2).
  int Escala() const { return escala_; }
  int64_t ValorEscalado() const { return inteiro_; }

  void Clear();
  void SetInt64(int64_t v);
  void SetInteger(int32_t v) { SetInt64(v); }
  void SetScaled(int64_t valor, int escala);
  void SetCurrency(Currency v);
  void SetFloat(double v);
  void SetDateTime(TDateTime v);
  void SetString(std::string_view utf8);
  void SetBytes(std::string_view bytes);
  void SetBoolean(bool v) { SetInt64(v ? 1 : 0); }

  bool operator==(const TFbValue& o) const;

 private:
  TFbTipoValor tipo_ = TFbTipoValor::Nulo;
  int64_t inteiro_ = 0;
  int escala_ = 0;
  double real_ = 0;
  std::string texto_;
};

}  // namespace nfe
