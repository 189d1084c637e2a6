/*
 * Fiscal helpers shared by writers and readers: state lookup over a table of 27 states, XML text
 * escaping and decoding, fixed-width number and date text, 1-based search helpers, and check-digit
 * or table tests for country, municipality, service item, SUFRAMA, export registry, drawback act,
 * RECOPI and NVE codes. Table tests wrap the item as "|item|" through ContidoNaLista and search
 * the pipe-delimited lists from fiscal_tables.h or kMunicipiosExcecao, so only whole entries
 * match. The export registry and drawback checks read the year through AnoCorrenteDoisDigitos, so
 * their answers depend on the program clock.
 */
#include "model/fiscal_text.h"

#include <array>

#include "model/access_key.h"
#include "model/fiscal_tables.h"
#include "platform/code_page.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

// One state: its two upper-case letters and its numeric code.
struct TEstado {
  std::string_view Sigla;
  int Codigo;
};

// Searched linearly in both directions; a code or letter pair not listed here is invalid to every
// state function below.
constexpr std::array<TEstado, 27> kEstados{{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

// Codes whose check digit does not hold but which the statistics institute
// issued anyway, and 9999999 for abroad.
constexpr std::string_view kMunicipiosExcecao =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|9999999|";

// Wrapping the item in the delimiter makes "|10|" match the entry 10 of "|101|10|" but not the
// 101.
bool ContidoNaLista(std::string_view item, std::string_view lista, char delimitador) {
  std::string procurado;
  procurado.reserve(item.size() + 2);
  procurado += delimitador;
  procurado += item;
  procurado += delimitador;
  return lista.find(procurado) != std::string_view::npos;
}

// Two-digit year of the program clock, e.g. 2026 gives 26.
int AnoCorrenteDoisDigitos() {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(Today(), ano, mes, dia);
  return ano % 100;
}

// Integer of a digits-only text; def for anything else.
int InteiroDosDigitos(std::string_view s, int def) {
  // More than nine digits could overflow an int, so such text yields def like any text with a
  // non-digit.
  if (!EhSoDigitos(s) || s.size() > 9) return def;
  int valor = 0;
  for (char c : s) valor = valor * 10 + (c - '0');
  return valor;
}

}  // namespace

// --- state codes ---------------------------------------------------------------

std::string SiglaUFDoCodigo(int codigo) {
  // 90 and 91 are not in kEstados but are answered as DF, which is how CodigoUFValido reaches 29
  // valid codes.
  if (codigo == 90 || codigo == 91) return "DF";
  for (const auto& estado : kEstados)
    if (estado.Codigo == codigo) return std::string(estado.Sigla);
  return "";
}

// Comparison is exact, so lower-case letters and EX give 0.
int CodigoDaSiglaUF(std::string_view uf) {
  for (const auto& estado : kEstados)
    if (estado.Sigla == uf) return estado.Codigo;
  return 0;
}

bool CodigoUFValido(int codigo) { return !SiglaUFDoCodigo(codigo).empty(); }

// EX is accepted here although CodigoDaSiglaUF gives it 0.
bool SiglaUFValida(std::string_view uf) { return uf == "EX" || CodigoDaSiglaUF(uf) != 0; }

// --- text -----------------------------------------------------------------------

std::string TratarTextoParaXML(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                               bool substituirQuebras, std::string_view quebraLinha) {
  std::string resultado(texto);
  if (retirarAcentos) resultado = TextoSemAcentos(resultado);
  // What the document can carry is what the system code page holds.
  resultado = ConverterEntidadesXml(TextoNaPaginaAnsi(resultado), false);
  if (retirarEspacos) {
    // One StringReplace pass can leave blanks behind: five blanks become three, then two, then
    // one, so the loop repeats until no double blank remains.
    while (resultado.find("  ") != std::string::npos)
      resultado = StringReplace(resultado, "  ", " ");
  }
  // Breaks are replaced before the final Trim, so a trailing break becomes a trailing quebraLinha
  // that Trim keeps.
  if (substituirQuebras) resultado = TrocarQuebrasDeLinha(resultado, quebraLinha);
  return Trim(resultado);
}

std::string DecodificarTextoXML(std::string_view texto) {
  std::string resultado(texto);
  // Only the first CDATA start and the first ]]> left after it are removed; the inner text is
  // returned without entity decoding.
  const size_t inicioCData = resultado.find("<![CDATA[");
  if (inicioCData != std::string::npos) {
    resultado.erase(inicioCData, 9);
    const size_t fimCData = resultado.find("]]>");
    if (fimCData != std::string::npos) resultado.erase(fimCData, 3);
    return Trim(resultado);
  }

  // &amp; is decoded first, so "&amp;lt;" becomes "&lt;" and then "<"; a single pass per entity
  // leaves "&amp;" from "&amp;amp;".
  resultado = StringReplace(resultado, "&amp;", "&");
  resultado = StringReplace(resultado, "&lt;", "<");
  resultado = StringReplace(resultado, "&gt;", ">");
  resultado = StringReplace(resultado, "&quot;", "\"");
  resultado = StringReplace(resultado, "&#39;", "'");

  // Each pass removes every copy of one reference; the bound only guards
  // against a text that keeps producing references of its own.
  size_t passesRestantes = resultado.size() + 16;
  size_t inicio;
  // Each pass takes the first &#x, reads to the next ; or to the end of the text, and replaces
  // every copy of that whole reference.
  while ((inicio = resultado.find("&#x")) != std::string::npos && passesRestantes-- > 0) {
    const size_t fim = resultado.find(';', inicio);
    const std::string referencia = fim == std::string::npos
                                       ? resultado.substr(inicio)
                                       : resultado.substr(inicio, fim - inicio + 1);
    std::string digitos = referencia.substr(3);
    // A reference without ; at the end of the text still decodes, so "&#x41" gives A.
    if (!digitos.empty() && digitos.back() == ';') digitos.pop_back();
    std::string bytes;
    // Hex digits that HexParaBytesValido rejects stay as plain text, so "&#xZZ;" gives ZZ;
    // accepted bytes are read in the system code page and turned into UTF-8, and references they
    // produce are decoded on a later pass.
    const std::string valor = HexParaBytesValido(digitos, bytes) ? AnsiParaUtf8(bytes) : digitos;
    resultado = StringReplace(resultado, referencia, valor);
  }
  return Trim(resultado);
}

std::string TextoDataHoraXML(TDateTime dataHora) {
  const TDateTimeParts p = DecodeDateTime(dataHora);
  return NumeroComZeros(p.Year, 4) + "-" + NumeroComZeros(p.Month, 2) + "-" +
         NumeroComZeros(p.Day, 2) + "T" + NumeroComZeros(p.Hour, 2) + ":" +
         NumeroComZeros(p.Minute, 2) + ":" + NumeroComZeros(p.Second, 2);
}

// Zero or negative widths give the empty text.
std::string NumeroComZeros(int64_t numero, int tamanho) {
  if (tamanho <= 0) return "";
  // Prefixing tamanho zeros makes the text at least tamanho long, so its last tamanho characters
  // are padding plus number or its low digits: (12345, 3) gives "00012345", then "345".
  const std::string texto = std::string(static_cast<size_t>(tamanho), '0') + std::to_string(numero);
  return texto.substr(texto.size() - static_cast<size_t>(tamanho));
}

int PosicaoAPartirDe(std::string_view trecho, std::string_view texto, int inicio) {
  if (trecho.empty()) return 0;
  // inicio is 1-based and values below 1 start at the beginning; ("ab", "xxabxab", 4) searches
  // from index 3 and answers 6.
  const size_t de = inicio > 1 ? static_cast<size_t>(inicio) - 1 : 0;
  if (de >= texto.size()) return 0;
  const size_t p = texto.find(trecho, de);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool ComecaComItemDaLista(std::string_view texto, std::string_view lista) {
  // The leading | means "|obsCont" finds "obsCont x..." but not "xobsCont"; empty items from the
  // outer | are skipped, so "||" matches nothing.
  const std::string alvo = "|" + std::string(texto);
  for (const std::string& item : Split(lista, '|')) {
    if (!item.empty() && alvo.find("|" + item) != std::string::npos) return true;
  }
  return false;
}

// --- code checks -------------------------------------------------------------------

int VerificarCodigoPais(int codigo) {
  // The code is padded and cut to its last four characters, so 11058 is checked as 1058 and 19 as
  // 0019.
  const std::string texto = "0000" + std::to_string(codigo);
  const std::string c = texto.substr(texto.size() - 4);
  // Table membership is tested before the digit, so a listed code whose digit fails still returns
  // 1.
  if (ContidoNaLista(c, ListaCodigosPais(), '|')) return 1;
  // A negative code leaves a '-' in the four characters, e.g. -5 becomes "00-5", and is rejected
  // here.
  if (!EhSoDigitos(c)) return -1;
  // Weights 4, 3 and 2 over the first three digits: for 0019 the sum is 2, the remainder 2, and 11
  // - 2 = 9 equals the last digit.
  const int soma = 4 * (c[0] - '0') + 3 * (c[1] - '0') + 2 * (c[2] - '0');
  const int resto = soma % 11;
  // A remainder of 0 or 1 accepts only a last digit of 0, since 11 - resto then has two characters
  // and can never equal one digit.
  if (resto < 2 && c[3] == '0') return 0;
  return std::to_string(11 - resto) == std::string(1, c[3]) ? 0 : -1;
}

bool ItemListaServicoValido(int item) {
  return ContidoNaLista(std::to_string(item), ListaItensServico(), '|');
}

bool CodigoMunicipioValido(int codigo) {
  if (codigo == 9999999) return true;
  const std::string texto = std::to_string(codigo);
  // Any code sharing its first six digits with an exception is decided by the exception list
  // alone, so 2201910 fails whatever its digit.
  if (kMunicipiosExcecao.find("|" + texto.substr(0, 6)) != std::string_view::npos)
    return ContidoNaLista(texto, kMunicipiosExcecao, '|');
  if (texto.size() != 7 || !EhSoDigitos(texto)) return false;
  // The first two digits must be a valid state code, including 90 and 91.
  if (!CodigoUFValido(InteiroDosDigitos(texto.substr(0, 2), 0))) return false;
  if (texto.substr(2, 4) == "0000") return false;

  // The last weight is 0, so the check digit itself adds nothing to the sum.
  static constexpr std::string_view kPesos = "1212120";
  int soma = 0;
  for (size_t i = 0; i < 7; ++i) {
    const int produto = (texto[i] - '0') * (kPesos[i] - '0');
    // A product of 10 or more adds its two digits, e.g. 2 * 8 = 16 adds 7.
    soma += produto >= 10 ? produto / 10 + produto % 10 : produto;
  }
  const int resto = soma % 10;
  // The check digit raises the sum to the next multiple of 10, or is 0 when it already is one.
  const int digito = resto == 0 ? 0 : 10 - resto;
  return digito == texto[6] - '0';
}

bool SUFRAMAValida(std::string_view inscricao) {
  const std::string d = SoDigitos(inscricao);
  // Only the first nine digits count; punctuation is dropped by SoDigitos and digits after the
  // ninth are ignored.
  if (d.size() < 9) return false;
  int soma = 0;
  // Weights 9 down to 2 over the first eight digits: 100000100 gives 9 + 3 = 12.
  for (size_t i = 0; i < 8; ++i) soma += static_cast<int>(9 - i) * (d[i] - '0');
  int digito = 11 - soma % 11;
  // 11 minus a remainder of 1 or 0 gives 10 or 11, and both become 0; for 12 the remainder is 1,
  // so the ninth digit must be 0.
  if (digito > 9) digito = 0;
  return digito == d[8] - '0';
}

bool ModeloRefNFValido(int modelo, double versao) {
  if (versao >= 4.0) return modelo == 1 || modelo == 2;
  return modelo == 1;
}

bool RegistroExportacaoValido(std::string_view nRE) {
  // The empty text and twelve zeros return true before any other check.
  if (nRE.empty() || nRE == "000000000000") return true;
  if (nRE.size() != 12 || !EhSoDigitos(nRE)) return false;
  const int yy = AnoCorrenteDoisDigitos();
  const int ano = InteiroDosDigitos(nRE.substr(0, 2), -1);
  const int sequencia = InteiroDosDigitos(nRE.substr(9, 3), 0);
  // The first two digits must lie within one year of the current two-digit year and the last three
  // form a sequence from 1 to 999; in 2026 the years 25 to 27 pass.
  return ano >= yy - 1 && ano <= yy + 1 && sequencia >= 1 && sequencia <= 999;
}

bool AtoDrawbackValido(std::string_view nDraw) {
  std::string d = SoDigitos(nDraw);
  // An eleven-digit act loses its first two digits, leaving nine.
  if (d.size() == 11) d.erase(0, 2);
  if (d.size() != 9) return false;
  const int yy = AnoCorrenteDoisDigitos();
  const int ano = InteiroDosDigitos(d.substr(0, 2), -1);
  // The window here is two years on each side, wider than the export registry's one.
  if (ano < yy - 2 || ano > yy + 2) return false;
  return d.substr(8, 1) == DigitoVerificadorModulo11(d.substr(0, 8), 2, 9);
}

bool NumeroRECOPIValido(std::string_view nRECOPI) {
  const std::string d = SoDigitos(nRECOPI);
  if (d.size() != 20) return false;
  // Two check digits in turn: the 19th over the first 18, then the 20th over the first 19, which
  // includes the first check digit.
  return d.substr(18, 1) == DigitoVerificadorModulo11(d.substr(0, 18), 1, 18) &&
         d.substr(19, 1) == DigitoVerificadorModulo11(d.substr(0, 19), 1, 19);
}

bool CodigoNVEValido(std::string_view nve) {
  // Exactly six characters: two letters followed by four digits.
  if (nve.size() != 6) return false;
  if (!EhLetra(nve[0]) || !EhLetra(nve[1])) return false;
  for (size_t i = 2; i < 6; ++i)
    if (!EhDigito(nve[i])) return false;
  return true;
}

}  // namespace nfe
