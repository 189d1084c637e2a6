#pragma once
// TGerador: builds an XML text by appending groups and typed fields, and
// collects every problem of the content as an alert line instead of raising.
// Optionally fills a parallel TXT text from a layout of record templates.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/conversions.h"  // TpcnTipoCampo, TpcnFormatoGravacao
#include "platform/currency.h"
#include "platform/date_time.h"

namespace nfe {

// Formatting options of the generator.
struct TGeradorOpcoes {
  char DecimalChar = '.';
  bool SomenteValidar = false;  // test and alert, write nothing
  bool IdentarXML = false;      // one element per line, indented
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  int TamanhoIdentacao = 3;
  bool SuprimirDecimais = false;  // whole decimal values without decimals
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;  // replacement for line breaks in parsed text
};

class TGerador {
 public:
  TGerador() = default;

  std::string ArquivoFormatoXML;
  std::string ArquivoFormatoTXT;
  std::vector<std::string> LayoutArquivoTXT;  // empty: no TXT output
  std::vector<std::string> ListaDeAlertas;
  std::string IDNivel;
  TGeradorOpcoes Opcoes;
  std::string Prefixo;
  // Lists of tag beginnings, each item enclosed by '|'.
  std::string FIgnorarTagNivel;
  std::string FIgnorarTagIdentacao;
  // When set, a closing group without a plain "<name>" entry in the alert
  // path cuts the path before the entry it opened with attributes
  // ("<name ...>"), so the path does not grow from run to run.
  bool FecharGruposComAtributos = false;

  // Opening group (tag name, optionally with attributes) or, when TAG begins
  // with "/", a closing one.
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);

  // One field. ocorrencias: 1 required, 0 optional, negative never written.
  // Date types take a TDateTime through the double overload.
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, std::string_view valor,
              std::string_view Descricao = "", bool ParseTextoXML = true,
              std::string_view Atributo = "");
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, const std::string& valor,
              std::string_view Descricao = "", bool ParseTextoXML = true,
              std::string_view Atributo = "") {
    wCampo(Tipo, ID, TAG, min, max, ocorrencias, std::string_view(valor), Descricao, ParseTextoXML,
           Atributo);
  }
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, const char* valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "") {
    wCampo(Tipo, ID, TAG, min, max, ocorrencias, std::string_view(valor != nullptr ? valor : ""),
           Descricao, ParseTextoXML, Atributo);
  }
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, int64_t valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  // Every other integer type goes through the 64-bit form.
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, int64_t> &&
           !std::same_as<T, char>) void wCampo(TpcnTipoCampo Tipo, std::string_view ID,
                                               std::string_view TAG, int16_t min, int16_t max,
                                               int16_t ocorrencias, T valor,
                                               std::string_view Descricao = "",
                                               bool ParseTextoXML = true,
                                               std::string_view Atributo = "") {
    wCampo(Tipo, ID, TAG, min, max, ocorrencias, static_cast<int64_t>(valor), Descricao,
           ParseTextoXML, Atributo);
  }
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, double valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, Currency valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
              int16_t max, int16_t ocorrencias, bool valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");

  // CNPJ or CPF element chosen by the number of digits.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  // A national number written only for Brazil (cPais 1058).
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);

  // Adds one alert line (nothing when Alerta is blank).
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);
  // Appends a ready-made fragment unchanged.
  void wTexto(std::string_view Texto);

  // Writes the XML or the TXT text, followed by one line break, as the bytes
  // it holds. Returns true; file errors raise.
  bool SalvarArquivo(const std::string& CaminhoArquivo,
                     TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML);

  // TXT side: active only while LayoutArquivoTXT holds records.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);

 private:
  struct Valor;  // the value as passed, whatever its kind
  void EscreverCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                     int max, int ocorrencias, const Valor& valor, std::string_view Descricao,
                     bool ParseTextoXML, std::string_view Atributo);
  void AnexarIdentacao();

  // One of the ignore lists taken apart, kept while the list text is the same.
  struct ListaDeTags {
    std::string fonte;
    std::vector<std::string> itens;
    bool inicio[256] = {};  // first characters of the items
  };
  bool NaLista(std::string_view texto, const std::string& lista, ListaDeTags& cache);

  std::string FTagNivel;  // path of open groups, for alerts
  ListaDeTags FListaNivel;
  ListaDeTags FListaIdentacao;
  int FNivelIdentacao = 0;
  std::string FBufferTexto;  // scratch for formatted values, reused
  std::string FBufferGrupo;  // scratch for prefixed group texts, reused
};

}  // namespace nfe
