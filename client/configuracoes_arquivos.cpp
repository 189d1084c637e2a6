// The files section: where documents, schemas and the services file live,
// and the sub-folders a document is saved into.
#include <string_view>

#include "client/configuracoes.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {

namespace {

// A configured folder must not climb out of where it points with "..".
void RecusarSaidaDaPasta(const std::string& pasta) {
  for (const std::string& parte : Split(pasta, '/')) {
    if (Trim(parte) == "..")
      throw RUROdUZiZarivadev("Caminho inválido, não pode conter \"..\": " + pasta);
  }
}

std::string SemBarraFinal(std::string pasta) {
  while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  return pasta;
}

std::string SoLetrasEDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (EhLetra(c) || EhDigito(c)) r.push_back(c);
  return r;
}

}  // namespace

TArquivosConf::TArquivosConf(TConfiguracoes& AOwner) : TSecaoConfiguracoes(AOwner) {}

// Reads without storing anything. A blank or all-space FPathSalvar falls back to the program
// folder plus "Docs", and the result goes through ComBarraFinal. It is const so that Assign can
// call it on Source.
std::string TArquivosConf::PastaSalvarLida() const {
  const std::string v = Trim(FPathSalvar);
  return ComBarraFinal(v.empty() ? PastaDoPrograma() + "Docs" : v);
}

// Resolves the schemas folder the same way as PastaSalvarLida, with "Schemas" as the default
// folder name.
std::string TArquivosConf::PastaSchemasLida() const {
  const std::string v = Trim(FPathSchemas);
  return ComBarraFinal(v.empty() ? PastaDoPrograma() + "Schemas" : v);
}

// Unlike the two folders, this value is not trimmed. An empty one gives the program folder, then
// the web-services resource name, then ".ini".
std::string TArquivosConf::IniServicosLido() const {
  if (!FIniServicos.empty()) return FIniServicos;
  return PastaDoPrograma() + fpConfiguracoes->WebServices().ResourceName() + ".ini";
}

// Each of these three stores the resolved value back into its field. After the first call the
// default is pinned, and a later change of PastaDoPrograma or of the resource name no longer
// affects it.
std::string TArquivosConf::PathSalvar() { return FPathSalvar = PastaSalvarLida(); }
std::string TArquivosConf::PathSchemas() { return FPathSchemas = PastaSchemasLida(); }
std::string TArquivosConf::IniServicos() { return FIniServicos = IniServicosLido(); }

// Day folders exist only nested inside month folders in GetPath, so switching months off switches
// days off too.
void TArquivosConf::SepararPorMes(bool v) {
  FSepararPorMes = v;
  if (!v) FSepararPorDia = false;
}

// Keeps the rule that days imply months.
void TArquivosConf::SepararPorDia(bool v) {
  FSepararPorDia = v;
  if (v) FSepararPorMes = true;
}

// An empty sub returns the folder unchanged, so a missing CNPJ, IE or model adds no level. A name
// containing '/' or equal to "." or ".." after trimming throws. The result has no trailing
// separator.
std::string TArquivosConf::AnexarSubPasta(const std::string& pasta, const std::string& sub) {
  if (sub.empty()) return pasta;
  if (sub.find('/') != std::string::npos || Trim(sub) == "." || Trim(sub) == "..")
    throw RUROdUZiZarivadev("Nome de pasta inválido: " + sub);
  return ComBarraFinal(pasta) + sub;
}

std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral,
                                   const std::string& CNPJ, const std::string& IE, TDateTime Data,
                                   const std::string& ModeloDescr) {
  // An empty APath means the default save folder, resolved and stored through PathSalvar.
  std::string pasta = APath.empty() ? PathSalvar() : APath;
  // The check runs before trailing separators are stripped.
  RecusarSaidaDaPasta(pasta);
  pasta = SemBarraFinal(pasta);

  // Filled once: later changes of the flags no longer change the order.
  if (FOrdenacaoPath.Empty()) {
    // When built here, the order is CNPJ, IE, model, date, then literal. Assign may instead copy
    // another object's order.
    if (FSepararPorCNPJ) FOrdenacaoPath.Add(TTagOrdenacaoPath::opCNPJ);
    if (FSepararPorIE) FOrdenacaoPath.Add(TTagOrdenacaoPath::opIE);
    if (FSepararPorModelo) FOrdenacaoPath.Add(TTagOrdenacaoPath::opModelo);
    if (FSepararPorAno || FSepararPorMes || FSepararPorDia)
      FOrdenacaoPath.Add(TTagOrdenacaoPath::opData);
    if (FAdicionarLiteral) FOrdenacaoPath.Add(TTagOrdenacaoPath::opLiteral);
  }

  // Owner can be null. Then CNPJ and model have no fallback, and an empty value adds no level.
  TDonoConfiguracoes* dono = fpConfiguracoes->Owner();
  for (const TOrdenacaoPathItem& item : FOrdenacaoPath) {
    switch (item.Item()) {
      case TTagOrdenacaoPath::opCNPJ: {
        std::string doc = SoDigitos(CNPJ);
        // Only when the given CNPJ has no digits is the certificate's CNPJ used instead.
        if (doc.empty() && dono) doc = SoDigitos(dono->SSL().CertCNPJ());
        pasta = AnexarSubPasta(pasta, doc);
        break;
      }
      case TTagOrdenacaoPath::opModelo: {
        std::string modelo = ModeloDescr;
        if (modelo.empty() && dono) modelo = dono->GetNomeModeloDFe();
        pasta = AnexarSubPasta(pasta, modelo);
        break;
      }
      case TTagOrdenacaoPath::opData: {
        // A date of 0 means today. With year, month and day all on, the levels are yyyy/mm/dd.
        // With only month and day on, they are yyyymm/dd.
        const TDateTime d = Data == 0 ? Now() : Data;
        if (FSepararPorAno) pasta = AnexarSubPasta(pasta, FormatDateTime("yyyy", d));
        if (FSepararPorMes) {
          // Without a year folder the month name carries the year, so the same month of different
          // years does not share a folder.
          pasta = AnexarSubPasta(pasta, FormatDateTime(FSepararPorAno ? "mm" : "yyyymm", d));
          if (FSepararPorDia) pasta = AnexarSubPasta(pasta, FormatDateTime("dd", d));
        }
        break;
      }
      case TTagOrdenacaoPath::opLiteral:
        // The literal is skipped when the folder already ends with it. For example, a folder
        // ".../NFe" with literal "NFe" gets no extra "NFe" level.
        if (!ALiteral.empty() && !EndsText(ALiteral, pasta))
          pasta = AnexarSubPasta(pasta, ALiteral);
        break;
      case TTagOrdenacaoPath::opIE:
        // Unlike CNPJ, IE has no fallback to the owner.
        pasta = AnexarSubPasta(pasta, SoDigitos(IE));
        break;
      case TTagOrdenacaoPath::opNenhum:
        break;
    }
  }

  // Every call creates the whole chain of folders on disk before returning it.
  pasta = ComBarraFinal(pasta);
  CriarPastas(pasta);
  return pasta;
}

std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ,
                                           const std::string& IE, TDateTime Data) {
  // An empty download folder is set once to the resolved save folder and stays stored.
  if (FDownloadDFe.PathDownload().empty()) FDownloadDFe.PathDownload(PathSalvar());
  std::string base = FDownloadDFe.PathDownload();
  // The sanitized name becomes the first level under the download folder, before the levels
  // GetPath adds.
  if (FDownloadDFe.SepararPorNome() && !xNome.empty())
    base = AnexarSubPasta(base, SoLetrasEDigitos(xNome));
  return GetPath(base, "Down", CNPJ, IE, Data);
}

std::string TArquivosConf::GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE,
                                                 TDateTime Data) {
  if (FDownloadDFe.PathDownload().empty()) FDownloadDFe.PathDownload(PathSalvar());
  std::string base = FDownloadDFe.PathDownload();
  if (FDownloadDFe.SepararPorNome() && !xNome.empty())
    base = AnexarSubPasta(base, SoLetrasEDigitos(xNome));
  // When literals are on, the event-type name is appended below the "Evento" level. It is created
  // separately because GetPath only created its parent.
  std::string pasta = GetPath(base, "Evento", CNPJ, IE, Data);
  if (FAdicionarLiteral) {
    pasta = ComBarraFinal(AnexarSubPasta(pasta, TpEventoToName(tipoEvento)));
    CriarPastas(pasta);
  }
  return pasta;
}

void TArquivosConf::Assign(const TArquivosConf& Source) {
  // Copies resolved values, so a blank path in Source becomes a concrete default here.
  FPathSalvar = Source.PastaSalvarLida();
  FPathSchemas = Source.PastaSchemasLida();
  FIniServicos = Source.IniServicosLido();
  FSalvar = Source.FSalvar;
  FAdicionarLiteral = Source.FAdicionarLiteral;
  FSepararPorCNPJ = Source.FSepararPorCNPJ;
  FSepararPorIE = Source.FSepararPorIE;
  FSepararPorModelo = Source.FSepararPorModelo;
  // Goes through the setters so the day/month rule holds. Month is set before day, so a source
  // with day on ends with month on as well.
  SepararPorMes(Source.FSepararPorMes);
  SepararPorDia(Source.FSepararPorDia);
  FDownloadDFe.Assign(Source.FDownloadDFe);
  // Copied item by item, so this object keeps the source's order even if its own flags would build
  // another one.
  FOrdenacaoPath.Clear();
  for (const TOrdenacaoPathItem& item : Source.FOrdenacaoPath) FOrdenacaoPath.Add(item.Item());
}

// opIE has no case of its own that returns a name, so it reaches the final empty string.
std::string TOrdenacaoPathItem::GetDisplayName() const {
  switch (FItem) {
    case TTagOrdenacaoPath::opNenhum:
      return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ:
      return "CNPJ";
    case TTagOrdenacaoPath::opModelo:
      return "Modelo";
    case TTagOrdenacaoPath::opData:
      return "Data";
    case TTagOrdenacaoPath::opLiteral:
      return "Literal";
    case TTagOrdenacaoPath::opIE:
      break;
  }
  return "";
}

// --- TArquivosConfNFe ----------------------------------------------------------

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes& AOwner) : TArquivosConf(AOwner) {}

// The base fields are always copied. NFe-only fields are copied only when Source is a
// TArquivosConfNFe; otherwise they keep their values.
void TArquivosConfNFe::Assign(const TArquivosConf& Source) {
  TArquivosConf::Assign(Source);
  const auto* s = dynamic_cast<const TArquivosConfNFe*>(&Source);
  if (!s) return;
  FEmissaoPathNFe = s->FEmissaoPathNFe;
  FSalvarEvento = s->FSalvarEvento;
  FSalvarApenasNFeProcessadas = s->FSalvarApenasNFeProcessadas;
  FNormatizarMunicipios = s->FNormatizarMunicipios;
  FPathNFe = s->FPathNFe;
  FPathInu = s->FPathInu;
  FPathEvento = s->FPathEvento;
  FPathArquivoMunicipios = s->FPathArquivoMunicipios;
}

// Model 0 uses the owner's model name, or "NFe" with no owner. 55 gives "NFe" and 65 gives "NFCe".
// Any other number leaves the name empty: no literal level is added, and the model level falls
// back to the owner's name inside GetPath.
std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ,
                                         const std::string& IE, int Modelo) {
  std::string nome;
  if (Modelo == 0) {
    TDonoConfiguracoes* dono = fpConfiguracoes->Owner();
    nome = dono ? dono->GetNomeModeloDFe() : "NFe";
  } else if (Modelo == 55) {
    nome = "NFe";
  } else if (Modelo == 65) {
    nome = "NFCe";
  }
  return GetPath(FPathNFe, nome, CNPJ, IE, Data, nome);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE) {
  // Passes a date of 0, so any date levels use today.
  return GetPath(FPathInu, "Inu", CNPJ, IE, 0);
}

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ,
                                            const std::string& IE, TDateTime Data) {
  // Same pattern as GetPathDownloadEvento, but rooted at FPathEvento instead of the download
  // folder.
  std::string pasta = GetPath(FPathEvento, "Evento", CNPJ, IE, Data);
  if (AdicionarLiteral()) {
    pasta = ComBarraFinal(AnexarSubPasta(pasta, TpEventoToName(tipoEvento)));
    CriarPastas(pasta);
  }
  return pasta;
}

}  // namespace nfe
