/*
 * Fills a TNFe from an invoice's XML text. SetXMLString corrects the text's UTF-8 and loads it
 * into the TLeitor, then LerXml indexes it, checks the Id and versao attributes and calls one
 * group reader after another in the document's order. Each group reader first calls Extrair to
 * narrow one level of nested views into the text, and the typed reads (Str, Int, Cur and the
 * dates) search only the current group FGrupo. The views, their version counters and FRetomadas
 * are shared by all these calls, so a field read refers to the last successful Extrair, and a
 * failed one clears its level and every deeper one.
 */
#include "formats/nfe_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/document_codes.h"
#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace nfe {

namespace {

constexpr size_t npos = std::string_view::npos;
using T = TpcnTipoCampo;

// Gives the value of one hexadecimal digit in either case, or -1 for any other character.
int ValorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "&#x...;" at the start of s: its length, with the code point in cp; 0 when
// it is not a valid reference.
size_t ReferenciaHex(std::string_view s, uint32_t& cp) {
  // Up to eight hex digits are allowed (positions 3 to 10), so cp cannot overflow 32 bits. A
  // missing ";", no digits, zero, values above 0x10FFFF and surrogates all give 0. Example:
  // "&#x41;b" stops at i = 5 with cp 0x41 and returns 6.
  if (!s.starts_with("&#x")) return 0;
  cp = 0;
  size_t i = 3;
  for (; i < s.size() && s[i] != ';'; ++i) {
    int v = ValorHex(s[i]);
    if (v < 0 || i > 10) return 0;
    cp = cp * 16 + static_cast<uint32_t>(v);
  }
  if (i == 3 || i >= s.size()) return 0;
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return i + 1;
}

}  // namespace

TNFeR::TNFeR(TNFe& owner) : NFe(owner) {}

// A CDATA section is unwrapped by removing its first opening and the first "]]>" after it, with no
// entity decoding. Otherwise one left-to-right pass replaces the five named entities and the
// hexadecimal references. The output is never rescanned, so "&amp;lt;" becomes "&lt;", not "<". An
// unmatched "&", including any decimal reference other than &#39;, is copied as is.
std::string TNFeR::DecodificarUmaVez(std::string_view texto) {
  const size_t inicioCData = texto.find("<![CDATA[");
  if (inicioCData != npos) {
    std::string r(texto);
    r.erase(inicioCData, 9);
    const size_t fimCData = r.find("]]>");
    if (fimCData != npos) r.erase(fimCData, 3);
    return std::string(TrimView(r));
  }
  // With no ampersand, trimming is all that is needed.
  if (texto.find('&') == npos) return std::string(TrimView(texto));

  static constexpr struct {
    std::string_view entidade;
    char caractere;
  } kEntidades[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const size_t amp = texto.find('&', i);
    if (amp == npos) {
      r.append(texto.substr(i));
      break;
    }
    r.append(texto.substr(i, amp - i));
    const std::string_view resto = texto.substr(amp);
    bool decodificado = false;
    for (const auto& e : kEntidades) {
      if (resto.starts_with(e.entidade)) {
        r.push_back(e.caractere);
        i = amp + e.entidade.size();
        decodificado = true;
        break;
      }
    }
    if (decodificado) continue;
    uint32_t cp = 0;
    if (size_t n = ReferenciaHex(resto, cp); n > 0) {
      AppendUtf8(r, cp);
      i = amp + n;
      continue;
    }
    r.push_back('&');
    i = amp + 1;
  }
  return std::string(TrimView(r));
}

// The amount keeps four decimals, so the double is scaled by 10000 and rounded with nearbyint;
// 1.65 gives the raw value 16500.
Currency TNFeR::ParaCurrency(double valor) {
  // Beyond the type's range (or not a number) there is nothing to keep.
  if (!CabeEmCurrency(valor)) return Currency();
  return Currency::FromRaw(static_cast<int64_t>(std::nearbyint(valor * 10000.0)));
}

// --- field reads --------------------------------------------------------------

namespace {

// Digits of the text as a 32-bit integer; 0 when none or out of range.
int InteiroDosDigitos(std::string_view conteudo) {
  // Non-digits are skipped anywhere, so "-12" reads as 12 and "1.5" as 15. The check after each
  // digit stops before the 64-bit accumulator can pass the int32 range.
  int64_t v = 0;
  bool algum = false;
  for (char c : conteudo) {
    if (c < '0' || c > '9') continue;
    algum = true;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return 0;
  }
  return algum ? static_cast<int>(v) : 0;
}

}  // namespace

// Every level gets a fresh version number, so no resume record from an earlier text or call can
// match, and FGrupo becomes the whole level-0 text.
void TNFeR::ReiniciarNiveis(std::string_view nivel0) {
  FNiveis.fill(std::string_view());
  FNiveis[0] = nivel0;
  for (uint64_t& v : FVersaoNivel) v = FProximaVersao++;
  FGrupo = nivel0;
}

bool TNFeR::Extrair(int nivel, std::string_view tag, int item) {
  // The same steps as TLeitor::rExtrai, on positions in the parent's text.
  if (nivel < 1 || nivel >= kNiveis) return !Leitor.rExtrai(nivel, tag, "", item).empty();
  const auto pai = static_cast<size_t>(nivel - 1);
  const std::string_view nome = TrimView(tag);
  const std::string_view texto = FNiveis[pai];
  // Not found: nothing is left behind for a deeper search to find.
  auto ausente = [&] {
    FGrupo = std::string_view();
    for (int k = nivel; k < kNiveis; ++k) {
      FNiveis[static_cast<size_t>(k)] = std::string_view();
      FVersaoNivel[static_cast<size_t>(k)] = FProximaVersao++;
    }
    return false;
  };
  if (texto.empty() || nome.empty()) return ausente();
  // Posicao gives the view's offset within the whole text; this is how positions from FIndice,
  // which are computed on the whole text, are made relative to this parent.
  const size_t base = Posicao(texto);
  const size_t n = nome.size();
  // First "</tag>" (or "</tag:") at or after de lying wholly before ate.
  auto fecho = [&](size_t de, size_t ate) {
    size_t e = FIndice.Fechamento(nome, '>', base + de);
    // n + 3 is the length of "</" + name + ">". A closing tag that would run past ate counts as
    // not found, and only then is the prefixed form tried.
    if (e == npos || e - base + n + 3 > ate) e = FIndice.Fechamento(nome, ':', base + de);
    return e == npos || e - base + n + 3 > ate ? npos : e - base;
  };

  // Skipping the groups before the wanted one, resuming a list where the
  // last call on the same text stopped.
  const int aPular = std::max(item - 1, 0);
  // A resume record is used only if the parent is unchanged since it was stored (same version),
  // the tag is the same and it has not skipped past the wanted item. Example: reading NFref items
  // 1, 2 and 3 in turn, the call for item 3 starts after the one stored skip instead of rescanning
  // from the parent's start.
  TRetomada& retomada = FRetomadas[pai];
  size_t ini = 0;
  int pulados = 0;
  if (retomada.versaoPai == FVersaoNivel[pai] && retomada.tag == nome &&
      retomada.pulados <= aPular) {
    pulados = retomada.pulados;
    ini = retomada.inicio;
  }
  for (; pulados < aPular && ini < texto.size(); ++pulados) {
    size_t p = FIndice.Fechamento(nome, '>', base + ini);
    if (p != npos && p - base + n + 3 > texto.size()) p = npos;
    // Without a closing tag the scan moves n + 2 characters on, so the loop always advances and
    // ends at the parent's end.
    ini = std::min(p != npos ? p - base + n + 3 : ini + n + 2, texto.size());
  }
  retomada.versaoPai = FVersaoNivel[pai];
  retomada.tag.assign(nome);
  retomada.pulados = aPular;
  retomada.inicio = ini;

  // Cut after the first closing tag and one character more.
  const size_t e = fecho(ini, texto.size());
  // The window ends one character after the first closing tag (n + 4), or n + 3 characters after
  // ini when there is none.
  const size_t corte = std::min(e != npos ? e + n + 4 : ini + n + 3, texto.size());
  // Opening: exact, with attributes or with a prefixed name.
  size_t s = npos;
  for (char forma : {'>', ' ', ':'}) {
    if (e == npos) {  // a few characters only: look at them
      s = texto.substr(0, corte).find(std::string("<").append(nome).append(1, forma), ini);
      if (s != npos) break;
      continue;
    }
    s = FIndice.Abertura(nome, forma, base + ini);
    // An opening counts only if its "<" + name + form fits inside the window.
    if (s != npos && s - base + n + 2 <= corte) {
      s -= base;
      break;
    }
    s = npos;
  }
  std::string_view resultado;
  if (s != npos) {
    const size_t e2 = fecho(s, corte);
    // Without a closing tag inside the window, the group is only the opening's n + 2 characters;
    // in every case it is clipped to the window and its trailing blanks are removed.
    const size_t tamanho = e2 != npos ? e2 - s + n + 3 : n + 2;
    resultado = texto.substr(s, std::min(tamanho, corte - s));
    resultado = TrimRightView(resultado);
  }

  // An empty result clears this level and the deeper ones, as an absent tag does. Otherwise the
  // group becomes both the current group and this level's view, with a new version that
  // invalidates its children's resume records.
  if (resultado.empty()) return ausente();
  FGrupo = resultado;
  FNiveis[static_cast<size_t>(nivel)] = resultado;
  FVersaoNivel[static_cast<size_t>(nivel)] = FProximaVersao++;
  return true;
}

std::string_view TNFeR::Conteudo(std::string_view tag) {
  // The same rules as TLeitor::rCampo without a stop tag: the first
  // "<TAG>" and the first "</TAG>" of the group, in any case.
  const std::string_view nome = TrimView(tag);
  const std::string_view g = FGrupo;
  if (g.empty() || nome.empty()) return {};
  const size_t base = Posicao(g);
  size_t abre = FIndice.CampoAbertura(nome, base);
  // A tag whose match would run past the group's end is treated as not found.
  abre = abre == npos || abre - base + nome.size() + 2 > g.size() ? npos : abre - base;
  size_t fecha = FIndice.CampoFechamento(nome, base);
  fecha = fecha == npos || fecha - base + nome.size() + 3 > g.size() ? npos : fecha - base;

  std::string_view conteudo;
  if (abre != npos) {
    const size_t de = abre + nome.size() + 2;
    // A closing tag before the opening one gives empty content.
    if (fecha != npos && fecha >= abre && fecha >= de) conteudo = g.substr(de, fecha - de);
  } else if (fecha != npos) {
    // Written with attributes: from the end of its opening tag.
    const size_t gt = fecha == 0 ? npos : g.rfind('>', fecha - 1);
    const size_t de = gt == npos ? 0 : gt + 1;
    conteudo = g.substr(de, fecha - de);
  }
  return TrimView(conteudo);
}

TValorLido TNFeR::Campo(TpcnTipoCampo tipo, std::string_view tag) {
  // Custom field handling or the FloatIsIntString mode hands the whole read to TLeitor, together
  // with a copy of the current group.
  if (rCampoPersonalizado || Leitor.FloatIsIntString) {
    Leitor.SetGrupo(std::string(FGrupo));
    return Leitor.rCampo(tipo, tag);
  }
  const std::string_view conteudo = Conteudo(tag);
  switch (tipo) {
    case T::tcEsp:
      return TValorLido::DeTexto(std::string(conteudo));
    case T::tcInt:
      return TValorLido::DeInteiro(InteiroDosDigitos(conteudo));
    case T::tcDe2:
    case T::tcDe3:
    case T::tcDe4:
    case T::tcDe10:
      // The decimal types share one parser with a default of 0, so text that does not parse reads
      // as 0.
      return TValorLido::DeReal(TextoParaRealComPadrao(conteudo, 0));
    case T::tcDat:
    case T::tcDatHor:
    case T::tcHor: {
      if (conteudo.empty()) return TValorLido::DeReal(0);  // the null date-time
      // The same conversion, on the field alone.
      const std::string nome(TrimView(tag));
      // The converter gets a group holding only this field, so it finds the field without scanning
      // the current group again.
      FConversor.SetGrupo("<" + nome + ">" + std::string(conteudo) + "</" + nome + ">");
      return FConversor.rCampo(tipo, nome);
    }
    default:
      Leitor.SetGrupo(std::string(FGrupo));
      return Leitor.rCampo(tipo, tag);
  }
}

std::string TNFeR::Str(std::string_view tag) {
  // Str decodes entities once, while Esp returns the raw text, so an "&amp;" read through Esp
  // stays as written.
  return DecodificarUmaVez(Campo(T::tcEsp, tag).AsString());
}

std::string TNFeR::Esp(std::string_view tag) { return Campo(T::tcEsp, tag).AsString(); }

int TNFeR::Int(std::string_view tag) { return Campo(T::tcInt, tag).AsInteger(); }

double TNFeR::Dec(std::string_view tag, TpcnTipoCampo tipo) { return Campo(tipo, tag).AsFloat(); }

Currency TNFeR::Cur(std::string_view tag, TpcnTipoCampo tipo) {
  const double valor = Dec(tag, tipo);
  // A figure beyond what an amount holds is refused, never read as another.
  if (!CabeEmCurrency(valor))
    throw EVEVuException("Valor fora do intervalo aceito em <" + std::string(tag) +
                         ">: " + Esp(tag));
  return ParaCurrency(valor);
}

TDateTime TNFeR::Dat(std::string_view tag) { return Campo(T::tcDat, tag).AsDateTime(); }

TDateTime TNFeR::DatHor(std::string_view tag) { return Campo(T::tcDatHor, tag).AsDateTime(); }

TDateTime TNFeR::Hor(std::string_view tag) { return Campo(T::tcHor, tag).AsDateTime(); }

std::string TNFeR::CNPJCPF() {
  // CPF is read only when there is no CNPJ text, so a group holding both yields the CNPJ.
  std::string numero = Str("CNPJ");
  if (numero.empty()) numero = Str("CPF");
  return numero;
}

std::string TNFeR::Atributo(std::string_view nome, std::string_view tag) {
  // The same search as TLeitor::rAtributo, keeping the raw value so that it
  // is decoded only once.
  const std::string_view atributo = TrimView(nome);
  if (atributo.empty()) return {};
  const std::string_view marca = TrimView(tag);
  const std::string_view g = FGrupo;
  const std::string comIgual = std::string(atributo) + "=";
  const std::string comBranco = std::string(atributo) + " ";
  auto procurar = [&](size_t de) {
    // A name given with its "=" is searched as is; otherwise "name=" is tried first, then "name "
    // for a blank before the sign.
    if (atributo.back() == '=') return g.find(atributo, de);
    size_t p = g.find(comIgual, de);
    return p != npos ? p : g.find(comBranco, de);
  };
  const size_t posTag = marca.empty() ? npos : g.find(marca);
  size_t posAtr = procurar(0);
  // When a tag is given and the first match lies before it, the search restarts from the tag, so
  // the Id= of infNFe is not taken from an earlier element.
  if (posTag != npos && (posAtr == npos || posAtr < posTag)) posAtr = procurar(posTag);
  if (posAtr == npos) return {};

  std::string_view resto = TrimView(g.substr(posAtr + atributo.size()));
  const size_t aspas = resto.find('"');
  const size_t apostrofo = resto.find('\'');
  char aspa;
  // Whichever quote character appears first delimits the value; with no quote, or an empty value,
  // the result is empty.
  if (apostrofo != npos && (aspas == npos || apostrofo < aspas))
    aspa = '\'';
  else if (aspas != npos)
    aspa = '"';
  else
    return {};
  resto = TrimView(resto.substr(resto.find(aspa) + 1));
  const size_t fim = resto.find(aspa);
  if (fim == npos || fim == 0) return {};
  return DecodificarUmaVez(resto.substr(0, fim));
}

// --- the whole document -------------------------------------------------------

void SetXMLString(TNFe& NFe, std::string_view AValue) {
  // The text is corrected to valid UTF-8 before the reader gets it; LerXml raises EVEVuException
  // when Id or versao is missing.
  TNFeR leitor(NFe);
  leitor.Leitor.SetArquivo(CorrigirUtf8(AValue));
  leitor.LerXml();
}

bool TNFeR::LerXml() {
  // The index must be built before ReiniciarNiveis and any Extrair, since every search goes
  // through it.
  FIndice.Indexar(Leitor.Arquivo());
  ReiniciarNiveis(Leitor.Arquivo());  // the current group is the whole text
  // The quote character is taken from how versao is written in the text.
  FAspas = Leitor.Arquivo().find("versao=\"") != npos ? '"' : '\'';

  NFe.infNFe.ID = Atributo("Id=", "infNFe");
  // An Id with no digits, or a versao that does not parse (the -1 default), stops the reading
  // before any group is read.
  if (SoDigitos(NFe.infNFe.ID).empty()) throw EVEVuException("Não encontrei o atributo: Id");
  const std::string versao = Atributo("versao=", "infNFe");
  if (TextoParaRealComPadrao(versao, -1) == -1)
    throw EVEVuException("Não encontrei o atributo: versao");
  NFe.infNFe.SetVersao(TextoParaReal(versao));

  LerIde();
  LerEmit();
  LerAvulsa();
  LerDest();
  LerRetirada();
  LerEntrega();
  LerAutXML();

  LerDet();

  LerTotal();
  LerTransp();
  LerCobr();
  LerPag();
  LerInfIntermed();
  LerInfAdic();
  LerExporta();
  LerCompra();
  LerCana();
  LerInfRespTec();
  LerAssinatura();
  LerInfNFeSupl();
  LerProtNFe();
  return true;
}

// --- identification -------------------------------------------------------------

void TNFeR::LerIde() {
  if (!Extrair(1, "ide")) return;
  TIde& ide = NFe.Ide;
  ide.cUF = Int("cUF");
  ide.cNF = Int("cNF");
  // 0 read back must not make the key builder draw a new random code.
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = Str("natOp");
  ide.indPag = Codigo(CodeToIndicadorPagamento, "indPag");
  ide.modelo = Int("mod");
  ide.serie = Int("serie");
  ide.nNF = Int("nNF");
  // From version 3.0 on, emission and exit carry date-times; before it, separate date and time
  // tags are read.
  if (VersaoAoMenos(3.0)) {
    ide.dEmi = DatHor("dhEmi");
    ide.dSaiEnt = DatHor("dhSaiEnt");
  } else {
    ide.dEmi = Dat("dEmi");
    ide.dSaiEnt = Dat("dSaiEnt");
    ide.hSaiEnt = Hor("hSaiEnt");
  }
  ide.tpNF = Codigo(CodeToTipoNFe, "tpNF");
  if (VersaoAoMenos(3.0)) ide.idDest = Codigo(CodeToDestinoOperacao, "idDest");
  ide.cMunFG = Int("cMunFG");
  ide.tpImp = Codigo(CodeToTipoImpressao, "tpImp");
  ide.tpEmis = Codigo(CodeToTipoEmissao, "tpEmis");
  ide.cDV = Int("cDV");
  ide.tpAmb = Codigo(CodeToTipoAmbiente, "tpAmb");
  ide.finNFe = Codigo(CodeToFinalidadeNFe, "finNFe");
  if (VersaoAoMenos(3.0)) {
    ide.indFinal = Codigo(CodeToConsumidorFinal, "indFinal");
    ide.indPres = Codigo(CodeToPresencaComprador, "indPres");
  }
  if (VersaoAoMenos(4.0)) ide.indIntermed = Codigo(CodeToIndIntermed, "indIntermed");
  ide.procEmi = Codigo(CodeToProcessoEmissao, "procEmi");
  ide.verProc = Str("verProc");
  ide.dhCont = DatHor("dhCont");
  ide.xJust = Str("xJust");

  LerNFref();
}

void TNFeR::LerNFref() {
  TNFrefCollection& lista = NFe.Ide.NFref;
  // The list is cleared first, so reading the same text twice into one document does not duplicate
  // references.
  lista.Clear();
  // Each pass extracts the i-th NFref inside ide at level 2; the resume record in Extrair lets
  // each item start where the previous one ended.
  for (int i = 1; Extrair(2, "NFref", i); ++i) {
    TNFrefCollectionItem& ref = lista.Add();
    ref.refNFe = Esp("refNFe");
    ref.refNFeSig = Esp("refNFeSig");
    // A non-empty refNF or refNFP group decides which reference structure is filled; refCTe and
    // the ECF fields are read for every item.
    if (!Esp("refNF").empty()) {
      ref.RefNF.cUF = Int("cUF");
      ref.RefNF.AAMM = Esp("AAMM");
      ref.RefNF.CNPJ = Esp("CNPJ");
      ref.RefNF.modelo = Int("mod");
      ref.RefNF.serie = Int("serie");
      ref.RefNF.nNF = Int("nNF");
    }
    if (!Esp("refNFP").empty()) {
      ref.RefNFP.cUF = Int("cUF");
      ref.RefNFP.AAMM = Esp("AAMM");
      ref.RefNFP.CNPJCPF = CNPJCPF();
      ref.RefNFP.IE = Esp("IE");
      // The producer note keeps its model as text, so the integer read is converted back.
      ref.RefNFP.modelo = std::to_string(Int("mod"));
      ref.RefNFP.serie = Int("serie");
      ref.RefNFP.nNF = Int("nNF");
    }
    ref.refCTe = Esp("refCTe");
    ref.RefECF.modelo = Codigo(CodeToECFModRef, "mod");
    ref.RefECF.nECF = Str("nECF");
    ref.RefECF.nCOO = Str("nCOO");
  }
}

// --- parties -----------------------------------------------------------------------

// The address group of the issuer or the recipient, already extracted;
// an absent country reads as Brazil.
void TNFeR::LerEndereco(TEndereco& ender) {
  ender.xLgr = Str("xLgr");
  ender.nro = Str("nro");
  ender.xCpl = Str("xCpl");
  ender.xBairro = Str("xBairro");
  ender.cMun = Int("cMun");
  ender.xMun = Str("xMun");
  ender.UF = Str("UF");
  ender.CEP = Int("CEP");
  ender.cPais = Int("cPais");
  // A zero country code, which is what an absent or non-numeric cPais reads as, becomes 1058, and
  // an empty country name becomes BRASIL.
  if (ender.cPais == 0) ender.cPais = 1058;
  ender.xPais = Str("xPais");
  if (ender.xPais.empty()) ender.xPais = "BRASIL";
  ender.fone = Str("fone");
}

void TNFeR::LerEmit() {
  if (Extrair(1, "emit")) {
    TEmit& emit = NFe.Emit;
    emit.CNPJCPF = CNPJCPF();
    emit.xNome = Str("xNome");
    emit.xFant = Str("xFant");
    emit.IE = Str("IE");
    emit.IEST = Str("IEST");
    emit.IM = Str("IM");
    emit.CNAE = Str("CNAE");
    emit.CRT = Codigo(CodeToCRT, "CRT");
  }
  // emit is extracted again at level 1 before the address, so the level-2 search runs inside it.
  if (Extrair(1, "emit") && Extrair(2, "enderEmit")) {
    LerEndereco(NFe.Emit.EnderEmit);
  }
}

void TNFeR::LerAvulsa() {
  if (!Extrair(1, "avulsa")) return;
  TAvulsa& avulsa = NFe.Avulsa;
  avulsa.CNPJ = Str("CNPJ");
  avulsa.xOrgao = Str("xOrgao");
  avulsa.matr = Str("matr");
  avulsa.xAgente = Str("xAgente");
  avulsa.fone = Str("fone");
  avulsa.UF = Str("UF");
  avulsa.nDAR = Str("nDAR");
  avulsa.dEmi = Dat("dEmi");
  avulsa.vDAR = Cur("vDAR");
  avulsa.repEmi = Str("repEmi");
  avulsa.dPag = Dat("dPag");
}

void TNFeR::LerDest() {
  TDest& dest = NFe.Dest;
  if (!Extrair(1, "dest")) {
    // A document without dest gets the non-contributor indicator and no other recipient field.
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    return;
  }
  dest.CNPJCPF = CNPJCPF();
  if (VersaoAoMenos(3.0)) dest.idEstrangeiro = Str("idEstrangeiro");
  dest.xNome = Str("xNome");
  if (VersaoAoMenos(3.0)) dest.indIEDest = Codigo(CodeToIndIEDest, "indIEDest");
  dest.IE = Str("IE");
  dest.ISUF = Str("ISUF");
  if (VersaoAoMenos(3.0)) dest.IM = Str("IM");
  dest.Email = Str("email");

  if (Extrair(1, "dest") && Extrair(2, "enderDest")) {
    LerEndereco(dest.EnderDest);
  }
}

// Fills a pickup or delivery place from the current group; unlike LerEndereco, it keeps a zero
// country code and an empty country name.
void TNFeR::LerLocal(TLocal& local) {
  local.CNPJCPF = CNPJCPF();
  local.xNome = Str("xNome");
  local.xLgr = Str("xLgr");
  local.nro = Str("nro");
  local.xCpl = Str("xCpl");
  local.xBairro = Str("xBairro");
  local.cMun = Int("cMun");
  local.xMun = Str("xMun");
  local.UF = Str("UF");
  local.CEP = Int("CEP");
  local.cPais = Int("cPais");
  local.xPais = Str("xPais");
  local.fone = Str("fone");
  local.Email = Str("email");
  local.IE = Str("IE");
}

void TNFeR::LerRetirada() {
  if (Extrair(1, "retirada")) LerLocal(NFe.Retirada);
}

void TNFeR::LerEntrega() {
  if (Extrair(1, "entrega")) LerLocal(NFe.Entrega);
}

void TNFeR::LerAutXML() {
  // The list is cleared first, and each autXML element found at level 1 adds one entry holding its
  // CNPJ or CPF.
  NFe.autXML.Clear();
  for (int i = 1; Extrair(1, "autXML", i); ++i) NFe.autXML.Add().CNPJCPF = CNPJCPF();
}

}  // namespace nfe
