// The two operations of the INI form and the value forms they share.
#include <cmath>

#include "formats/nfe_ini.h"
#include "formats/nfe_ini_valores.h"
#include "model/access_key.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

bool EhHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A value must stay on its own line: a line break would let the value open
// sections or add keys, so it becomes ";" (as in the XML). The reader turns
// "\x" plus two hex digits into that character before splitting lines, so a
// backslash starting such a sequence is written as "\x5C" and reads back as
// itself.
std::string ValorSeguro(std::string_view valor) {
  std::string semQuebras;
  if (valor.find_first_of("\r\n") != std::string_view::npos) {
    semQuebras = TrocarQuebrasDeLinha(valor, ";");
    valor = semQuebras;
  }
  if (valor.find('\\') == std::string_view::npos) return std::string(valor);
  std::string r;
  r.reserve(valor.size() + 8);
  for (size_t i = 0; i < valor.size(); ++i) {
    if (valor[i] == '\\' && i + 3 < valor.size() && valor[i + 1] == 'x' && EhHex(valor[i + 2]) &&
        EhHex(valor[i + 3]))
      r += "\\x5C";
    else
      r += valor[i];
  }
  return r;
}

}  // namespace

int64_t InteiroEstrito(std::string_view texto) {
  const std::string t = Trim(texto);
  int64_t valor = 0;
  if (t.size() >= 3 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    uint64_t v = 0;
    bool ok = t.size() <= 18;
    for (size_t i = 2; ok && i < t.size(); ++i) {
      const char c = t[i];
      ok = EhHex(c);
      const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      v = v * 16 + static_cast<uint64_t>(d);
    }
    if (ok) return static_cast<int64_t>(v);
  } else if (TryStrToInt(t, valor)) {
    return valor;
  }
  throw EVEVuException("'" + std::string(texto) + "' não é um valor inteiro válido");
}

TNFeIni::TNFeIni(TNFe& nfe, TNFeIniConfiguracao configuracoes)
    : NFe(nfe), Configuracoes(configuracoes) {}

// --- value forms: writing ----------------------------------------------------

void TNFeIni::Gravar(std::string_view secao, std::string_view chave, std::string_view valor) {
  FIni.WriteString(secao, chave, ValorSeguro(valor));
}

void TNFeIni::GravarInt(std::string_view secao, std::string_view chave, int64_t valor) {
  FIni.WriteString(secao, chave, std::to_string(valor));
}

void TNFeIni::GravarDec(std::string_view secao, std::string_view chave, Currency valor) {
  GravarDbl(secao, chave, valor.ToDouble());
}

void TNFeIni::GravarDbl(std::string_view secao, std::string_view chave, double valor) {
  FIni.WriteString(secao, chave, RealParaTexto(valor, FormatSettings().DecimalSeparator));
}

void TNFeIni::GravarData(std::string_view secao, std::string_view chave, TDateTime valor) {
  FIni.WriteString(secao, chave, FormatDateTime(FormatSettings().ShortDateFormat, valor));
}

void TNFeIni::GravarDataHora(std::string_view secao, std::string_view chave, TDateTime valor) {
  const TFormatSettings& fs = FormatSettings();
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(valor, h, n, s, ms);
  std::string texto = FormatDateTime(fs.ShortDateFormat, valor);
  if (h != 0 || n != 0 || s != 0) texto += " " + FormatDateTime(fs.LongTimeFormat, valor);
  FIni.WriteString(secao, chave, texto);
}

const std::string& TNFeIni::Secao(std::string_view palavra, int64_t n1) {
  FSecao.assign(palavra).append(InteiroComZeros(n1, 3));
  return FSecao;
}

const std::string& TNFeIni::Secao(std::string_view palavra, int64_t n1, int64_t n2) {
  FSecao.assign(palavra).append(InteiroComZeros(n1, 3)).append(InteiroComZeros(n2, 3));
  return FSecao;
}

const std::string& TNFeIni::SecaoCurta(std::string_view palavra, int64_t n1) {
  FSecao.assign(palavra).append(InteiroComZeros(n1, 2));
  return FSecao;
}

const std::string& TNFeIni::SecaoCurta(std::string_view palavra, int64_t n1, int64_t n2) {
  FSecao.assign(palavra).append(InteiroComZeros(n1, 3)).append(InteiroComZeros(n2, 2));
  return FSecao;
}

const std::string& TNFeIni::Secao(std::string_view palavra, int64_t n1, int64_t n2, int64_t n3) {
  FSecao.assign(palavra)
      .append(InteiroComZeros(n1, 3))
      .append(InteiroComZeros(n2, 3))
      .append(InteiroComZeros(n3, 3));
  return FSecao;
}

// --- value forms: reading ----------------------------------------------------

bool TNFeIni::Presente(std::string_view secao, std::string_view chave) const {
  return FIni.ValueExists(secao, chave);
}

std::string TNFeIni::Ler(std::string_view secao, Chaves chaves, std::string_view def) const {
  const auto valor = FIni.FindValue(secao, chaves);
  return std::string(valor ? *valor : def);
}

int64_t TNFeIni::LerInt(std::string_view secao, Chaves chaves, int64_t def) const {
  // The INI document's integer rule: decimal or "0x" hexadecimal.
  constexpr int64_t kAusente = INT64_MIN;
  for (std::string_view chave : chaves) {
    if (!Presente(secao, chave)) continue;
    const int64_t v = FIni.ReadInteger(secao, chave, kAusente);
    if (v != kAusente) return v;
  }
  return def;
}

Currency TNFeIni::LerDec(std::string_view secao, Chaves chaves, double def) const {
  const double v = TextoParaRealComPadrao(Ler(secao, chaves), def);
  if (!CabeEmCurrency(v)) {
    // A figure beyond what an amount holds is refused, never cut to another.
    std::string_view chave = *chaves.begin();
    for (std::string_view c : chaves)
      if (Presente(secao, c)) {
        chave = c;
        break;
      }
    throw EVEVuException("Valor fora do intervalo aceito em [" + std::string(secao) + "] " +
                         std::string(chave) + "=" + Ler(secao, {chave}));
  }
  // Four places, ties to the even neighbour.
  return Currency::FromRaw(static_cast<int64_t>(std::nearbyint(v * 10000.0)));
}

double TNFeIni::LerDbl(std::string_view secao, Chaves chaves, double def) const {
  return TextoParaRealComPadrao(Ler(secao, chaves), def);
}

TDateTime TNFeIni::LerData(std::string_view secao, Chaves chaves) const {
  return TextoParaDataHora(Ler(secao, chaves, "0"));
}

std::string TNFeIni::LerPreenchido(std::string_view secao, Chaves chaves) const {
  for (std::string_view chave : chaves) {
    std::string v = FIni.ReadString(secao, chave);
    if (!v.empty()) return v;
  }
  return {};
}

std::string TNFeIni::SecaoOu(std::string nome1, std::string nome2) const {
  return FIni.SectionExists(nome1) ? nome1 : nome2;
}

// --- the operations ----------------------------------------------------------

std::string TNFeIni::GerarNFeIni() {
  if (!ChaveDeAcessoValida(NFe.infNFe.ID))
    throw EVEVuNFeException(ModeloDFToName(Configuracoes.ModeloDF) +
                            " Inconsistente para gerar INI. Chave Inválida.");

  FIni.Clear();
  FSecao.clear();
  GerarInfNFe();
  GerarIde();
  GerarNFref();
  GerarEmit();
  GerarAvulsa();
  GerarDest();
  GerarRetirada();
  GerarEntrega();
  for (int i = 0; i < NFe.Det.Count(); ++i) GerarDet(i);
  GerarTotal();
  GerarTransp();
  GerarCobr();
  GerarPag();
  GerarInfAdic();
  GerarFechamento();
  GerarProcNFe();

  // One empty line closes every section; the form has none.
  std::string texto = StringReplace(FIni.GetText(), "\r\n\r\n", "\r\n");
  FIni.Clear();
  return texto;
}

void TNFeIni::LerArqIni(std::string_view AIniString) {
  FIni.Clear();
  FSecao.clear();
  // A short text without INI characters is a file name; CarregarIni opens
  // only a regular file ("não encontrado" for anything else).
  CarregarIni(FIni, AIniString);

  // The lists are rebuilt from the text: appending to what the document held
  // would repeat every entry when a text is read into it again.
  NFe.Ide.NFref.Clear();
  NFe.autXML.Clear();
  NFe.Det.Clear();
  NFe.Transp.Reboque.Clear();
  NFe.Transp.Vol.Clear();
  NFe.Cobr.Dup.Clear();
  NFe.pag.Clear();
  NFe.InfAdic.obsCont.Clear();
  NFe.InfAdic.obsFisco.Clear();
  NFe.InfAdic.procRef.Clear();
  NFe.cana.fordia.Clear();
  NFe.cana.deduc.Clear();

  struct Liberar {
    TMemIniFile& ini;
    ~Liberar() { ini.Clear(); }
  } liberar{FIni};

  LerInfNFe();
  LerIde();
  LerNFref();
  LerEmit();
  LerAvulsa();
  LerDest();
  LerRetirada();
  LerEntrega();
  LerAutXML();
  for (int i = 1; LerDet(i); ++i) {
  }
  LerTotal();
  LerTransp();
  LerCobr();
  LerPag();
  LerInfAdic();
  LerFechamento();
}

}  // namespace nfe
