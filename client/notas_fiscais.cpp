/*
 * Builds, signs, checks, saves and loads NF-e documents, with one NotaFiscal per document and
 * TNotasFiscais as the list that drives them in bulk. Each NotaFiscal owns a TNFe model with a
 * writer and a reader bound to it. It keeps the generated text in FXMLOriginal and, once that text
 * carries a signature, the same text in FXMLAssinado. Generation copies options from the
 * component's configuration on every call; signing regenerates first, reads the signature values
 * back into the model and, for model 65, adds the QR code and regenerates. Validation and
 * signature checks work on the signed text when there is one, else on the original, and leave
 * their messages in fields. Loading splits a text into documents by closing tags and gives each to
 * a new item, while printing and e-mail go through the component's linked print-out and mail
 * components.
 */
#include "client/notas_fiscais.h"

#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "client/dfe_report.h"
#include "client/vevu_nfe.h"
#include "formats/nfe_ini.h"
#include "model/leitor.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/ssl_xml_sign_class.h"

namespace nfe {

namespace fs = std::filesystem;

namespace {

// Namespace used to wrap a rebuilt NFe element for Validar and VerificarAssinatura, and the exact
// xmlns attribute that LerXML strips before reading.
constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Copies the model, version, emission-form code and environment from the component's
// configuration, so the INI reader and writer follow the component's settings on each call.
TNFeIniConfiguracao ConfiguracaoIni(const TConfiguracoesNFe& c) {
  TNFeIniConfiguracao ini;
  ini.ModeloDF = c.Geral().ModeloDF();
  ini.VersaoDF = c.Geral().VersaoDF();
  ini.FormaEmissaoCodigo = c.Geral().FormaEmissaoCodigo();
  ini.Ambiente = c.WebServices().Ambiente();
  return ini;
}

}  // namespace

// Finds the first "<Grupo xmlns" opening and the first closing tag after it, returns the element
// with the text's own declaration in front, and rebuilds the element when only an unqualified
// opening exists.
std::string ExtrairGrupoComNamespace(const std::string& AXML, const std::string& Grupo,
                                     const std::string& NameSpace) {
  const std::string fechamento = "</" + Grupo + ">";
  std::string grupo;
  // An opening without attributes, such as "<NFe>", does not match and goes to the wrapping branch
  // below.
  const size_t inicio = AXML.find("<" + Grupo + " xmlns");
  // fim stays npos when there is no opening, which also sends the code to the wrapping branch.
  const size_t fim = inicio == std::string::npos ? inicio : AXML.find(fechamento, inicio);
  // Already the declaration and the element alone: the text as it is.
  if (fim != std::string::npos && fim + fechamento.size() == AXML.size() &&
      inicio == DeclaracaoDoXml(AXML).size())
    return AXML;
  // Cuts from the opening to the end of the first closing tag after it.
  if (fim != std::string::npos) {
    grupo = AXML.substr(inicio, fim + fechamento.size() - inicio);
  } else {
    // The tag's content as ConteudoDaTag returns it is wrapped in a new element that declares
    // NameSpace.
    const std::string conteudo = ConteudoDaTag(AXML, Grupo, false, true, true);
    if (!conteudo.empty())
      grupo = "<" + Grupo + " xmlns=\"" + NameSpace + "\">" + conteudo + fechamento;
  }
  // With neither element nor content the result is empty, which the callers report as "NFe não
  // encontrada no XML".
  if (grupo.empty()) return "";
  return DeclaracaoDoXml(AXML) + grupo;
}

TDateTime DataHoraDaUF(TVEVuNFe& AVEVuNFe) {
  const TWebServicesConf& ws = AVEVuNFe.Configuracoes().WebServices();
  // When the time zone follows the system, local Now() is returned unchanged.
  if (ws.TimeZoneConf().ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema) return Now();
  // The component's time-zone settings are copied into the shared ConfiguracaoFusoHorario object
  // before the state's offset is computed.
  ConfiguracaoFusoHorario().Assign(ws.TimeZoneConf());
  const TDateTime agora = Now();
  // "-03:00": sign, hours and minutes.
  const std::string deslocamento = DeslocamentoUTC(ws.UF(), agora);
  int minutosUF = 0;
  // Only the six-character form is parsed; any other length leaves minutosUF at 0, so the result
  // below is the machine time moved to offset zero.
  if (deslocamento.size() == 6) {
    // For "-03:00", characters 1–2 give 3 hours and 4–5 give 0 minutes, so 3*60+0 = 180; a
    // non-numeric pair counts as 0.
    minutosUF = static_cast<int>(StrToIntDef(deslocamento.substr(1, 2), 0) * 60 +
                                 StrToIntDef(deslocamento.substr(4, 2), 0));
    // The sign at position 0 turns 180 into -180.
    if (deslocamento[0] == '-') minutosUF = -minutosUF;
  }
  // Removes the machine's own offset, then applies the state's: with the machine at -180 and the
  // state at -180 the two shifts cancel and the result equals agora.
  return IncMinute(IncMinute(agora, -DeslocamentoLocalMinutosEm(agora)), minutosUF);
}

// --- NotaFiscal -----------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& Collection)
    : FColecao(&Collection),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe)),
      FNFeR(std::make_unique<TNFeR>(*FNFe)),
      FConfiguracoes(&Collection.VEVuNFe().Configuracoes()) {
  // FNFeW and FNFeR were bound to *FNFe in the initializer list, which works because FNFe is
  // declared before them in the class. The model then gets the configured model code, version,
  // environment and emission form, the outgoing type, cash payment, and country 1058 "BRASIL" for
  // emitter and recipient.
  TNFe& nfe = *FNFe;
  const TConfiguracoesNFe& c = Configuracoes();
  nfe.Ide.modelo = c.Geral().ModeloDFCodigo();
  nfe.infNFe.SetVersao(VersaoDFToNumber(c.Geral().VersaoDF()));
  nfe.Ide.tpNF = TpcnTipoNFe::tnSaida;
  nfe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
  nfe.Ide.verProc = "VEVuNFe";
  nfe.Ide.tpAmb = c.WebServices().Ambiente();
  nfe.Ide.tpEmis = c.Geral().FormaEmissao();
  // The print type is set only when a print-out component is linked; otherwise the model keeps its
  // own default.
  if (const TVEVuDFeDANFeReport* danfe = Collection.VEVuNFe().DANFE())
    nfe.Ide.tpImp = danfe->TipoDANFE();
  nfe.Emit.EnderEmit.xPais = "BRASIL";
  nfe.Emit.EnderEmit.cPais = 1058;
  nfe.Emit.EnderEmit.nro = "SEM NUMERO";
  nfe.Dest.EnderDest.xPais = "BRASIL";
  nfe.Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() = default;

// The collection is reached through a stored pointer, so it must outlive this invoice.
TVEVuNFe& NotaFiscal::Componente() const { return FColecao->VEVuNFe(); }

// Re-read on each generation, so changes to the configuration after the invoice was created take
// effect at the next GerarXML or GerarTXT.
void NotaFiscal::CopiarOpcoesDoGerador() {
  const TConfiguracoesNFe& c = Configuracoes();
  TGeradorOpcoes& g = FNFeW->Gerador.Opcoes;
  g.FormatoAlerta = c.Geral().FormatoAlerta();
  g.RetirarAcentos = c.Geral().RetirarAcentos();
  g.RetirarEspacos = c.Geral().RetirarEspacos();
  g.IdentarXML = c.Geral().IdentarXML();
  TNFeW::TGeradorOpcoes& o = FNFeW->Opcoes;
  o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios();
  o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios();
  o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios();
  o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938();
  o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906();
  // Reset here; GerarTXT turns it back on after calling this method.
  o.GerarTXTSimultaneamente = false;
}

std::string NotaFiscal::GerarXML() {
  // The key before writing is remembered so that a file name tied to the old key can follow the
  // new one.
  const std::string idAnterior = FNFe->infNFe.ID;
  CopiarOpcoesDoGerador();
  // The shared time-zone settings and the CSRT values are refreshed from this component before
  // each write; GerarTXT does not refresh them.
  ConfiguracaoFusoHorario().Assign(Configuracoes().WebServices().TimeZoneConf());
  FNFeW->IdCSRT = Configuracoes().RespTec().IdCSRT();
  FNFeW->CSRT = Configuracoes().RespTec().CSRT();

  FNFeW->GerarXml();
  // Through the setter the text is stored in UTF-8, and FXMLAssinado follows it only if the
  // written text carries a signature, so regenerating an unsigned model drops an older signed
  // text.
  XMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
  // An existing name moves only when the key changed: "…/lidas/<old key>-nfe.xml" becomes
  // "…/lidas/<new key>-nfe.xml", and a custom name in that folder is also replaced by the default
  // one.
  if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
    FNomeArq = CalcularNomeArquivoCompleto("", fs::path(FNomeArq).parent_path().string());
  // Alerts are replaced, not accumulated, on every generation.
  FAlertas = JoinLines(FNFeW->Gerador.ListaDeAlertas);
  return FXMLOriginal;
}

std::string NotaFiscal::GerarTXT() {
  const std::string idAnterior = FNFe->infNFe.ID;
  CopiarOpcoesDoGerador();
  FNFeW->Opcoes.GerarTXTSimultaneamente = true;
  // Same writer run with GerarTXTSimultaneamente on; the XML text is stored as well, and only the
  // TXT form is returned.
  FNFeW->GerarXml();
  XMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
  if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
    FNomeArq = CalcularNomeArquivoCompleto("", fs::path(FNomeArq).parent_path().string());
  FAlertas = JoinLines(FNFeW->Gerador.ListaDeAlertas);
  return FNFeW->Gerador.ArquivoFormatoTXT;
}

void NotaFiscal::XMLOriginal(const std::string& AValue) {
  FXMLOriginal = XmlParaUTF8(AValue);
  // An unsigned text empties FXMLAssinado, so the next XMLAssinado call signs again.
  FXMLAssinado = XmlContemAssinatura(FXMLOriginal) ? FXMLOriginal : std::string();
}

const std::string& NotaFiscal::XMLAssinado() {
  // Signing here can also regenerate the text and save a file.
  if (FXMLAssinado.empty()) Assinar();
  return FXMLAssinado;
}

void NotaFiscal::Assinar() {
  TVEVuNFe& componente = Componente();
  TDFeSSL& ssl = componente.SSL();
  TNFe& nfe = *FNFe;
  // A handler that changes the text before signing takes over this check.
  if (!componente.OnAntesDeAssinar()) ssl.ValidarCNPJCertificado(nfe.Emit.CNPJCPF);

  // Regenerates first so that the signature covers the current model and not a stale text.
  GerarXML();
  // Signs the infNFe element inside the NFe document element through the component's SSL object.
  const std::string assinado = ssl.Assinar(FXMLOriginal, "NFe", "infNFe", "", "", "", "");
  // Both texts become the signed one, so XMLOriginal and XMLAssinado are equal after signing.
  FXMLAssinado = assinado;
  FXMLOriginal = assinado;

  // The values live from SignedInfo on; reading only that part spares a
  // search of the whole document per value.
  const size_t inicioAssinatura = assinado.rfind("<SignedInfo");
  const std::string grupo =
      inicioAssinatura == std::string::npos ? assinado : assinado.substr(inicioAssinatura);
  TLeitor leitor;
  leitor.SetArquivo(grupo);
  leitor.SetGrupo(grupo);
  // A value such as "#" followed by infNFe's ID, the element the signature refers to.
  nfe.signature.URI = leitor.rAtributo("Reference URI=");
  nfe.signature.DigestValue = leitor.rCampo(TpcnTipoCampo::tcStr, "DigestValue").AsString();
  nfe.signature.SignatureValue = leitor.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").AsString();
  nfe.signature.X509Certificate = leitor.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").AsString();

  // For model 65, the QR code's recipient is the foreign ID when present, else the CNPJ/CPF,
  // trimmed.
  if (nfe.Ide.modelo == 65) {
    const std::string destinatario =
        Trim(nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.CNPJCPF : nfe.Dest.idEstrangeiro);
    nfe.infNFeSupl.qrCode = componente.GetURLQRCode(
        nfe.Ide.cUF, nfe.Ide.tpAmb, NumID(), destinatario, nfe.Ide.dEmi, nfe.Total.ICMSTot.vNF,
        nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, nfe.infNFe.Versao());
    // urlChave is filled only from layout version 4 on.
    if (nfe.infNFe.Versao() >= 4)
      nfe.infNFeSupl.urlChave =
          componente.GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao());
    // The writer reproduces infNFe unchanged and writes the signature from
    // the model, so the new text is still signed.
    GerarXML();
  }

  const TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
  // The file is written only when saving is on and not limited to processed invoices; it goes to
  // FNomeArq or, if that is unset, to the default path, which throws when the key is empty.
  if (arquivos.Salvar() && !arquivos.SalvarApenasNFeProcessadas())
    componente.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
}

const std::string& NotaFiscal::TextoParaConferir() const {
  return FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
}

void NotaFiscal::Validar() {
  TVEVuNFe& componente = Componente();
  const TNFe& nfe = *FNFe;
  bool ok = false;
  // Authorization layout when EhAutorizacao says so for this version, model and state, otherwise
  // reception; the layout selects the schema file.
  const TLayOut layout =
      TVEVuNFe::EhAutorizacao(NumberToVersaoDF(nfe.infNFe.Versao(), ok),
                              CodeToModeloDF(std::to_string(nfe.Ide.modelo), ok), nfe.Ide.cUF)
          ? TLayOut::LayNfeAutorizacao
          : TLayOut::LayNfeRecepcao;

  const std::string nfeXml = ExtrairGrupoComNamespace(TextoParaConferir(), "NFe", NameSpaceNFe);
  std::string msgSchema;
  bool valido = false;
  if (nfeXml.empty()) {
    msgSchema = "NFe não encontrada no XML";
  } else {
    valido = componente.SSL().Validar(
        nfeXml, componente.GerarNomeArqSchema(layout, nfe.infNFe.Versao()), msgSchema);
  }
  // Success returns without touching the error fields, so texts from an earlier failure remain.
  if (valido) return;
  // With nNF 2 this is "Falha na validação dos dados da nota: 2\r\n" followed by the generation
  // alerts; the complete text then adds the schema message.
  FErroValidacao =
      "Falha na validação dos dados da nota: " + std::to_string(nfe.Ide.nNF) + "\r\n" + FAlertas;
  FErroValidacaoCompleto = FErroValidacao + "\r\n" + msgSchema;
  // ExibirErroSchema only picks which text the exception carries; both stay in the fields either
  // way.
  throw EVEVuNFeException(Configuracoes().Geral().ExibirErroSchema() ? FErroValidacaoCompleto
                                                                     : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
  const std::string nfeXml = ExtrairGrupoComNamespace(TextoParaConferir(), "NFe", NameSpaceNFe);
  std::string msg;
  bool ok = false;
  // A missing NFe element counts as a failed check with its own message.
  if (nfeXml.empty())
    msg = "NFe não encontrada no XML";
  else
    ok = Componente().SSL().VerificarAssinatura(nfeXml, msg, "infNFe");
  // Only a failure writes FErroValidacao; success leaves any previous message in place.
  if (!ok)
    FErroValidacao =
        "Falha na validação da assinatura da nota: " + std::to_string(FNFe->Ide.nNF) + "\r\n" + msg;
  return ok;
}

bool NotaFiscal::LerXML(const std::string& AXML) {
  // Keeps the UTF-8 text, and also keeps it as the signed text when it carries a signature, so a
  // loaded signed document is not signed again by XMLAssinado.
  XMLOriginal(AXML);
  // The reader decodes each value once after cutting it out; decoding here
  // as well would turn a written "&amp;lt;" into "<".
  FNFeR->Leitor.SetArquivo(
      StringReplace(FXMLOriginal, std::string(" xmlns=\"") + NameSpaceNFe + "\"", ""));
  // Reader exceptions pass to the caller; after a normal return the result is true.
  FNFeR->LerXml();
  return true;
}

void NotaFiscal::LerArqIni(const std::string& AIniString) {
  // A fresh INI reader is bound to the model on each call and fills it in place.
  TNFeIni(*FNFe, ConfiguracaoIni(Configuracoes())).LerArqIni(AIniString);
}

std::string NotaFiscal::GerarNFeIni() {
  return TNFeIni(*FNFe, ConfiguracaoIni(Configuracoes())).GerarNFeIni();
}

std::string NotaFiscal::NomeArquivoPadrao() const {
  // Only the key's digits: an ID of "NFe" plus 44 digits gives "<44 digits>-nfe.xml"; before any
  // generation the ID is empty and this throws.
  const std::string id = NumID();
  if (id.empty()) throw EVEVuNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::PastaArquivoPadrao() const {
  TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
  // The folder date is the emission date when EmissaoPathNFe is set, otherwise the current time;
  // the folder may then be split by CNPJ and month as configured.
  const TDateTime data = arquivos.EmissaoPathNFe() ? FNFe->Ide.dEmi : Now();
  return ComBarraFinal(
      arquivos.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo,
                                                    std::string PathArquivo) {
  if (NomeArquivo.empty()) NomeArquivo = NomeArquivoPadrao();
  // A name with any folder part wins and PathArquivo is ignored, so "/outra/x.xml" is returned as
  // is.
  if (fs::path(NomeArquivo).has_parent_path()) return NomeArquivo;
  // An empty folder means the configured default; otherwise the given folder gets a trailing
  // separator, so ".../aqui" plus the name gives ".../aqui/<key>-nfe.xml".
  PathArquivo = PathArquivo.empty() ? PastaArquivoPadrao() : ComBarraFinal(PathArquivo);
  return PathArquivo + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // Generates only when there is no text yet; an existing text, signed or not, is saved as it is
  // even if the model changed since.
  if (FXMLOriginal.empty()) GerarXML();
  // The computed name is remembered, so later regeneration and signing reuse this path.
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  return Componente().Gravar(FNomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
  // The name comes from the key the model holds before GerarTXT runs, and GerarTXT may move it to
  // a new key; the TXT is written under that name with the ".txt" extension.
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  const std::string txt = GerarTXT();
  GravarEmArquivo(fs::path(FNomeArq).replace_extension(".txt").string(), txt);
  return true;
}

bool NotaFiscal::GravarStream(std::ostream& AStream) {
  // Same generate-if-empty rule as GravarXML; the result is true whatever the stream's state.
  if (FXMLOriginal.empty()) GerarXML();
  AStream.write(FXMLOriginal.data(), static_cast<std::streamsize>(FXMLOriginal.size()));
  return true;
}

TVEVuDFeDANFeReport& NotaFiscal::DANFE() const {
  TVEVuDFeDANFeReport* danfe = Componente().DANFE();
  if (!danfe)
    throw EVEVuNFeException("Componente DA" + ModeloDFToName(Configuracoes().Geral().ModeloDF()) +
                            " não associado.");
  return *danfe;
}

// Passing the model prints only this invoice, unlike the collection's print methods.
void NotaFiscal::Imprimir() { DANFE().ImprimirDANFE(FNFe.get()); }

void NotaFiscal::ImprimirPDF() { DANFE().ImprimirDANFEPDF(FNFe.get()); }

bool NotaFiscal::ImprimirPDF(std::ostream& AStream) {
  DANFE().ImprimirDANFEPDF(AStream, FNFe.get());
  return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>* sMensagem, bool EnviaPDF,
                             const std::vector<std::string>* sCC,
                             const std::vector<std::string>* Anexos,
                             const std::vector<std::string>* sReplyTo) {
  TVEVuNFe& componente = Componente();
  // The mail component is required, the print-out is not: without a print-out, EnviaPDF is
  // skipped.
  if (!componente.MAIL()) throw EVEVuNFeException("Componente VEVuMail não associado");
  std::vector<std::string> anexos;
  // The caller's attachments are copied so that the PDF path can be added without changing them.
  if (Anexos) anexos = *Anexos;
  std::stringstream xml;
  // The XML, generated if needed, is attached from this stream under the name "<key>-nfe.xml".
  GravarStream(xml);
  if (TVEVuDFeDANFeReport* danfe = componente.DANFE(); EnviaPDF && danfe) {
    // The PDF is produced first so that ArquivoPDF names the file just written.
    danfe->ImprimirDANFEPDF(FNFe.get());
    anexos.push_back(danfe->ArquivoPDF());
  }
  componente.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml",
                         sReplyTo, nullptr);
}

// SoDigitos keeps only the digits of the ID, dropping its "NFe" prefix.
std::string NotaFiscal::NumID() const { return SoDigitos(FNFe->infNFe.ID); }
// Status code and reason come from the model's procNFe group; the three checks below classify that
// code with the component's rules.
int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
const std::string& NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TVEVuNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TVEVuNFe::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TVEVuNFe::CstatCancelada(cStat()); }

// --- TNotasFiscais --------------------------------------------------------

TNotasFiscais::TNotasFiscais(TVEVuNFe& AOwner) : FVEVuNFe(&AOwner) {}

// Each item is built with a reference back to this collection, through which it reaches the
// component and its configuration.
NotaFiscal& TNotasFiscais::Add() { return FItens.Add(*this); }

NotaFiscal& TNotasFiscais::Insert(int Index) { return FItens.Insert(Index, *this); }

void TNotasFiscais::GerarNFe() {
  for (NotaFiscal& nota : FItens) nota.GerarXML();
}

void TNotasFiscais::Assinar() {
  // An exception from one invoice's signing ends the loop and leaves later invoices unsigned.
  for (NotaFiscal& nota : FItens) nota.Assinar();
}

void TNotasFiscais::Validar() {
  // Stops at the first invoice whose validation throws; later invoices are not validated.
  for (NotaFiscal& nota : FItens) nota.Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
  Erros.clear();
  // An empty list is a failure, with a message such as "Nenhuma NFCe carregada".
  if (Count() == 0) {
    Erros =
        "Nenhuma " + ModeloDFToName(FVEVuNFe->Configuracoes().Geral().ModeloDF()) + " carregada";
    return false;
  }
  bool ok = true;
  // Every invoice is checked even after a failure, and each failing one adds its message and a
  // CRLF.
  for (NotaFiscal& nota : FItens) {
    if (nota.VerificarAssinatura()) continue;
    ok = false;
    Erros += nota.ErroValidacao() + "\r\n";
  }
  return ok;
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
  // A UTF-8 declaration is dropped so that it is not glued to the first document.
  std::string resto = XmlDeclaraUTF8(AXMLString) ? XmlSemDeclaracao(AXMLString) : AXMLString;
  // Each pass cuts one document, and the loop ends when no "</NFe>" remains in the rest.
  while (resto.find("</NFe>") != std::string::npos) {
    size_t fim = std::string::npos;
    // The end is the first "</nfeProc>" anywhere in the rest, else the first "</procNFe>"; because
    // the search covers the whole rest, a bare NFe before an nfeProc lands in the same piece.
    for (const char* marca : {"</nfeProc>", "</procNFe>"}) {
      const size_t n = resto.find(marca);
      if (n != std::string::npos) {
        fim = n + std::char_traits<char>::length(marca);
        break;
      }
    }
    // Otherwise the piece ends just after the first "</NFe>", whose length is 6.
    if (fim == std::string::npos) fim = resto.find("</NFe>") + 6;
    const std::string pedaco = resto.substr(0, fim);
    // Whitespace between documents, such as a CRLF, is trimmed away.
    resto = Trim(resto.substr(fim));
    NotaFiscal& nota = Add();
    nota.LerXML(pedaco);
    // With AGerarNFe the read model is written again, replacing the loaded text.
    if (AGerarNFe) nota.GerarXML();
  }
  // True whenever the collection holds items, including items that were there before this call.
  return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
  // Items already present are skipped when the file name is stamped below.
  const int antes = Count();
  // A file without declaration is taken as UTF-8.
  const bool ok = LoadFromString(XmlComDeclaracao(LerArquivo(CaminhoArquivo)), AGerarNFe);
  if (ok)
    for (int i = antes; i < Count(); ++i) FItens[i].NomeArq(CaminhoArquivo);
  return ok;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
  // Clears the error flags and rewinds, so the stream is read from its start whatever was read
  // before.
  AStream.clear();
  AStream.seekg(0);
  const std::string texto((std::istreambuf_iterator<char>(AStream)),
                          std::istreambuf_iterator<char>());
  return LoadFromString(texto, AGerarNFe);
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
  // An item is always added, so the result is true unless LerArqIni throws.
  Add().LerArqIni(AIniString);
  return Count() > 0;
}

// Only the first invoice is exported; an empty list gives "".
std::string TNotasFiscais::GerarIni() { return Count() == 0 ? "" : FItens[0].GerarNFeIni(); }

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
  // "/a/b/x.xml" gives the name "x.xml" and the folder "/a/b"; "/a/b/" gives an empty name, so
  // each invoice uses its key-based default name in "/a/b"; an empty argument uses both defaults.
  const fs::path caminho(APathNomeArquivo);
  const std::string arquivo = caminho.filename().string();
  const std::string pasta = caminho.parent_path().string();
  bool ok = true;
  for (NotaFiscal& nota : FItens) {
    // Stops at the first failing save.
    if (!ok) break;
    ok = nota.GravarXML(arquivo, pasta);
  }
  return ok;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
  // A header line with the invoice count, then the non-empty TXT lines of each invoice.
  std::vector<std::string> linhas{"NOTA FISCAL|" + std::to_string(Count())};
  for (NotaFiscal& nota : FItens)
    for (std::string& linha : SplitLines(nota.GerarTXT()))
      if (!linha.empty()) linhas.push_back(std::move(linha));
  // Only the header means nothing to save, and false is returned.
  if (linhas.size() <= 1) return false;
  // Without a path, the file is "NFe.TXT" under the configured save folder.
  const std::string arquivo = APathNomeArquivo.empty()
                                  ? FVEVuNFe->Configuracoes().Arquivos().PathSalvar() + "NFe.TXT"
                                  : APathNomeArquivo;
  GravarEmArquivo(arquivo, JoinLines(linhas) + "\r\n");
  return true;
}

TVEVuDFeDANFeReport& TNotasFiscais::ChecarDANFEAssociado() {
  TVEVuDFeDANFeReport* danfe = FVEVuNFe->DANFE();
  if (!danfe) throw EVEVuNFeException("Componente DANFE não associado.");
  return *danfe;
}

// No single document: the print-out takes every invoice of the component.
void TNotasFiscais::Imprimir() { ChecarDANFEAssociado().ImprimirDANFE(); }
// Like Imprimir, these pass no invoice, so the print-out works from the component.
void TNotasFiscais::ImprimirCancelado() { ChecarDANFEAssociado().ImprimirDANFECancelado(); }
void TNotasFiscais::ImprimirResumido() { ChecarDANFEAssociado().ImprimirDANFEResumido(); }
void TNotasFiscais::ImprimirPDF() { ChecarDANFEAssociado().ImprimirDANFEPDF(); }
void TNotasFiscais::ImprimirPDF(std::ostream& AStream) {
  ChecarDANFEAssociado().ImprimirDANFEPDF(AStream);
}
void TNotasFiscais::ImprimirResumidoPDF() { ChecarDANFEAssociado().ImprimirDANFEResumidoPDF(); }
void TNotasFiscais::ImprimirResumidoPDF(std::ostream& AStream) {
  ChecarDANFEAssociado().ImprimirDANFEResumidoPDF(AStream);
}

}  // namespace nfe
