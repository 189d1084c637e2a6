/*
 * Pulls groups, fields and attributes out of an XML text by plain string search, without building
 * a tree. Loading decodes the bytes to UTF-8 and stores them as level 0. rExtrai cuts a group out
 * of level nivel - 1 into level nivel and into FGrupo. rCampo, rAtributo and rCampoCNPJCPF then
 * read only FGrupo, with ConverterCampo turning a field's text into a TValorLido. Every change to
 * a level takes a new number from FProximaVersao, and rExtrai resumes skipping through a parent's
 * text only while that number is unchanged.
 */
#include "model/leitor.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>

#include "model/fiscal_text.h"
#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace nfe {

// Default-constructed, so the hook is empty and rCampo converts every field itself unless a caller
// assigns one.
TrCampoPersonalizado rCampoPersonalizado;

namespace {

constexpr size_t npos = std::string_view::npos;

// Folds only ASCII 'a'-'z'; every other byte, including those of multibyte UTF-8 sequences, passes
// unchanged.
char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// First position of `padrao` (already upper case) in `texto`, comparing
// 'a'-'z' as 'A'-'Z'; npos when absent.
size_t AcharSemCaixa(std::string_view texto, std::string_view padrao, size_t de = 0) {
  if (padrao.empty() || texto.size() < padrao.size()) return npos;
  const char primeiro = padrao.front();  // always '<' here: no letter
  // Last start index at which the whole pattern still fits; for text "<ab>" and pattern "<AB>" it
  // is 0.
  const size_t ultimo = texto.size() - padrao.size();
  for (size_t i = de; i <= ultimo;) {
    // memchr jumps straight to the next candidate first byte within the ultimo - i + 1 positions
    // that can still start a match.
    const void* p = std::memchr(texto.data() + i, primeiro, ultimo - i + 1);
    if (p == nullptr) return npos;
    i = static_cast<size_t>(static_cast<const char*>(p) - texto.data());
    // Index 0 already matched byte for byte, so folding starts at 1; a letter as first pattern
    // byte would match only in its exact case.
    size_t k = 1;
    while (k < padrao.size() && Maiuscula(texto[i + k]) == padrao[k]) ++k;
    if (k == padrao.size()) return i;
    // A failed candidate moves on by one byte, so overlapping matches are still found.
    ++i;
  }
  return npos;
}

// Strict integer reading of a date or time part; the error propagates.
int ParteData(std::string_view conteudo, size_t inicio1, size_t tamanho) {
  // Positions are 1-based, as the callers show: in "YYYY-MM-DD" the month starts at 6.
  std::string parte = Copy(conteudo, static_cast<int64_t>(inicio1), static_cast<int64_t>(tamanho));
  int64_t v = 0;
  // Text that is not an integer and values outside the int range both raise, so a malformed date
  // aborts the read instead of giving 0.
  if (!TryStrToInt(parte, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    throw EVEVuException("'" + parte + "' não é um valor inteiro válido");
  return static_cast<int>(v);
}

TDateTime LerData(std::string_view c, size_t a, size_t m, size_t d) {
  // The year takes 4 characters, and the month and day 2 each.
  return EncodeDate(ParteData(c, a, 4), ParteData(c, m, 2), ParteData(c, d, 2));
}

TDateTime LerHora(std::string_view c, size_t h, size_t n, size_t s) {
  return EncodeTime(ParteData(c, h, 2), ParteData(c, n, 2), ParteData(c, s, 2), 0);
}

int64_t InteiroDosDigitos(std::string_view conteudo, int64_t minimo, int64_t maximo) {
  std::string digitos = SoDigitos(conteudo);
  if (digitos.empty()) return 0;
  int64_t v = 0;
  auto r = std::from_chars(digitos.data(), digitos.data() + digitos.size(), v);
  // Returns 0 when there are no digits, when from_chars fails (including int64 overflow), or when
  // the value lies outside [minimo, maximo]. For tcInt, "3000000000" gives 0.
  if (r.ec != std::errc() || v < minimo || v > maximo) return 0;
  return v;
}

std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unidade = [&](size_t i) -> uint32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  // Each unit needs two bytes, so a trailing odd byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t u = unidade(i);
    // A high surrogate pairs only when another unit follows and that unit is a low surrogate.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t baixa = unidade(i + 2);
      if (baixa >= 0xDC00 && baixa <= 0xDFFF) {
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (baixa - 0xDC00));
        // Together with the loop step, this skips both units of the pair.
        i += 2;
        continue;
      }
    }
    // Lone or unpaired surrogates become U+FFFD.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    AppendUtf8(out, u);
  }
  return out;
}

// The file's text as UTF-8: a byte-order mark decides; without one, valid
// UTF-8 is kept as it is and anything else is taken as the system code page.
std::string TextoDoArquivo(std::string bytes) {
  std::string_view b = bytes;
  // The UTF-8 mark is only stripped. The two UTF-16 marks choose the byte order: FF FE is
  // little-endian and FE FF is big-endian.
  if (b.starts_with("\xEF\xBB\xBF")) return std::string(b.substr(3));
  if (b.starts_with("\xFF\xFE")) return Utf16ParaUtf8(b.substr(2), false);
  if (b.starts_with("\xFE\xFF")) return Utf16ParaUtf8(b.substr(2), true);
  if (IsValidUtf8(b)) return bytes;
  return AnsiParaUtf8(b);
}

}  // namespace

// --- TValorLido -------------------------------------------------------------

TValorLido TValorLido::DeTexto(std::string s) {
  TValorLido v;
  v.tipo_ = Tipo::Texto;
  v.texto_ = std::move(s);
  return v;
}

TValorLido TValorLido::DeInteiro(int64_t i) {
  TValorLido v;
  v.tipo_ = Tipo::Inteiro;
  v.inteiro_ = i;
  return v;
}

TValorLido TValorLido::DeReal(double d) {
  TValorLido v;
  v.tipo_ = Tipo::Real;
  v.real_ = d;
  return v;
}

std::string TValorLido::AsString() const {
  switch (tipo_) {
    case Tipo::Texto:
      return texto_;
    case Tipo::Inteiro: {
      // 24 bytes hold the longest int64 text, "-9223372036854775808", which is 20 characters.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, inteiro_);
      return std::string(buf, r.ptr);
    }
    case Tipo::Real:
      return RealParaTexto(real_);
    case Tipo::Vazio:
      break;
  }
  // An empty value writes empty text.
  return {};
}

int64_t TValorLido::AsInt64() const {
  switch (tipo_) {
    case Tipo::Texto:
      // Text that StrToIntDef cannot read gives 0.
      return StrToIntDef(texto_, 0);
    case Tipo::Inteiro:
      return inteiro_;
    case Tipo::Real:
      // The negated test also sends NaN to 0, since every comparison with NaN is false. The bound
      // ±9.2e18 stays just inside the int64 range of about ±9.22e18.
      if (!(real_ > -9.2e18 && real_ < 9.2e18)) return 0;
      // Rounds half away from zero: 2.5 gives 3, -2.5 gives -3, and 2.49 gives 2.
      return static_cast<int64_t>(real_ < 0 ? real_ - 0.5 : real_ + 0.5);
    case Tipo::Vazio:
      break;
  }
  return 0;
}

int TValorLido::AsInteger() const {
  int64_t v = AsInt64();
  // Out-of-range values give 0, not a clamped int.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(v);
}

double TValorLido::AsFloat() const {
  switch (tipo_) {
    case Tipo::Texto:
      // Unreadable text gives the default 0.
      return TextoParaRealComPadrao(texto_, 0);
    case Tipo::Inteiro:
      return static_cast<double>(inteiro_);
    case Tipo::Real:
      return real_;
    case Tipo::Vazio:
      break;
  }
  return 0;
}

// --- TLeitor ----------------------------------------------------------------

void TLeitor::SetArquivo(std::string texto) {
  FArquivo = std::move(texto);
  // A fresh version for level 0 makes every remembered skip position on the old text stale. FGrupo
  // is left as it was.
  FVersaoNivel[0] = FProximaVersao++;
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  // The file bytes are decoded to UTF-8 first. Each line is then rejoined with CR LF, the last one
  // included, so line endings come out uniform.
  std::string texto = TextoDoArquivo(LerArquivo(CaminhoArquivo));
  std::string linhas;
  linhas.reserve(texto.size() + 2);
  for (const std::string& linha : SplitLines(texto)) linhas.append(linha).append("\r\n");
  SetArquivo(std::move(linhas));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  // Unlike the path overload, this stores the stream's bytes raw, with no byte-order handling,
  // decoding or line-ending change.
  SetArquivo(std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()));
  return true;
}

const std::string& TLeitor::Nivel(int nivel) const {
  if (nivel < 0 || nivel >= kNiveis)
    throw EVEVuException("Índice de nível fora dos limites (" + std::to_string(nivel) + ")");
  // Level 0 answers with FArquivo, so FNivel[0] is never read here.
  return nivel == 0 ? FArquivo : FNivel[static_cast<size_t>(nivel)];
}

std::string_view TLeitor::TextoDoNivel(int nivel) const { return Nivel(nivel); }

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                             int item) {
  // Level 0 is the loaded document and cannot be an extraction target.
  if (nivel < 1 || nivel >= kNiveis)
    throw EVEVuException("Índice de nível fora dos limites (" + std::to_string(nivel) + ")");
  const std::string_view inicio = TrimView(TagInicio);
  std::string_view fim = TrimView(TagFim);
  if (fim.empty()) fim = inicio;
  const int pai = nivel - 1;
  std::string_view texto = TextoDoNivel(pai);
  // Cleared first so that an absent group leaves Grupo empty as well.
  FGrupo.clear();

  // A closing tag counts either in its exact form or with ':' after the name.
  const std::string fecha = "</" + std::string(fim) + ">";
  const std::string fechaPrefixo = "</" + std::string(fim) + ":";
  auto acharFecho = [&](std::string_view t) {
    // The exact closing is preferred; the ':' form is used only when no exact one exists.
    size_t p = t.find(fecha);
    return p != npos ? p : t.find(fechaPrefixo);
  };

  // Skip the groups before the wanted one, resuming where the last call on
  // the same text stopped.
  int pulados = 0;
  size_t deslocamento = 0;
  // An item of 1 or less skips nothing.
  const int aPular = item - 1;
  Retomada& retomada = FRetomada[static_cast<size_t>(pai)];
  // Resuming needs the same parent version, the same end tag, and no more items skipped before
  // than are wanted now. Reading items 1, 2, 3 in turn, item 3 starts after the one item already
  // skipped and skips one more, instead of starting over.
  if (retomada.versaoPai == FVersaoNivel[static_cast<size_t>(pai)] && retomada.tagFim == fim &&
      retomada.itensPulados <= aPular) {
    pulados = retomada.itensPulados;
    deslocamento = retomada.inicio;
  }
  std::string_view resto = texto.substr(std::min(deslocamento, texto.size()));
  for (; pulados < aPular; ++pulados) {
    if (resto.empty()) {  // nothing more to skip: the rest stays empty
      pulados = aPular;
      break;
    }
    size_t p = resto.find(fecha);
    // Skipping uses only the exact closing tag; when none is left, it cuts just fim.size() + 2
    // characters.
    size_t corte = p != npos ? p + fecha.size() : fim.size() + 2;
    resto = resto.substr(std::min(corte, resto.size()));
  }
  retomada.versaoPai = FVersaoNivel[static_cast<size_t>(pai)];
  retomada.tagFim.assign(fim);
  // Negative skip counts, from an item of 0 or less, are stored as 0.
  retomada.itensPulados = std::max(aPular, 0);
  // Kept as an offset into the parent text, which stays valid only while the parent's version is
  // unchanged.
  retomada.inicio = static_cast<size_t>(resto.data() - texto.data());

  // Cut after the first closing tag (and one character more).
  size_t e = acharFecho(resto);
  // With a closing tag, the window ends fim.size() + 4 characters past its start, one past
  // "</fim>"; without one, it is fim.size() + 3 characters long. The opening must lie inside this
  // window, so it must come before the first closing tag.
  size_t tamanhoCorte = e != npos ? e + fim.size() + 4 : fim.size() + 3;
  resto = resto.substr(0, std::min(tamanhoCorte, resto.size()));

  // Opening: exact, with attributes, or with a prefixed name.
  size_t s = npos;
  // Tries the three forms in this order and keeps the first one found, not the earliest position.
  for (char depois : {'>', ' ', ':'}) {
    std::string abre = "<" + std::string(inicio) + depois;
    s = resto.find(abre);
    if (s != npos) break;
  }

  std::string resultado;
  if (s != npos) {
    resto = resto.substr(s);
    e = acharFecho(resto);
    // Ends just after the closing tag's '>', fim.size() + 3 past its start; without a closing tag,
    // it takes only fim.size() + 2 characters from the opening.
    size_t tamanho = e != npos ? e + fim.size() + 3 : fim.size() + 2;
    resultado.assign(TrimRightView(resto.substr(0, std::min(tamanho, resto.size()))));
  }

  if (resultado.empty()) {
    // A group that is not there leaves nothing behind to search in: a deeper
    // extraction must not find another group's text.
    for (int n = nivel; n < kNiveis; ++n) {
      FNivel[static_cast<size_t>(n)].clear();
      FVersaoNivel[static_cast<size_t>(n)] = FProximaVersao++;
    }
    return resultado;
  }
  FNivel[static_cast<size_t>(nivel)] = resultado;
  // The new version makes stale any resumption by extractions that use this level as their parent.
  FVersaoNivel[static_cast<size_t>(nivel)] = FProximaVersao++;
  FGrupo = resultado;
  return resultado;
}

TValorLido TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  // Upper-cased because AcharSemCaixa expects its pattern in upper case.
  const std::string tag = UpperCase(TrimView(TAG));
  const std::string_view g = FGrupo;
  const std::string abre = "<" + tag + ">";
  const std::string fecha = "</" + tag + ">";
  const std::string_view parada = TrimView(TAGparada);

  std::string_view conteudoBruto;
  // The opening and the closing are each searched from the start of the whole group, so only the
  // first occurrence of each counts.
  size_t ini = AcharSemCaixa(g, abre);
  size_t fechoCampo = AcharSemCaixa(g, fecha);
  size_t posParada = npos;
  // The stop tag is recognised only in its plain "<TAG>" form.
  if (!parada.empty()) posParada = AcharSemCaixa(g, "<" + UpperCase(parada) + ">");

  if (ini != npos) {
    // The field comes after the stop tag's first opening: not this group's.
    bool depoisDaParada = posParada != npos && posParada < ini;
    size_t de = ini + abre.size();
    if (!depoisDaParada && fechoCampo != npos && fechoCampo >= ini) {
      // The first closing tag may precede the opening (a nested field);
      // then the content is empty, as in a field without its closing tag.
      if (fechoCampo >= de) conteudoBruto = g.substr(de, fechoCampo - de);
    }
  } else if (fechoCampo != npos && (posParada == npos || fechoCampo < posParada)) {
    // Written with attributes: the value runs from the end of its opening tag
    // (the last '>' before the closing tag).
    size_t gt = g.substr(0, fechoCampo).rfind('>');
    // When no '>' precedes the closing tag, the value starts at the beginning of the group.
    size_t de = gt == npos ? 0 : gt + 1;
    conteudoBruto = g.substr(de, fechoCampo - de);
  }
  const std::string conteudo(TrimView(conteudoBruto));

  // The hook sees the upper-cased tag and the trimmed, undecoded content; if it leaves handled
  // false, the normal conversion runs.
  if (rCampoPersonalizado) {
    TValorLido resultado;
    bool tratado = false;
    rCampoPersonalizado(Tipo, tag, conteudo, resultado, tratado);
    if (tratado) return resultado;
  }
  return ConverterCampo(Tipo, tag, conteudo, FloatIsIntString);
}

TValorLido TLeitor::ConverterCampo(TpcnTipoCampo Tipo, std::string_view tag,
                                   const std::string& conteudo, bool FloatIsIntString) {
  using T = TpcnTipoCampo;
  switch (Tipo) {
    case T::tcStr:
      // Only tcStr goes through DecodificarTextoXML; tcEsp keeps the content as written.
      return TValorLido::DeTexto(DecodificarTextoXML(conteudo));
    case T::tcEsp:
      return TValorLido::DeTexto(conteudo);
    // Limited to the int32 range; anything outside it reads as 0, not as an error.
    case T::tcInt:
      return TValorLido::DeInteiro(InteiroDosDigitos(conteudo, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    case T::tcInt64:
      return TValorLido::DeInteiro(InteiroDosDigitos(conteudo, std::numeric_limits<int64_t>::min(),
                                                     std::numeric_limits<int64_t>::max()));
    case T::tcDe2:
    case T::tcDe3:
    case T::tcDe4:
    case T::tcDe5:
    case T::tcDe6:
    case T::tcDe7:
    case T::tcDe8:
    case T::tcDe10: {
      if (!FloatIsIntString) return TValorLido::DeReal(TextoParaRealComPadrao(conteudo, 0));
      // Indexed by distance from tcDe2, so tcDe2 through tcDe10 must stay consecutive and in this
      // order. For example, tcDe4 is offset 2 and reads with 4 implied decimals.
      static constexpr int kCasas[] = {2, 3, 4, 5, 6, 7, 8, 10};
      int casas = kCasas[static_cast<int>(Tipo) - static_cast<int>(T::tcDe2)];
      return TValorLido::DeReal(DigitosParaReal(conteudo, casas));
    }
    case T::tcBoolStr:
    case T::tcStrOrig:
    case T::tcNumStr:
    case T::tcDe1:
      // These types raise even for empty or well-formed content.
      throw EVEVuException("Tag <" + std::string(tag) + "> com conteúdo inválido. " + conteudo);
    default:
      break;
  }

  // Dates and times: empty content is the null date-time.
  if (conteudo.empty()) return TValorLido::DeReal(0);
  const std::string_view c = conteudo;
  switch (Tipo) {
    case T::tcDat:
      // "YYYY-MM-DD": the year at 1, the month at 6, the day at 9.
      return TValorLido::DeReal(LerData(c, 1, 6, 9));
    case T::tcDatVcto:
      // "DD/MM/YYYY": the day at 1, the month at 4, the year at 7.
      return TValorLido::DeReal(
          EncodeDate(ParteData(c, 7, 4), ParteData(c, 4, 2), ParteData(c, 1, 2)));
    case T::tcDatCFe:
      // "YYYYMMDD", without separators.
      return TValorLido::DeReal(LerData(c, 1, 5, 7));
    case T::tcHor:
      // "hh:mm:ss".
      return TValorLido::DeReal(LerHora(c, 1, 4, 7));
    case T::tcHorCFe:
      // "hhmmss", without separators.
      return TValorLido::DeReal(LerHora(c, 1, 3, 5));
    case T::tcDatHorCFe:
      // Fourteen contiguous digits, date then time, whose two values are summed.
      return TValorLido::DeReal(LerData(c, 1, 5, 7) + LerHora(c, 9, 11, 13));
    case T::tcDatHor: {
      TDateTime data;
      size_t h, n, s;
      // Without '/', the ISO form "YYYY-MM-DDThh:mm:ss" is assumed, with the time at 12, 15 and
      // 18.
      if (c.find('/') == npos) {
        data = LerData(c, 1, 6, 9);
        h = 12, n = 15, s = 18;
      } else {
        data = EncodeDate(ParteData(c, 7, 4), ParteData(c, 4, 2), ParteData(c, 1, 2));
        // With '/', the date is "DD/MM/YYYY". A 'T' or space as the 11th character puts the time
        // at 12; otherwise the time follows directly at 11.
        bool separado = c.size() >= 11 && (c[10] == 'T' || c[10] == ' ');
        if (separado)
          h = 12, n = 15, s = 18;
        else
          h = 11, n = 14, s = 17;
      }
      int hora = ParteData(c, h, 2), minuto = ParteData(c, n, 2);
      // Seconds are lenient, so missing or unreadable seconds give 0, while a bad hour or minute
      // raises.
      int segundo = static_cast<int>(StrToIntDef(Copy(c, static_cast<int64_t>(s), 2), 0));
      return TValorLido::DeReal(data + EncodeTime(hora, minuto, segundo, 0));
    }
    default:
      break;
  }
  // Any other type gives 0.
  return TValorLido::DeReal(0);
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string numero = rCampo(TpcnTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
  // An absent or whitespace-only CNPJ falls back to CPF; both are read as tcStr and so go through
  // its decoding.
  if (TrimView(numero).empty()) numero = rCampo(TpcnTipoCampo::tcStr, "CPF", TAGparada).AsString();
  return numero;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string_view atributo = TrimView(Atributo);
  if (atributo.empty()) return {};
  const std::string_view tag = TrimView(Tag);
  const std::string_view g = FGrupo;

  const std::string comIgual = std::string(atributo) + "=";
  const std::string comBranco = std::string(atributo) + " ";
  auto procurar = [&](size_t de) {
    // A name already ending in '=' is searched as given; otherwise "name=" is tried first, then
    // "name " for a blank before the '='.
    if (atributo.back() == '=') return g.find(atributo, de);
    size_t p = g.find(comIgual, de);
    return p != npos ? p : g.find(comBranco, de);
  };

  size_t posTag = tag.empty() ? npos : g.find(tag);
  size_t posAtr = procurar(0);
  // A first hit that lies before the tag, or no hit, is searched again from the tag's first
  // position. That position is found by plain, case-sensitive text search.
  if (posTag != npos && (posAtr == npos || posAtr < posTag)) posAtr = procurar(posTag);
  if (posAtr == npos) return {};

  // Skips past the name. When the '=' was not part of the name it stays in front, and the quote
  // search passes over it.
  std::string_view resto = TrimView(g.substr(posAtr + atributo.size()));
  size_t aspas = resto.find('"');
  size_t apostrofo = resto.find('\'');
  char marca;
  // Whichever quote comes first opens the value, and the same kind of quote must close it.
  if (apostrofo != npos && (aspas == npos || apostrofo < aspas))
    marca = '\'';
  else if (aspas != npos)
    marca = '"';
  else
    return {};

  // Blanks just inside the quotes are trimmed away.
  resto = TrimView(resto.substr(resto.find(marca) + 1));
  size_t fimValor = resto.find(marca);
  // An unclosed or empty quoted value gives empty text.
  if (fimValor == npos || fimValor == 0) return {};
  return DecodificarTextoXML(std::string(resto.substr(0, fimValor)));
}

size_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  size_t p = S.rfind(SubStr);
  // Converts to 1-based: "a" in "banana" is at index 5, answered as 6.
  return p == npos ? 0 : p + 1;
}

// Pushes a copy of the current group.
void TLeitor::GroupStore() { FGroup.push_back(FGrupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
  if (FGroup.empty()) {
    FGrupo = FArquivo;
    return;
  }
  FGrupo = FGroup.back();
  // Without ARemoveLast the top stays on the stack, so the same group can be restored again.
  if (ARemoveLast) FGroup.pop_back();
}

}  // namespace nfe
