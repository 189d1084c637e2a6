#pragma once
// TLeitor: reads groups, fields and attributes out of an XML text by
// searching tag texts (no tree). A reader narrows the text level by level
// with rExtrai and then reads the fields of the current group.
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/gerador.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

// The value rCampo answers: empty, text, integer or number (a date-time is a
// number). Conversions between kinds never raise: unreadable text gives 0.
class TValorLido {
 public:
  enum class Tipo : uint8_t { Vazio, Texto, Inteiro, Real };

  TValorLido() = default;
  static TValorLido DeTexto(std::string s);
  static TValorLido DeInteiro(int64_t v);
  static TValorLido DeReal(double v);

  Tipo Kind() const { return tipo_; }
  std::string AsString() const;  // integers in decimal, numbers in their shortest form
  int AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  TDateTime AsDateTime() const { return AsFloat(); }
  Currency AsCurrency() const { return Currency(AsFloat()); }
  bool operator==(const TValorLido&) const = default;

 private:
  Tipo tipo_ = Tipo::Vazio;
  std::string texto_;
  int64_t inteiro_ = 0;
  double real_ = 0;
};

// Hook that may take over the conversion of a field: (type, upper-cased tag,
// trimmed undecoded content, result, handled). Unset in the whole program.
using TrCampoPersonalizado =
    std::function<void(TpcnTipoCampo, const std::string&, const std::string&, TValorLido&, bool&)>;
extern TrCampoPersonalizado rCampoPersonalizado;

class TLeitor {
 public:
  TLeitor() = default;

  // The whole document.
  const std::string& Arquivo() const { return FArquivo; }
  void SetArquivo(std::string texto);
  // The current group, on which rCampo, rAtributo and rCampoCNPJCPF work.
  const std::string& Grupo() const { return FGrupo; }
  void SetGrupo(std::string texto) { FGrupo = std::move(texto); }

  // When true, decimal fields are digit strings with implied decimals.
  bool FloatIsIntString = false;

  // Reads the file as text lines, each followed by CR LF, keeping UTF-8
  // bytes as they are. Always true; a missing file raises.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  // The stream's whole text. Always true.
  bool CarregarArquivo(std::istream& Stream);

  // The item-th group (1 = first) opening with TagInicio and closing with
  // TagFim (empty: TagInicio), searched in the text of level nivel - 1
  // (level 0 is Arquivo). Stored as level nivel and as Grupo; empty when
  // absent, and then level nivel and the deeper ones are emptied too.
  // Case-sensitive. nivel must lie between 1 and 10.
  std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                      int item = 1);
  // The value of the field TAG in Grupo, converted by Tipo; the tag name is
  // matched without regard to case. tcBoolStr, tcStrOrig, tcNumStr and tcDe1
  // raise EVEVuException; a malformed date or time raises EVEVuException.
  TValorLido rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");
  // The conversion rCampo makes of a field's trimmed, still escaped content;
  // tag (upper case) names the field in errors.
  static TValorLido ConverterCampo(TpcnTipoCampo Tipo, std::string_view tag,
                                   const std::string& conteudo, bool FloatIsIntString = false);
  // The CNPJ field of Grupo, or the CPF field when the CNPJ reads empty.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");
  // The decoded value of an attribute in Grupo (searched from Tag on when the
  // first hit lies before it), or empty text. Case-sensitive.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");
  // 1-based position of the last occurrence of SubStr in S, 0 when none.
  static size_t PosLast(std::string_view SubStr, std::string_view S);

  void GroupStore();
  // The top of the group stack becomes Grupo (popped when ARemoveLast); with
  // an empty stack Grupo becomes Arquivo.
  void GroupRestore(bool ARemoveLast = true);

 private:
  const std::string& Nivel(int nivel) const;  // 0 is Arquivo
  static constexpr int kNiveis = 11;
  std::string_view TextoDoNivel(int nivel) const;

  std::string FArquivo;
  std::string FGrupo;
  std::array<std::string, kNiveis> FNivel;  // level 0 unused: Arquivo stands for it
  std::vector<std::string> FGroup;

  // Skipping earlier groups resumes from the last call on the same parent
  // text, so reading a list by index stays linear.
  std::array<uint64_t, kNiveis> FVersaoNivel{};  // bumped whenever a level changes
  uint64_t FProximaVersao = 1;
  struct Retomada {  // one per parent level
    uint64_t versaoPai = 0;
    std::string tagFim;
    int itensPulados = 0;
    size_t inicio = 0;
  };
  std::array<Retomada, kNiveis> FRetomada{};
};

}  // namespace nfe
