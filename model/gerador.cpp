/*
 * Builds an XML document and, when a TXT layout is loaded, a TXT document from one sequence of
 * calls: wGrupo opens and closes groups, and the wCampo overloads write fields. Each wCampo
 * overload wraps its value in Valor and hands it to EscreverCampo. EscreverCampo formats the value
 * by field type, checks its presence and size, records alerts through wAlerta and appends the
 * element to ArquivoFormatoXML. wGrupo keeps FTagNivel (the open-group path shown in alerts) and
 * the indentation level, and calls gtNivel so later fields fill that level's TXT records through
 * gtCampo. gtAjustarRegistros works on the records those calls produced, so it comes after them;
 * SalvarArquivo writes either text with CR LF line ends.
 */
#include "model/gerador.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Alert texts passed to wAlerta; EscreverCampo compares an alert with kNenhumValor by content to
// decide whether the offending value is shown in brackets.
constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr std::string_view kTamanhoMenor = "Tamanho menor que o mínimo permitido";
constexpr std::string_view kTamanhoMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";
// Ends in a blank because the allowed number of places is appended right after it.
constexpr std::string_view kCasasDecimais = "Numero máximo de casas decimais permitidas ";
// gtCampo and gtAjustarRegistros find an unfilled slot as "|" plus its name followed by this mark.
constexpr std::string_view kTrema = "\xC2\xA8";  // the slot mark of TXT templates

// True when `v` points into the text `s` holds.
bool Dentro(std::string_view v, const std::string& s) {
  // Compares the addresses as integers so that views into unrelated buffers can be tested; an
  // empty view always counts as outside.
  const auto p = reinterpret_cast<uintptr_t>(v.data());
  const auto inicio = reinterpret_cast<uintptr_t>(s.data());
  return !v.empty() && p >= inicio && p <= inicio + s.size();
}

// Sizes count characters, not UTF-8 bytes.
size_t Caracteres(std::string_view s) {
  // Eight bytes at a time: a continuation byte has its top bits 10.
  size_t continuacao = 0;
  // In each 64-bit word, w & ~(w << 1) keeps bit 7 of a byte only where its bit 6 is clear,
  // because the shift moves each byte's bit 6 onto its bit 7. The mask keeps just those bits, so
  // popcount gives the continuation bytes. Example: one two-byte character plus six ASCII letters
  // count as 7 characters.
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    continuacao += static_cast<size_t>(std::popcount(w & ~(w << 1) & 0x8080808080808080ULL));
  }
  // A tail of fewer than eight bytes is checked one byte at a time.
  for (; i < s.size(); ++i) continuacao += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  return s.size() - continuacao;
}

void AnexarInteiro(std::string& out, int64_t v) {
  // 24 bytes hold the longest int64 text (20 characters with its sign), so to_chars cannot fail
  // here and its error code goes unchecked.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Appends the pieces with one size change.
void Anexar(std::string& out, std::initializer_list<std::string_view> partes) {
  // Sums the piece sizes first so the string changes size once.
  size_t total = 0;
  for (std::string_view p : partes) total += p.size();
  size_t pos = out.size();
  // Reserving at least double the capacity keeps growth geometric; reserving only pos + total
  // could reallocate on every append.
  if (out.capacity() < pos + total) out.reserve(std::max(out.capacity() * 2, pos + total));
  out.resize(pos + total);
  char* d = out.data() + pos;
  for (std::string_view p : partes) {
    // memcpy is skipped for empty pieces, whose data() may be null.
    if (!p.empty()) std::memcpy(d, p.data(), p.size());
    d += p.size();
  }
}

// "<tag attr>texto</tag>" with one size change and no call for the marks.
void AnexarElemento(std::string& out, std::string_view tag, std::string_view atributo,
                    std::string_view texto) {
  // The five fixed marks are '<', '>', '<', '/' and '>', plus one blank before a non-empty
  // attribute. Example: tag "xNome" with text "ABC" and no attribute gives 2*5 + 3 + 5 = 18 bytes,
  // exactly "<xNome>ABC</xNome>".
  const size_t total =
      2 * tag.size() + texto.size() + 5 + (atributo.empty() ? 0 : atributo.size() + 1);
  const size_t pos = out.size();
  if (out.capacity() < pos + total) out.reserve(std::max(out.capacity() * 2, pos + total));
  out.resize(pos + total);
  char* d = out.data() + pos;
  *d++ = '<';
  std::memcpy(d, tag.data(), tag.size());
  d += tag.size();
  if (!atributo.empty()) {
    *d++ = ' ';
    std::memcpy(d, atributo.data(), atributo.size());
    d += atributo.size();
  }
  *d++ = '>';
  if (!texto.empty()) std::memcpy(d, texto.data(), texto.size());
  d += texto.size();
  *d++ = '<';
  *d++ = '/';
  std::memcpy(d, tag.data(), tag.size());
  d += tag.size();
  *d = '>';
}

// Pads on the left to `minimo` characters, so "42" with minimo 4 becomes "0042". A minimum of zero
// or below, or a text that is already long enough, is left unchanged.
void PreencherComZeros(std::string& s, int minimo) {
  if (minimo > 0 && s.size() < static_cast<size_t>(minimo))
    s.insert(0, static_cast<size_t>(minimo) - s.size(), '0');
}

// Text that TratarTextoParaXML would give back unchanged: printable ASCII
// without the five XML specials, no doubled or outer blanks. Nearly every
// number, date and code takes this path.
struct TabelaSimples {
  // Indexed by byte value. Only '!' to '~' start true, and the five XML specials are then cleared,
  // so blank, control bytes and every byte from 0x80 up are false.
  bool simples[256] = {};
  constexpr TabelaSimples() {
    for (int c = '!'; c <= '~'; ++c) simples[c] = true;
    for (char c : {'&', '<', '>', '"', '\''}) simples[static_cast<unsigned char>(c)] = false;
  }
};
constexpr TabelaSimples kSimples;

// Example: "AB 12" passes, while " AB", "AB  12", "A&B" and any text with a byte above '~' go to
// full treatment.
bool DispensaTratamento(std::string_view s) {
  if (s.empty()) return true;
  if (s.front() == ' ' || s.back() == ' ') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (kSimples.simples[c]) continue;
    // s[i - 1] is read only for a blank, and a blank cannot sit at index 0 once the front check
    // has passed.
    if (c != ' ' || s[i - 1] == ' ') return false;
  }
  return true;
}

// ComecaComItemDaLista without building texts: an item counts at the start
// of the text or right after a '|' inside it. Groups go through NaLista,
// which leaves here only texts holding a '|'.
bool ComecaComItem(std::string_view texto, std::string_view lista) {
  // Items are split at each '|' and empty items are skipped. Example: list "ICMS|IPI" matches text
  // "x|IPI00" through the second rule, an item right after a '|'.
  while (!lista.empty()) {
    size_t barra = lista.find('|');
    std::string_view item = lista.substr(0, barra);
    lista = barra == std::string_view::npos ? std::string_view() : lista.substr(barra + 1);
    if (item.empty()) continue;
    // "|" + item inside "|" + texto
    if (texto.starts_with(item)) return true;
    // The search starts at index 1 so that texto[p - 1] always exists.
    for (size_t p = texto.find(item, 1); p != std::string_view::npos; p = texto.find(item, p + 1))
      if (texto[p - 1] == '|') return true;
  }
  return false;
}

// Position of the first "<" + nome + fim in the path, without building it.
size_t AcharEntrada(std::string_view caminho, std::string_view nome, char fim) {
  for (size_t p = caminho.find('<'); p != std::string_view::npos; p = caminho.find('<', p + 1)) {
    // When the text left is too short for '<', the name and the end mark, every later '<' is
    // shorter still. The test also keeps caminho[p + 1 + nome.size()] in bounds. Example:
    // "<grupo><item x>" with nome "item" and fim ' ' returns 7.
    if (caminho.size() - p < nome.size() + 2) break;
    if (caminho[p + 1 + nome.size()] == fim && caminho.compare(p + 1, nome.size(), nome) == 0)
      return p;
  }
  return std::string_view::npos;
}

// Gives the number of places for each decimal field type, and -1 for any other type.
int CasasDecimais(TpcnTipoCampo t) {
  switch (t) {
    case TpcnTipoCampo::tcDe1:
      return 1;
    case TpcnTipoCampo::tcDe2:
      return 2;
    case TpcnTipoCampo::tcDe3:
      return 3;
    case TpcnTipoCampo::tcDe4:
      return 4;
    case TpcnTipoCampo::tcDe5:
      return 5;
    case TpcnTipoCampo::tcDe6:
      return 6;
    case TpcnTipoCampo::tcDe7:
      return 7;
    case TpcnTipoCampo::tcDe8:
      return 8;
    case TpcnTipoCampo::tcDe10:
      return 10;
    default:
      return -1;
  }
}

const std::string& Mascara(int casas) {
  // The masks for 0 to 10 places are built once, on the first call; casas must lie in 0..10.
  static const std::string mascaras[11] = {
      MascaraDeDecimais(0), MascaraDeDecimais(1), MascaraDeDecimais(2), MascaraDeDecimais(3),
      MascaraDeDecimais(4), MascaraDeDecimais(5), MascaraDeDecimais(6), MascaraDeDecimais(7),
      MascaraDeDecimais(8), MascaraDeDecimais(9), MascaraDeDecimais(10)};
  return mascaras[casas];
}

// Holds the powers of ten up to 10^18, the largest that fits in uint64_t. The range checks in
// DecimalRapido and MoedaRapida keep every index within 0..18.
constexpr uint64_t kPot10[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL};

// "-" when negative and not zero, then q / 10^casas with `casas` places,
// built right to left in one buffer.
void AnexarEscalado(std::string& out, bool negativo, uint64_t q, int casas, char sep) {
  // The sign is dropped when the rounded value is zero, so -0.001 at two places prints "0.00".
  const bool sinal = negativo && q != 0;
  // 48 bytes cover a 20-digit uint64_t, the separator, up to ten places and a sign.
  char buf[48];
  char* const fim = buf + sizeof buf;
  char* p = fim;
  // Writes the fractional digits first, then the separator, then at least one integer digit; q = 5
  // with two places gives "0.05".
  for (int i = 0; i < casas; ++i, q /= 10) *--p = static_cast<char>('0' + q % 10);
  if (casas > 0) *--p = sep;
  do {
    *--p = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  if (sinal) *--p = '-';
  out.append(p, static_cast<size_t>(fim - p));
}

// The decimal text of the platform's mask "0.00...": the value taken to 15
// significant digits, rounded half away from zero at `casas` places. When the
// shortest text that reads back as the value has at most 15 digits, those are
// exactly the digits the platform works from, so the rounding can be done here
// in integers; anything longer is left to the platform (false).
bool DecimalRapido(double valor, int casas, char sep, std::string& out) {
  char buf[40];
  // Scientific to_chars without a precision gives the shortest text that reads back as the value.
  // Example: 2.675 gives "2.675e+00", even though the stored double is slightly below 2.675.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific);
  if (r.ec != std::errc()) return false;
  // d[.ddd]e[+-]XX
  uint64_t mantissa = 0;
  int digitos = 0;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p == '.') continue;
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    ++digitos;
  }
  // More than 15 significant digits, or a text with no exponent part, leaves the value to the
  // platform.
  if (digitos > 15 || p == r.ptr) return false;
  int expoente = 0;
  // from_chars does not accept a leading '+', so it is skipped.
  auto re = std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expoente);
  if (re.ec != std::errc()) return false;
  // Example: "2.675e+00" gives mantissa 2675, digitos 4 and expoente 0 - 3 = -3.
  expoente -= digitos - 1;  // value = mantissa * 10^expoente
  uint64_t q;               // value * 10^casas, rounded
  if (expoente + casas >= 0) {
    int escala = expoente + casas;
    // Example: 1500 at two places gives mantissa 15, expoente 2 and escala 4, so q = 150000 prints
    // as "1500.00". The 18-digit limit keeps the product within uint64_t.
    if (digitos + escala > 18) return false;
    q = mantissa * kPot10[escala];
  } else {
    // Example: 2.675 at two places gives corte 1 and q = 267. The dropped remainder 5, doubled, is
    // 10 >= 10, so q becomes 268 and prints as "2.68". Only the magnitude is rounded, so halves go
    // away from zero.
    int corte = -(expoente + casas);
    if (corte > 18) {
      // The mantissa has at most 15 digits, so dropping more than 18 of them always rounds to
      // zero.
      q = 0;
    } else {
      q = mantissa / kPot10[corte];
      if ((mantissa % kPot10[corte]) * 2 >= kPot10[corte]) ++q;
    }
  }
  AnexarEscalado(out, valor < 0, q, casas, sep);
  return true;
}

// A Currency holds its value in ten-thousandths: below 10^12 of them (value
// under 10^8) its digits are exactly the shortest text of its double, so the
// rounding DecimalRapido does on that text is done here on the integer.
bool MoedaRapida(Currency valor, int casas, char sep, std::string& out) {
  // Places outside 0..10 leave the value to the double paths.
  if (casas < 0 || casas > 10) return false;
  const int64_t raw = valor.Raw();
  constexpr int64_t kLimite = 1000000000000LL;
  // The bound keeps absoluto * 10^6 (ten places) below 10^18, inside uint64_t, and also makes -raw
  // representable.
  if (raw <= -kLimite || raw >= kLimite) return false;
  const uint64_t absoluto = static_cast<uint64_t>(raw < 0 ? -raw : raw);
  uint64_t q;
  // Example: raw 12345 at six places gives q = 12345 * 100 = 1234500, printed "1.234500". At two
  // places the divisor is 100 and q = 123; the remainder 45, doubled, is 90 < 100, so it prints
  // "1.23".
  if (casas >= 4) {
    q = absoluto * kPot10[casas - 4];
  } else {
    const uint64_t divisor = kPot10[4 - casas];
    q = absoluto / divisor;
    if ((absoluto % divisor) * 2 >= divisor) ++q;
  }
  AnexarEscalado(out, raw < 0, q, casas, sep);
  return true;
}

// Replaces the first occurrence of `de` by `para`; false when absent.
bool TrocarPrimeira(std::string& s, std::string_view de, std::string_view para) {
  // Replaces only the first occurrence; later ones stay.
  size_t p = s.find(de);
  if (p == std::string::npos) return false;
  s.replace(p, de.size(), para);
  return true;
}

}  // namespace

// Holds a field value tagged by its source type, so EscreverCampo converts it only as the field
// type requires; only the member chosen by tipo is meaningful. texto is a view, so the caller's
// text must outlive the EscreverCampo call.
struct TGerador::Valor {
  enum class Tipo : uint8_t { Texto, Inteiro, Real, Moeda, Logico };
  Tipo tipo = Tipo::Texto;
  std::string_view texto;
  int64_t inteiro = 0;
  double real = 0;
  Currency moeda;
  bool logico = false;

  // Gives the text used for text fields with non-text values and for alert messages. Real and
  // Moeda both go through RealParaTexto, Moeda by way of its double.
  std::string ComoTexto() const {
    switch (tipo) {
      case Tipo::Texto:
        return std::string(texto);
      case Tipo::Inteiro: {
        std::string s;
        AnexarInteiro(s, inteiro);
        return s;
      }
      case Tipo::Real:
        return RealParaTexto(real);
      case Tipo::Moeda:
        return RealParaTexto(moeda.ToDouble());
      case Tipo::Logico:
        return logico ? "true" : "false";
    }
    return {};
  }

  // False when the value is no integer within [minimo, maximo].
  bool ComoInteiro(int64_t minimo, int64_t maximo, int64_t& v) const {
    switch (tipo) {
      case Tipo::Texto:
        if (!TryStrToInt(texto, v)) return false;
        break;
      case Tipo::Inteiro:
        v = inteiro;
        break;
      case Tipo::Real:
        // A Real must be finite and whole, and the 9.0e18 bound keeps the cast inside int64_t; 3.0
        // gives 3, while 3.5 fails.
        if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) > 9.0e18)
          return false;
        v = static_cast<int64_t>(real);
        break;
      case Tipo::Moeda:
        // A Moeda counts only when whole: raw 50000 gives 5, while raw 50001 fails.
        if (moeda.Raw() % 10000 != 0) return false;
        v = moeda.Raw() / 10000;
        break;
      case Tipo::Logico:
        v = logico ? 1 : 0;
        break;
    }
    // The range applies to every source, so tcInt rejects anything outside int32.
    return v >= minimo && v <= maximo;
  }

  bool ComoReal(double& v) const {
    switch (tipo) {
      case Tipo::Texto:
        try {
          // The text is trimmed before it is read, and a platform exception on bad text becomes
          // false.
          v = TextoParaReal(TrimView(texto));
        } catch (const EVEVuException&) {
          return false;
        }
        break;
      case Tipo::Inteiro:
        v = static_cast<double>(inteiro);
        break;
      case Tipo::Real:
        v = real;
        break;
      case Tipo::Moeda:
        v = moeda.ToDouble();
        break;
      case Tipo::Logico:
        v = logico ? 1 : 0;
        break;
    }
    // Infinite and NaN results also fail.
    return std::isfinite(v);
  }

  // A text in a date field reads as the zero date: writers pass TDateTime.
  TDateTime ComoData() const {
    // Numeric sources are taken as TDateTime counts, and a non-finite real becomes 0, the zero
    // date.
    switch (tipo) {
      case Tipo::Inteiro:
        return static_cast<double>(inteiro);
      case Tipo::Real:
        return std::isfinite(real) ? real : 0;
      case Tipo::Moeda:
        return moeda.ToDouble();
      default:
        return 0;
    }
  }
};

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, std::string_view valor,
                      std::string_view Descricao, bool ParseTextoXML, std::string_view Atributo) {
  // The text is kept as a view, not copied, for the whole EscreverCampo call.
  Valor v;
  v.texto = valor;
  EscreverCampo(Tipo, ID, TAG, min, max, ocorrencias, v, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, int64_t valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  // Like every overload, this one only tags the value; all checks and output happen in
  // EscreverCampo.
  Valor v;
  v.tipo = Valor::Tipo::Inteiro;
  v.inteiro = valor;
  EscreverCampo(Tipo, ID, TAG, min, max, ocorrencias, v, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, double valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  Valor v;
  v.tipo = Valor::Tipo::Real;
  v.real = valor;
  EscreverCampo(Tipo, ID, TAG, min, max, ocorrencias, v, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, Currency valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  Valor v;
  v.tipo = Valor::Tipo::Moeda;
  v.moeda = valor;
  EscreverCampo(Tipo, ID, TAG, min, max, ocorrencias, v, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, bool valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  Valor v;
  v.tipo = Valor::Tipo::Logico;
  v.logico = valor;
  EscreverCampo(Tipo, ID, TAG, min, max, ocorrencias, v, Descricao, ParseTextoXML, Atributo);
}

void TGerador::EscreverCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                             int max, int ocorrencias, const Valor& valor,
                             std::string_view Descricao, bool ParseTextoXML,
                             std::string_view Atributo) {
  // Negative ocorrencias skips the field entirely: no alert, no TXT slot and no element.
  if (ocorrencias < 0) return;
  ID = TrimView(ID);
  Atributo = TrimView(Atributo);
  TAG = TrimView(TAG);
  // tagCompleta holds the prefixed name only when a prefix exists; tag views either it or TAG.
  std::string tagCompleta;
  std::string_view tag = TAG;
  if (!Prefixo.empty()) {
    tagCompleta.reserve(Prefixo.size() + TAG.size());
    tagCompleta.append(Prefixo).append(TAG);
    tag = tagCompleta;
  }

  // FBufferTexto is reused across calls so it keeps its capacity; its contents are overwritten by
  // the next EscreverCampo call.
  std::string& conteudo = FBufferTexto;  // C, when it has to be built
  conteudo.clear();
  // C taken straight from the passed text; empty data() means "use conteudo".
  std::string_view direto;
  bool usaDireto = false;
  bool vazio = false;
  bool conteudoEhValor = false;  // C is the passed text (bracket text = C)

  using T = TpcnTipoCampo;
  switch (Tipo) {
    case T::tcStr:
    case T::tcStrOrig:
    case T::tcNumStr:
    case T::tcEsp: {
      if (valor.tipo == Valor::Tipo::Texto) {
        const std::string_view v = Tipo == T::tcStrOrig ? valor.texto : TrimView(valor.texto);
        // No copy unless it must be padded or it lies in a text written below.
        if (Tipo != T::tcNumStr && !Dentro(v, ArquivoFormatoXML) && !Dentro(v, ArquivoFormatoTXT)) {
          direto = v;
          usaDireto = true;
        } else {
          conteudo.assign(v);
        }
      } else {
        std::string s = valor.ComoTexto();
        conteudo.assign(Tipo == T::tcStrOrig ? std::string_view(s) : TrimView(s));
      }
      // Emptiness is decided before padding, so an empty tcNumStr with min 3 counts as empty even
      // though it becomes "000".
      vazio = usaDireto ? direto.empty() : conteudo.empty();
      if (Tipo == T::tcNumStr) PreencherComZeros(conteudo, min);
      if (Tipo == T::tcEsp && !EhSoDigitos(usaDireto ? direto : std::string_view(conteudo)))
        wAlerta(ID, TAG, Descricao, kConteudoInvalido);
      // Only tcStrOrig shows its content in size alerts; the other text types show the value as it
      // was passed, untrimmed.
      conteudoEhValor = Tipo == T::tcStrOrig;
      break;
    }
    case T::tcInt:
    case T::tcInt64: {
      int64_t n = 0;
      bool ok = Tipo == T::tcInt ? valor.ComoInteiro(std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max(), n)
                                 : valor.ComoInteiro(std::numeric_limits<int64_t>::min(),
                                                     std::numeric_limits<int64_t>::max(), n);
      // A value that is not an integer within range is written as 0.
      if (!ok) n = 0;
      AnexarInteiro(conteudo, n);
      // A zero is empty only in an optional field (ocorrencias 0), which then writes nothing; a
      // required zero is written as "0".
      vazio = n == 0 && ocorrencias == 0;
      PreencherComZeros(conteudo, min);
      break;
    }
    case T::tcDat:
    case T::tcDatCFe:
    case T::tcDatVcto:
    case T::tcDatHor:
    case T::tcDatHorCFe:
    case T::tcHor:
    case T::tcHorCFe: {
      // The output forms are tcDat "YYYY-MM-DD", tcDatCFe "YYYYMMDD", tcDatVcto "DD/MM/YYYY",
      // tcDatHor "YYYY-MM-DDTHH:MM:SS", tcDatHorCFe "YYYYMMDDHHMMSS", tcHor "HH:MM:SS" and
      // tcHorCFe "HHMMSS".
      const TDateTimeParts p = DecodeDateTime(valor.ComoData());
      // The zero date marks an empty date field; text values land on it through ComoData.
      const bool dataZero = p.Year == 1899 && p.Month == 12 && p.Day == 30;
      // The buffer holds the longest form, the 19 characters of tcDatHor.
      char b[24];
      char* q = b;
      // dois writes the last two digits of v and ano the last four; each then adds the separator
      // unless it is 0.
      auto dois = [&q](int v, char depois) {
        *q++ = static_cast<char>('0' + v / 10 % 10);
        *q++ = static_cast<char>('0' + v % 10);
        if (depois != 0) *q++ = depois;
      };
      auto ano = [&q](int v, char depois) {
        for (int i = 3; i >= 0; --i, v /= 10) q[i] = static_cast<char>('0' + v % 10);
        q += 4;
        if (depois != 0) *q++ = depois;
      };
      vazio = dataZero;
      switch (Tipo) {
        case T::tcDat:
          ano(p.Year, '-');
          dois(p.Month, '-');
          dois(p.Day, 0);
          break;
        case T::tcDatCFe:
          ano(p.Year, 0);
          dois(p.Month, 0);
          dois(p.Day, 0);
          break;
        case T::tcDatVcto:
          dois(p.Day, '/');
          dois(p.Month, '/');
          ano(p.Year, 0);
          break;
        case T::tcDatHor:
          ano(p.Year, '-');
          dois(p.Month, '-');
          dois(p.Day, 'T');
          dois(p.Hour, ':');
          dois(p.Minute, ':');
          dois(p.Second, 0);
          break;
        case T::tcDatHorCFe:
          ano(p.Year, 0);
          dois(p.Month, 0);
          dois(p.Day, 0);
          dois(p.Hour, 0);
          dois(p.Minute, 0);
          dois(p.Second, 0);
          break;
        default:  // tcHor, tcHorCFe
          dois(p.Hour, Tipo == T::tcHor ? ':' : 0);
          dois(p.Minute, Tipo == T::tcHor ? ':' : 0);
          dois(p.Second, 0);
          // For the time-only types, emptiness means midnight instead of the zero date.
          vazio = p.Hour == 0 && p.Minute == 0 && p.Second == 0;
          break;
      }
      conteudo.assign(b, static_cast<size_t>(q - b));
      conteudoEhValor = true;
      break;
    }
    case T::tcBoolStr: {
      int64_t n = 0;
      // Text counts as true when it is "true" in any letter case or an integer other than zero.
      // Other sources count as true when they convert to a non-zero integer, or, like the real
      // 0.5, are fractional and non-zero.
      bool b = valor.tipo == Valor::Tipo::Texto
                   ? SameText(TrimView(valor.texto), "true") ||
                         (valor.ComoInteiro(std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<int64_t>::max(), n) &&
                          n != 0)
                   : (valor.ComoInteiro(std::numeric_limits<int64_t>::min(),
                                        std::numeric_limits<int64_t>::max(), n) &&
                      n != 0) ||
                         (valor.tipo == Valor::Tipo::Real && valor.real != 0);
      // vazio stays false, so even an optional boolean field is written.
      conteudo.assign(b ? "true" : "false");
      break;
    }
    default: {  // decimal types
      const int casas = CasasDecimais(Tipo);
      const char sepDecimal = Opcoes.DecimalChar;
      // Unless decimals are suppressed, the separator counts toward min and max; tcDe2 with max 15
      // then accepts 16 characters, such as "1234567890123.45".
      if (!Opcoes.SuprimirDecimais) {
        ++min;
        ++max;
      }
      // What the chain below gives a Currency, without the double.
      const bool moeda = valor.tipo == Valor::Tipo::Moeda && !Opcoes.SuprimirDecimais &&
                         MoedaRapida(valor.moeda, casas, sepDecimal, conteudo);
      double d = 0;
      bool exato = moeda;  // exactly `casas` places: no digits beyond them
      if (moeda) {
        vazio = valor.moeda.Raw() == 0 && ocorrencias == 0;
      } else if (!valor.ComoReal(d)) {
        d = 0;
        conteudo.append("0").push_back(sepDecimal);
        conteudo.append("00");
      } else if (Opcoes.SuprimirDecimais && std::trunc(d) == d && std::fabs(d) < 9.0e18) {
        AnexarInteiro(conteudo, static_cast<int64_t>(d));
      } else if (DecimalRapido(d, casas, sepDecimal, conteudo)) {
        exato = true;
      } else {
        // The platform formats with the mask; exato stays false, so the places are checked below.
        conteudo = RealParaTexto(d, sepDecimal, Mascara(casas));
      }
      if (!moeda) vazio = d == 0 && ocorrencias == 0;
      // Digits beyond the allowed places (a whole value without separator
      // has no decimals to check).
      size_t p = exato ? std::string::npos : conteudo.find(sepDecimal);
      if (p != std::string::npos) {
        std::string_view excesso = std::string_view(conteudo).substr(
            std::min(conteudo.size(), p + 1 + static_cast<size_t>(casas)));
        excesso = excesso.substr(0, 10);
        int64_t n = 0;
        if (!excesso.empty() && TryStrToInt(excesso, n) && n > 0) {
          std::string msg(kCasasDecimais);
          AnexarInteiro(msg, casas);
          wAlerta(ID, TAG, Descricao, msg);
        }
      }
      // Padding runs last, so the size checks below see the padded text.
      PreencherComZeros(conteudo, min);
      conteudoEhValor = false;
      break;
    }
  }

  const std::string_view C = usaDireto ? direto : std::string_view(conteudo);

  // Size and occurrence.
  std::string_view alerta;
  // A required empty field raises the missing-value alert only when min is positive.
  if (ocorrencias == 1 && vazio && min > 0) alerta = kNenhumValor;
  // Formatted numbers, dates and plain ASCII text need no further look.
  const bool texto =
      Tipo == T::tcStr || Tipo == T::tcStrOrig || Tipo == T::tcNumStr || Tipo == T::tcEsp;
  // Unparsed text is only counted: one look at it is enough.
  const bool simples = !texto || (ParseTextoXML && DispensaTratamento(C));
  const size_t tamanho = simples ? C.size() : Caracteres(C);
  // The too-short alert applies only to non-empty content and never replaces the missing-value
  // alert.
  if (alerta.empty() && !C.empty() && tamanho < static_cast<size_t>(std::max(min, 0)))
    alerta = kTamanhoMenor;
  // Too long overrides any earlier alert; max 0 rejects any non-empty content.
  if (static_cast<int64_t>(tamanho) > max) alerta = kTamanhoMaior;
  if (!alerta.empty()) {
    // Size alerts name the offending value in brackets, while the missing-value alert and alerts
    // on empty fields go bare.
    if (alerta != kNenhumValor && !vazio) {
      std::string msg(alerta);
      msg.append(" [");
      if (conteudoEhValor)
        msg.append(C);
      else if (valor.tipo == Valor::Tipo::Texto)
        msg.append(valor.texto);
      else
        msg.append(valor.ComoTexto());
      msg.push_back(']');
      wAlerta(ID, TAG, Descricao, msg);
    } else {
      wAlerta(ID, TAG, Descricao, alerta);
    }
  }

  // Validation-only mode stops after the alerts, leaving both TXT and XML untouched.
  if (Opcoes.SomenteValidar) return;
  // An empty field fills its TXT slot with nothing.
  if (!LayoutArquivoTXT.empty()) gtCampo(tag, vazio ? std::string_view() : C);

  // A required empty field becomes an empty element, which keeps its attribute only when
  // indentation is off. An optional empty field matches neither branch and writes nothing.
  if (ocorrencias == 1 && vazio) {
    if (Opcoes.IdentarXML) AnexarIdentacao();
    const std::string_view atributo = Opcoes.IdentarXML ? std::string_view() : Atributo;
    if (Opcoes.TagVaziaNoFormatoResumido)
      Anexar(ArquivoFormatoXML, {"<", tag, atributo.empty() ? "" : " ", atributo, "/>"});
    else
      Anexar(ArquivoFormatoXML, {"<", tag, atributo.empty() ? "" : " ", atributo, "></", tag, ">"});
    if (Opcoes.IdentarXML) ArquivoFormatoXML.append("\r\n");
  } else if (ocorrencias == 1 || !vazio) {
    if (Opcoes.IdentarXML) AnexarIdentacao();
    std::string tratado;
    std::string_view texto = C;
    // Only text that failed the plain check is treated; everything else is written as it stands.
    if (ParseTextoXML && !simples) {
      // Accents taken off usually leave plain text, which the rest of the
      // treatment would give back unchanged.
      if (Opcoes.RetirarAcentos) tratado = TextoSemAcentos(C);
      // TratarTextoParaXML gets the original C, not tratado, together with the accent-removal
      // flag.
      if (!Opcoes.RetirarAcentos || !DispensaTratamento(tratado))
        tratado = TratarTextoParaXML(Opcoes.RetirarEspacos, C, Opcoes.RetirarAcentos, true,
                                     Opcoes.QuebraLinha);
      texto = tratado;
    }
    AnexarElemento(ArquivoFormatoXML, tag, Atributo, texto);
    if (Opcoes.IdentarXML) ArquivoFormatoXML.append("\r\n");
  }
}

void TGerador::AnexarIdentacao() {
  // Adds FNivelIdentacao times TamanhoIdentacao blanks; a level at or below zero adds none.
  int n = FNivelIdentacao * Opcoes.TamanhoIdentacao;
  if (n > 0) ArquivoFormatoXML.append(static_cast<size_t>(n), ' ');
}

bool TGerador::NaLista(std::string_view texto, const std::string& lista, ListaDeTags& cache) {
  // The cache keeps the split items of the last list seen and a table of their first bytes, and is
  // rebuilt only when the list text changes. wGrupo keeps one cache per list, FListaNivel and
  // FListaIdentacao.
  if (cache.fonte != lista) {
    cache.fonte = lista;
    cache.itens.clear();
    std::fill(std::begin(cache.inicio), std::end(cache.inicio), false);
    std::string_view resto = lista;
    while (!resto.empty()) {
      const size_t barra = resto.find('|');
      const std::string_view item = resto.substr(0, barra);
      resto = barra == std::string_view::npos ? std::string_view() : resto.substr(barra + 1);
      if (item.empty()) continue;
      cache.itens.emplace_back(item);
      cache.inicio[static_cast<unsigned char>(item.front())] = true;
    }
  }
  // The first-byte table rules out most texts without looking at any item.
  if (!texto.empty() && cache.inicio[static_cast<unsigned char>(texto.front())])
    for (const std::string& item : cache.itens)
      if (texto.starts_with(item)) return true;
  // An item may also follow a '|' inside the text.
  for (char c : texto)
    if (c == '|') return ComecaComItem(texto, lista);
  return false;
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  // TAG is a group name, with a leading '/' for the closing mark, and the output is "<" + s + ">".
  // A prefix goes after the '/', so prefix "ns:" with "/grupo" gives "/ns:grupo".
  const bool fechamento = !TAG.empty() && TAG.front() == '/';
  // The group text: the tag itself unless a prefix goes in.
  std::string_view s = TAG;
  if (!Prefixo.empty()) {
    FBufferGrupo.clear();
    if (fechamento) {
      FBufferGrupo.push_back('/');
      FBufferGrupo.append(Prefixo).append(TAG.substr(1));
    } else {
      FBufferGrupo.append(Prefixo).append(TAG);
    }
    s = FBufferGrupo;
  }

  // Runs for every group so that IDNivel always names the level of the fields that follow, even
  // without a TXT layout.
  gtNivel(ID);
  if (!LayoutArquivoTXT.empty()) {
    // An attribute of the group fills the TXT slot of the same name.
    size_t igual = s.find("=\"");
    if (igual == std::string::npos) igual = s.find("= \"");
    size_t branco = s.find(' ');
    if (igual != std::string::npos && branco != std::string::npos) {
      size_t fimNome = s.find('=', branco + 1);
      size_t q1 = s.find('"');
      size_t q2 = q1 == std::string::npos ? q1 : s.find('"', q1 + 1);
      if (fimNome != std::string::npos && q2 != std::string::npos)
        gtCampo(s.substr(branco + 1, fimNome - branco - 1), s.substr(q1 + 1, q2 - q1 - 1));
    }
  }

  // Groups in FIgnorarTagNivel stay out of the path shown in alerts; the list is tested with TAG,
  // without the prefix.
  if (FIgnorarTagNivel.empty() || !NaLista(TAG, FIgnorarTagNivel, FListaNivel)) {
    if (!fechamento) {
      Anexar(FTagNivel, {"<", s, ">"});
    } else {
      std::string_view nome = s.substr(1);
      // Closing any tag that starts with "det" cuts the path at the first "<det", dropping that
      // entry and everything after it.
      if (nome.starts_with("det")) {
        size_t p = FTagNivel.find("<det");
        if (p != std::string::npos) FTagNivel.resize(p);
      } else {
        // Otherwise the exact "<nome>" entry is removed, with nome.size() + 2 covering '<' and
        // '>'. An entry opened with attributes, "<nome ...", is found only when
        // FecharGruposComAtributos is set, and the path is then cut there.
        size_t p = AcharEntrada(FTagNivel, nome, '>');
        if (p != std::string::npos) {
          FTagNivel.erase(p, nome.size() + 2);
        } else if (FecharGruposComAtributos) {
          p = AcharEntrada(FTagNivel, nome, ' ');
          if (p != std::string::npos) FTagNivel.resize(p);
        }
      }
    }
  }

  // A closing mark lowers the level before it is written, so it lines up with its opening; an
  // opening raises the level after it is written. A match in FIgnorarTagIdentacao lowers the level
  // one more step.
  if (Identar && fechamento) --FNivelIdentacao;
  if (!FIgnorarTagIdentacao.empty() && NaLista(TAG, FIgnorarTagIdentacao, FListaIdentacao))
    --FNivelIdentacao;

  if (Opcoes.IdentarXML) AnexarIdentacao();
  Anexar(ArquivoFormatoXML, {"<", s, ">"});
  if (Opcoes.IdentarXML) ArquivoFormatoXML.append("\r\n");

  if (Identar && !fechamento) ++FNivelIdentacao;
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  // A blank alert text is ignored.
  if (TrimView(Alerta).empty()) return;
  // Each alert becomes one line of ListaDeAlertas, built from the Opcoes.FormatoAlerta template
  // with the path, tag, id, message and trimmed description put in place of their placeholders.
  std::string linha = StringReplace(Opcoes.FormatoAlerta, "%TAGNIVEL%", FTagNivel);
  linha = StringReplace(linha, "%TAG%", TAG);
  linha = StringReplace(linha, "%ID%", ID);
  linha = StringReplace(linha, "%MSG%", Alerta);
  linha = StringReplace(linha, "%DESCRICAO%", TrimView(Descricao));
  ListaDeAlertas.push_back(std::move(linha));
}

// Appends the text raw, with no escaping, indentation or TXT slot.
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML.append(Texto); }

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  // Only the digits count: up to 11 of them means CPF, and anything else, empty included, means
  // CNPJ. Example: "123.456.789" gives "123456789". With PreencheZeros it becomes "00123456789";
  // otherwise it is written as nine digits and also gets the combined CNPJ-CPF alert, since 9 is
  // neither 11 nor 14.
  std::string numero = SoDigitos(TrimView(CNPJCPF));
  size_t l = numero.size();
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  if (l >= 1 && l <= 11) {
    if (PreencheZeros && l != 11) {
      numero = CompletarAEsquerda(numero, 11, '0');
      l = 11;
    }
    wCampo(TpcnTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, numero);
    if (!CPFValido(numero)) wAlerta(ID2, "CPF", "CPF", kConteudoInvalido);
  } else {
    // An empty optional number is not padded, so it writes nothing. A required one becomes
    // fourteen zeros and is then checked as a CNPJ.
    if (PreencheZeros && (obrigatorio || l > 0) && l < 14) {
      numero = CompletarAEsquerda(numero, 14, '0');
      l = 14;
    }
    wCampo(TpcnTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, numero);
    if (l > 0 && !CNPJValido(numero)) wAlerta(ID1, "CNPJ", "CNPJ", kConteudoInvalido);
  }
  if (l != 0 && l != 11 && l != 14) {
    std::string id(TrimView(ID1));
    id.append("-").append(TrimView(ID2));
    wAlerta(id, "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
  }
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio) {
  // Only cPais 1058 writes the digits, with exactly 14 required and CNPJValido checked. Any other
  // code writes a required empty CNPJ element, and max 0 keeps the size check silent.
  if (cPais == 1058) {
    std::string numero = SoDigitos(TrimView(CNPJ));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
    if (!CNPJValido(numero)) wAlerta(ID, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else {
    wCampo(TpcnTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "");
  }
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
  // Same as wCampoCNPJ, with exactly 11 digits and CPFValido.
  if (cPais == 1058) {
    std::string numero = SoDigitos(TrimView(CPF));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
    if (!CPFValido(numero)) wAlerta(ID, "CPF", "CPF", kConteudoInvalido);
  } else {
    wCampo(TpcnTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "");
  }
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo,
                             TpcnFormatoGravacao FormatoGravacao) {
  // Writes the whole accumulated text; nothing is cleared afterwards.
  const std::string& texto =
      FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
  // As a list of lines: every line ends with CR LF. The bytes stay as they
  // are, so a UTF-8 document keeps its accents.
  std::string saida;
  // An empty text gives an empty file, with no trailing CR LF.
  if (!texto.empty()) {
    saida = JoinLines(SplitLines(texto));
    saida.append("\r\n");
  }
  GravarEmArquivo(CaminhoArquivo, saida);
  // Every path that returns gives true.
  return true;
}

// --- TXT side -------------------------------------------------------------

void TGerador::gtNivel(std::string_view ID) {
  IDNivel.assign(ID);
  // Upper-cases ASCII letters so the level mark matches records in any letter case.
  for (char& c : IDNivel)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // With a layout, each template record containing "<ID>" in any case is appended as a fresh
  // record ending in a bare '\r'. The next gtCampo rebuild ends every line with "\r\n".
  if (LayoutArquivoTXT.empty() || ID.empty()) return;
  const std::string marca = "<" + IDNivel + ">";
  for (const std::string& registro : LayoutArquivoTXT) {
    if (UpperCase(registro).find(marca) != std::string::npos) {
      ArquivoFormatoTXT.append(registro);
      ArquivoFormatoTXT.push_back('\r');
    }
  }
}

void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string marcaNivel = "<" + IDNivel + ">";
  // Example: Tag "cProd" looks for "|CPROD" followed by kTrema in the upper-cased line and
  // replaces it with "|" plus the content.
  std::string slot = "|" + UpperCase(TrimView(Tag));
  slot.append(kTrema);
  std::string novo = "|" + std::string(ConteudoProcessado);
  // The whole TXT text is split and rebuilt on every call, so each call costs in proportion to the
  // text written so far.
  std::vector<std::string> linhas = SplitLines(ArquivoFormatoTXT);
  for (std::string& linha : linhas) {
    // Only lines carrying the current level's mark are filled, and in each only the first matching
    // slot.
    if (linha.find(marcaNivel) == std::string::npos) continue;
    size_t p = UpperCase(linha).find(slot);
    if (p != std::string::npos) linha.replace(p, slot.size(), novo);
  }
  // Every line keeps its line break, so the next records start a line.
  ArquivoFormatoTXT.clear();
  for (const std::string& linha : linhas) ArquivoFormatoTXT.append(linha).append("\r\n");
}

void TGerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  std::vector<std::string> linhas = SplitLines(ArquivoFormatoTXT);

  // 1. Records left exactly as their template are dropped.
  std::vector<std::string> restantes;
  for (std::string& linha : linhas) {
    bool intacto = false;
    // A line is dropped only when it still holds a slot mark and equals a template record exactly,
    // so none of its slots was filled.
    if (linha.find(kTrema) != std::string::npos)
      for (const std::string& registro : LayoutArquivoTXT)
        if (registro == linha) {
          intacto = true;
          break;
        }
    if (!intacto) restantes.push_back(std::move(linha));
  }

  // 2. The document's Id.
  for (std::string& linha : restantes) {
    size_t p = linha.find("^ID^");
    // Replaces only the first "^ID^" in each line, and not one at the very start of the line.
    if (p != std::string::npos && p >= 1) linha.replace(p, 4, ID);
  }

  // 3. Slots never filled become empty fields.
  std::vector<std::string> slots;
  // Collects each distinct "|name" + kTrema slot from the templates, in first-seen order. A slot
  // ends at the mark only when the mark comes before the next '|'.
  for (const std::string& registro : LayoutArquivoTXT) {
    size_t p = 0;
    while ((p = registro.find('|', p)) != std::string::npos) {
      size_t fim = registro.find(kTrema, p + 1);
      size_t proxima = registro.find('|', p + 1);
      if (fim != std::string::npos && (proxima == std::string::npos || fim < proxima)) {
        std::string slot = registro.substr(p, fim - p + kTrema.size());
        bool novo = true;
        for (const std::string& s : slots)
          if (s == slot) {
            novo = false;
            break;
          }
        if (novo) slots.push_back(std::move(slot));
      }
      p = proxima == std::string::npos ? registro.size() : proxima;
    }
  }
  // Each slot is blanked once per line, so a line holding the same slot twice keeps the second
  // one.
  for (std::string& linha : restantes)
    for (const std::string& slot : slots) TrocarPrimeira(linha, slot, "|");

  // 4. Layout ID and blanks cut off; the record name gets its last letter
  // back in lower case.
  for (std::string& linha : restantes) {
    size_t p = linha.find('>');
    // Lines without a '>' are left as they are.
    if (p == std::string::npos) continue;
    // Drops the text up to and including the first '>', then the outer blanks.
    linha = Trim(std::string_view(linha).substr(p + 1));
    size_t barra = linha.find('|');
    std::string_view nome = std::string_view(linha).substr(0, barra);
    // Example: "<id> ABC|1|" becomes "ABc|1|". Names of two letters or fewer, names ending in a
    // digit, and "NOTA FISCAL" stay as they are.
    if (nome.size() > 2 && nome != "NOTA FISCAL" && !EhDigito(nome.back())) {
      char& c = linha[nome.size() - 1];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }

  // The kept records are joined back into one text.
  ArquivoFormatoTXT = JoinLines(restantes);
}

}  // namespace nfe
