/*
 * Implements the NF-e component. It builds its configuration, services table, invoice list, event
 * holders and web services, then runs each fiscal operation by filling the matching object from
 * the web-services facade and calling Executar. Sending, cancellation and correction letters all
 * end in EnviarEvento or WebServices().Envia, and EnviarEvento fills event data missing from the
 * loaded invoices. GerarException only returns when the log handler takes the error as handled, so
 * most steps check again after calling it. The code also builds QR-code and consultation URLs,
 * contingency keys and schema file names.
 */
#include "client/vevu_nfe.h"

#include <cmath>
#include <sstream>

#include "client/dfe_report.h"
#include "client/nfce_qrcode.h"
#include "model/conversions.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// GetNameSpaceURI returns this value.
constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
// Enviar checks the number of invoices in a batch against this limit.
constexpr int MaximoNFeNoLote = 50;
// EnviarEvento checks the number of events in a batch against this limit.
constexpr int MaximoEventosNoLote = 20;

// Modulo 11 over the first 35 digits with the contingency key's weights,
// taken from the left; a missing digit stops the sum and gives 0.
int DigitoChaveContingencia(const std::string& chave) {
  static constexpr const char* Pesos = "43298765432987654329876543298765432";
  const std::string digitos = SoDigitos(chave);
  int soma = 0;
  // Weight i multiplies digit i, for the first 35 digits only.
  for (size_t i = 0; i < 35; ++i) {
    // A key with fewer than 35 digits yields 0 instead of reading past the end.
    if (i >= digitos.size()) return 0;
    soma += (digitos[i] - '0') * (Pesos[i] - '0');
  }
  // Example: a sum of 105 leaves a remainder of 6, so the digit is 5. A sum of 100 leaves a
  // remainder of 1, so the digit is 0.
  const int resto = soma % 11;
  return resto <= 1 ? 0 : 11 - resto;
}

}  // namespace

// The most derived constructor calls Inicializar so that this class's CriarConfiguracoes and
// CriarTabelaServicos are used. The invoice list and web services take *this, so they are built
// after the configuration exists.
TVEVuNFe::TVEVuNFe() {
  Inicializar();
  FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
  FCartaCorrecao = std::make_unique<TCartaCorrecao>();
  FEventoNFe = std::make_unique<TEventoNFe>();
  FInutNFe = std::make_unique<TinutNFe>();
  FWebServices = std::make_unique<TWebServices>(*this);
}

TVEVuNFe::~TVEVuNFe() {
  DANFE(nullptr);  // the print-out must not keep a link to a component that is gone
  FWebServices.reset();
  FNotasFiscais.reset();
}

std::unique_ptr<TConfiguracoes> TVEVuNFe::CriarConfiguracoes() {
  // The configuration receives this component as its owner.
  return std::make_unique<TConfiguracoesNFe>(this);
}

std::unique_ptr<TTabelaServicos> TVEVuNFe::CriarTabelaServicos() {
  // Reads Configuracoes(), so the configuration must already be built when this factory runs.
  return std::make_unique<TTabelaServicosNFe>(Configuracoes());
}

void TVEVuNFe::SetStatus(TStatusVEVuNFe stNewStatus) {
  // Setting the same status again fires no event. The e-mail test relies on this to see exactly
  // one change per step.
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

std::string TVEVuNFe::GetNomeModeloDFe() {
  return ModeloDFToName(Configuracoes().Geral().ModeloDF());
}

std::string TVEVuNFe::GetNameSpaceURI() { return NameSpaceNFe; }

std::string TVEVuNFe::NomeServicoParaNomeSchema(const std::string& NomeServico) {
  bool ok = false;
  const TLayOut layout = ServiceNameToLayOut(NomeServico, ok);
  // An unknown service name gives an empty name, which GerarNomeArqSchema passes on as "no
  // schema".
  if (!ok) return "";
  return SchemaNFeToName(LayOutToSchemaNFe(layout));
}

bool TVEVuNFe::Enviar(int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TVEVuNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  // The previous send's state is cleared before the batch is checked.
  WebServices().LimparEnvio();
  const int quantidade = NotasFiscais().Count();
  // If the log handler handles this error, execution continues with the empty batch.
  if (quantidade == 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (quantidade > MaximoNFeNoLote)
    GerarException(
        "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
        std::to_string(quantidade));
  // Every invoice is signed and validated before anything leaves.
  NotasFiscais().Assinar();
  // Assinar runs before Validar; signing and validating happen before anything is sent.
  NotasFiscais().Validar();
  const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);
  // Only invoices the authority confirmed are printed, and only when a print-out is linked.
  if (Imprimir && FDANFE)
    for (int i = 0; i < NotasFiscais().Count(); ++i)
      if (NotasFiscais()[i].Confirmada()) NotasFiscais()[i].Imprimir();
  return resultado;
}

TVEVuDFeDANFeReport* TVEVuNFe::DANFEAssociado() {
  // Returns nullptr only when the error was handled. The print and e-mail methods check for this.
  if (!FDANFE) GerarException("Componente DANFE não associado.");
  return FDANFE;
}

// With no print-out and the failure taken as handled, nothing is printed.
void TVEVuNFe::ImprimirEvento() {
  if (auto* danfe = DANFEAssociado()) danfe->ImprimirEVENTO();
}
void TVEVuNFe::ImprimirEventoPDF() {
  if (auto* danfe = DANFEAssociado()) danfe->ImprimirEVENTOPDF();
}
void TVEVuNFe::ImprimirInutilizacao() {
  if (auto* danfe = DANFEAssociado()) danfe->ImprimirINUTILIZACAO();
}
void TVEVuNFe::ImprimirInutilizacaoPDF() {
  if (auto* danfe = DANFEAssociado()) danfe->ImprimirINUTILIZACAOPDF();
}

bool TVEVuNFe::GravarStream(std::ostream& AStream) {
  // The XML is generated on first use; if text already exists, it is written as it stands.
  if (EventoNFe().Gerador.ArquivoFormatoXML.empty()) EventoNFe().GerarXML();
  const std::string& xml = EventoNFe().Gerador.ArquivoFormatoXML;
  AStream.write(xml.data(), static_cast<std::streamsize>(xml.size()));
  // The result is always true.
  return true;
}

void TVEVuNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem,
                           const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>* sReplyTo,
                           const std::vector<std::string>* sBCC) {
  // The status is idle on both the normal path and the exception path. The catch restores idle
  // before rethrowing, so a failure still produces exactly two status changes.
  SetStatus(TStatusVEVuNFe::stNFeEmail);
  try {
    TVEVuDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo,
                          sBCC);
  } catch (...) {
    SetStatus(TStatusVEVuNFe::stIdle);
    throw;
  }
  SetStatus(TStatusVEVuNFe::stIdle);
}

void TVEVuNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const std::vector<std::string>* sMensagem,
                                 const std::vector<std::string>* sCC,
                                 const std::vector<std::string>* Anexos,
                                 const std::vector<std::string>* sReplyTo) {
  // The attachment is named after the first event.
  if (EventoNFe().Evento.Empty()) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  // This guard covers the case where the missing-event error was handled and did not throw.
  if (EventoNFe().Evento.Empty()) return;
  std::vector<std::string> anexos;
  // The caller's list is copied, so adding the PDF never changes the caller's vector.
  if (Anexos) anexos = *Anexos;
  std::stringstream xml;
  // The stream's read position does not matter, because AddAttachment rewinds the stream before
  // reading.
  GravarStream(xml);
  TVEVuDFeDANFeReport* danfe = DANFEAssociado();
  // With no print-out, the batch is not mailed at all.
  if (!danfe) return;  // no PDF to send with it
  danfe->ImprimirEVENTOPDF();
  anexos.push_back(danfe->ArquivoPDF());
  // Blind copies are not passed for event batches.
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml,
              SoDigitos(EventoNFe().Evento[0].InfEvento.id) + "-procEventoNFe.xml", sReplyTo,
              nullptr);
}

// Fills in and checks each event, then sends the batch through the EnvEvento service. A failed
// send raises with the service's message.
bool TVEVuNFe::EnviarEvento(int64_t idLote) {
  TInfEventoCollection& eventos = EventoNFe().Evento;
  if (eventos.Empty()) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  if (eventos.Count() > MaximoEventosNoLote)
    GerarException(
        "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
        std::to_string(eventos.Count()));
  TNFeEnvEvento& envio = WebServices().EnvEvento();
  envio.idLote(idLote);
  for (auto& item : eventos) {
    TInfEvento& e = item.InfEvento;
    // A sequence number of 0 becomes 1.
    if (e.nSeqEvento == 0) e.nSeqEvento = 1;
    // The environment always comes from the configuration, overriding whatever the event held.
    e.tpAmb = Configuracoes().WebServices().Ambiente();
    // With no invoices loaded, events are sent exactly as filled in.
    if (NotasFiscais().Count() == 0) continue;
    const std::string chave = SoDigitos(e.chNFe);
    // An event without a key uses the first invoice. Otherwise the invoice whose NumID equals
    // SoDigitos of the key is used.
    NotaFiscal* nota = chave.empty() ? &NotasFiscais()[0] : nullptr;
    for (int i = 0; i < NotasFiscais().Count() && !nota; ++i)
      if (NotasFiscais()[i].NumID() == chave) nota = &NotasFiscais()[i];
    if (!nota) GerarException("Não existe NFe com a chave [" + chave + "] carregada");
    // This guard skips the event when the missing-invoice error was handled.
    if (!nota) continue;
    if (Trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
    if (e.chNFe.empty()) e.chNFe = nota->NumID();
    // A cancellation without a protocol first takes the invoice's protocol. If that is blank too,
    // the protocol comes from a fresh query by the event key.
    if (e.tpEvento == TpcnTpEvento::teCancelamento && Trim(e.detEvento.nProt).empty()) {
      e.detEvento.nProt = nota->NFe().procNFe.nProt;
      if (Trim(e.detEvento.nProt).empty()) {
        TNFeConsulta& consulta = WebServices().Consulta();
        consulta.NFeChave(e.chNFe);
        if (!consulta.Executar()) GerarException(consulta.Msg());
        e.detEvento.nProt = consulta.Protocolo();
      }
    }
  }
  // Errors are raised through GerarException, so a handled failure returns false.
  const bool resultado = envio.Executar();
  if (!resultado) GerarException(envio.Msg());
  return resultado;
}

// For each loaded invoice, queries it by key, builds a batch holding only its cancellation, and
// sends it. The invoices are handled in order, and processing stops at the first raised error.
bool TVEVuNFe::Cancelamento(const std::string& AJustificativa, int64_t ALote) {
  if (NotasFiscais().Count() == 0)
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
  TNFeConsulta& consulta = WebServices().Consulta();
  for (int i = 0; i < NotasFiscais().Count(); ++i) {
    consulta.NFeChave(NotasFiscais()[i].NumID());
    if (!consulta.Executar()) GerarException(consulta.Msg());
    // Clearing first means each batch carries exactly one event, which is why Evento[0] is read
    // below.
    EventoNFe().Evento.Clear();
    TInfEvento& e = EventoNFe().Evento.New().InfEvento;
    e.CNPJ = NotasFiscais()[i].NFe().Emit.CNPJCPF;
    // The agency code is the key's first two characters, or 0 when they are not a number. For
    // example, a key starting "35" gives 35.
    e.cOrgao(static_cast<int>(StrToIntDef(Copy(consulta.NFeChave(), 1, 2), 0)));
    e.dhEvento = Now();
    e.tpEvento = TpcnTpEvento::teCancelamento;
    e.chNFe = consulta.NFeChave();
    e.detEvento.nProt = consulta.Protocolo();
    e.detEvento.xJust = AJustificativa;
    try {
      EnviarEvento(ALote);
    } catch (const std::exception& e) {
      // The authority's reason when it gave one; a failure before any reply
      // keeps its own text rather than an empty one.
      const std::string& motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
      GerarException(motivo.empty() ? std::string(e.what()) : motivo);
    }
    // An accepted batch may still hold a refused cancellation.
    const TRetInfEvento& r = EventoNFe().Evento[0].RetInfEvento;
    if (!TNFeEnvEvento::EventoRegistrado(r.cStat))
      GerarException("Cancelamento não registrado: " + std::to_string(r.cStat) + " - " +
                     r.xMotivo);
  }
  // Every error path goes through GerarException, so when control reaches here the result is true.
  return true;
}

bool TVEVuNFe::EnviarCartaCorrecao(int64_t idLote) {
  // Copies the staged correction-letter events into the event batch, replacing anything already
  // there. The type is forced to teCCe. The copied batch then goes through EnviarEvento's filling
  // and checks.
  EventoNFe().Evento.Clear();
  for (const auto& staged : CartaCorrecao().CCe().Evento) {
    const TInfEvento& de = staged.InfEvento;
    TInfEvento& e = EventoNFe().Evento.New().InfEvento;
    e.id = de.id;
    e.cOrgao(de.cOrgao());
    e.tpAmb = de.tpAmb;
    e.CNPJ = de.CNPJ;
    e.chNFe = de.chNFe;
    e.dhEvento = de.dhEvento;
    e.nSeqEvento = de.nSeqEvento;
    e.versaoEvento = de.versaoEvento;
    e.detEvento.versao = de.detEvento.versao;
    e.detEvento.descEvento = de.detEvento.descEvento;
    e.detEvento.xCondUso(de.detEvento.xCondUso());
    e.detEvento.xCorrecao = de.detEvento.xCorrecao;
    e.tpEvento = TpcnTpEvento::teCCe;
  }
  return EnviarEvento(idLote);
}

// With a key given, the loaded invoices are cleared and only that key is queried. Otherwise each
// loaded invoice is queried by its NumID.
bool TVEVuNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
  if (NotasFiscais().Count() == 0 && AChave.empty())
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  TNFeConsulta& consulta = WebServices().Consulta();
  consulta.ExtrairEventos(AExtrairEventos);
  if (!AChave.empty()) {
    NotasFiscais().Clear();
    consulta.NFeChave(AChave);
    consulta.Executar();
  } else {
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
      consulta.NFeChave(NotasFiscais()[i].NumID());
      consulta.Executar();
    }
  }
  // The result is true whenever no error is raised.
  return true;
}

bool TVEVuNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno,
                          int ASerie, int ANumInicial, int ANumFinal) {
  // The model code comes from the configuration, not from the arguments.
  WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(),
                          ASerie, ANumInicial, ANumFinal);
  return true;
}

// Fills the CSC administration service from the arguments and runs it. A failure raises with the
// service's message.
bool TVEVuNFe::AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                              const std::string& ACodigoCSC) {
  TAdministrarCSCNFCe& csc = WebServices().AdministrarCSCNFCe();
  csc.RaizCNPJ(ARaizCNPJ);
  csc.indOP(AIndOP);
  csc.idCsc(AIdCSC);
  csc.codigoCsc(ACodigoCSC);
  const bool resultado = csc.Executar();
  if (!resultado) GerarException(csc.Msg());
  return resultado;
}

// Fills the distribution service from the arguments and runs it. A failure raises with the
// service's message.
bool TVEVuNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF,
                               const std::string& AultNSU, const std::string& ANSU,
                               const std::string& AchNFe) {
  TDistribuicaoDFe& dist = WebServices().DistribuicaoDFe();
  dist.cUFAutor(AcUFAutor);
  dist.CNPJCPF(ACNPJCPF);
  dist.ultNSU(AultNSU);
  dist.NSU(ANSU);
  dist.chNFe(AchNFe);
  const bool resultado = dist.Executar();
  if (!resultado) GerarException(dist.Msg());
  return resultado;
}

bool TVEVuNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF,
                                        const std::string& AultNSU) {
  // The three helpers below pass an empty string for each selector they do not use.
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, "", "");
}

bool TVEVuNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF,
                                     const std::string& ANSU) {
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", ANSU, "");
}

bool TVEVuNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF,
                                          const std::string& AchNFe) {
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", "", AchNFe);
}

TpcnVersaoQrCode TVEVuNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                               TpcnVersaoDF AVersaoXML) {
  // Forwards to the free function of the same name.
  return nfe::AjustarVersaoQRCode(AVersaoQRCode, AVersaoXML);
}

std::string TVEVuNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente,
                                   const std::string& AChaveNFe, const std::string& Destinatario,
                                   TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, const std::string& DigestValue,
                                   double Versao) {
  bool ok = false;
  const TGeralConfNFe& geral = Configuracoes().Geral();
  TDadosQRCodeNFCe d;
  // The configured QR-code version is adjusted to the XML version. That version's number then
  // selects the base URL from the services table.
  d.Versao = AjustarVersaoQRCode(geral.VersaoQRCode(), NumberToVersaoDF(Versao, ok));
  d.URLBase = LerURLDeParams("NFCe", UFCodeToSigla(CUF), TipoAmbiente, "URL-QRCode",
                             VersaoQrCodeToNumber(d.Versao));
  d.CUF = CUF;
  d.TipoAmbiente = TipoAmbiente;
  d.ChaveNFe = AChaveNFe;
  d.Destinatario = Destinatario;
  d.DataHoraEmissao = DataHoraEmissao;
  d.ValorTotalNF = ValorTotalNF;
  d.ValorTotalICMS = ValorTotalICMS;
  d.DigestValue = DigestValue;
  // The CSC id and code always come from the configuration.
  d.IdCSC = geral.IdCSC();
  d.CSC = geral.CSC();
  if (d.CSC.empty()) {
    // The authority rejects such a QR code; say so where support looks.
    bool tratado = false;
    FazerLog("Aviso: nenhum CSC configurado; o QR-Code da NFC-e " + SoDigitos(AChaveNFe) +
                 " usa um código substituto e será rejeitado pela SEFAZ",
             tratado);
  }
  // Whether or not a CSC is set, the URL is still built.
  return MontarURLQRCode(d);
}

std::string TVEVuNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
  bool ok = false;
  const TpcnVersaoQrCode versao =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), NumberToVersaoDF(Versao, ok));
  return LerURLDeParams("NFCe", UFCodeToSigla(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                        VersaoQrCodeToNumber(versao));
}

// Only the listed status codes count as confirmed.
bool TVEVuNFe::CstatConfirmada(int AValue) {
  switch (AValue) {
    case 100:
    case 110:
    case 150:
    case 301:
    case 302:
    case 303:
      return true;
    default:
      return false;
  }
}

// The processed set is the same as the confirmed set.
bool TVEVuNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

// These four status codes mark a cancellation.
bool TVEVuNFe::CstatCancelada(int AValue) {
  return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

// Versions below ve310 return false. Version ve310 returns false for NFC-e with UF code 13 and
// true otherwise. Later versions return true.
bool TVEVuNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
  if (AVersao < TpcnVersaoDF::ve310) return false;
  return !(AVersao == TpcnVersaoDF::ve310 && AModelo == TpcnModeloDF::moNFCe && AUFCodigo == 13);
}

// Builds the key from these parts in order: location, emission type, recipient document (14
// digits), total in cents (14 digits), ICMS flag, ST flag, issue day (2 digits) and a check digit
// over what came before.
std::string TVEVuNFe::GerarChaveContingencia(const TNFe& FNFe) {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
  std::string chave;
  if (exterior) {
    // A foreign recipient uses "99" and a 14-zero document.
    chave = "99";
  } else {
    // Outgoing invoices take the recipient's municipality, and other invoices take the issuer's.
    // Only the first two digits of the code are used.
    const int cMun =
        FNFe.Ide.tpNF == TpcnTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
    chave = Copy(std::to_string(cMun), 1, 2);
  }
  // Only the four listed contingency types add their code; every other type adds "0".
  switch (FNFe.Ide.tpEmis) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA:
    case TpcnTipoEmissao::teSVCAN:
    case TpcnTipoEmissao::teSVCRS:
      chave += TipoEmissaoToCode(FNFe.Ide.tpEmis);
      break;
    default:
      chave += "0";
  }
  chave += exterior ? std::string(14, '0') : CompletarAEsquerda(Trim(FNFe.Dest.CNPJCPF), 14, '0');
  const Currency& vNF = FNFe.Total.ICMSTot.vNF;
  // The total is rounded to cents. For example, 10.00 becomes 1000, written as "00000000001000".
  chave += NumeroComZeros(static_cast<int64_t>(std::llround(vNF.ToDouble() * 100)), 14);
  // Each of these two flags is "1" when its value is non-zero and "2" when it is zero.
  chave += FNFe.Total.ICMSTot.vICMS != Currency(0) ? "1" : "2";
  chave += FNFe.Total.ICMSTot.vST != Currency(0) ? "1" : "2";
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(FNFe.Ide.dEmi, ano, mes, dia);
  chave += InteiroComZeros(dia, 2);
  // DigitoChaveContingencia reads the first 35 digits of this text.
  return chave + std::to_string(DigitoChaveContingencia(chave));
}

// The checks run in order, so a text containing <infNFe is an invoice even if it also holds other
// markers. Text with none of the markers is treated as an invoice. An unlisted event type is
// treated as a correction letter.
TSchemaNFe TVEVuNFe::IdentificaSchema(const std::string& AXML) {
  if (AXML.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
  if (AXML.find("<infEvento") == std::string::npos) return TSchemaNFe::schNfe;
  const std::string tipo = Trim(TextoEntreMarcas(AXML, "<tpEvento>", "</tpEvento>"));
  if (tipo == "110111") return TSchemaNFe::schEnvEventoCancNFe;
  if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240")
    return TSchemaNFe::schEnvConfRecebto;
  if (tipo == "110140") return TSchemaNFe::schEnvEPEC;
  return TSchemaNFe::schEnvCCe;
}

std::string TVEVuNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  // An unknown layout gives an empty name, and then an empty result.
  const std::string nome = NomeServicoParaNomeSchema(LayOutToServiceName(ALayOut));
  if (nome.empty()) return "";
  // LocalizarSchema may lower the version it is given, so it works on a local copy.
  double versao = VersaoServico;
  return LocalizarSchema(nome, versao);
}

std::string TVEVuNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  // A version of 0 gives no file name.
  if (VersaoServico == 0) return "";
  std::string nome = ComBarraFinal(Configuracoes().Arquivos().PathSchemas()) +
                     SchemaNFeToEventSchemaName(ASchemaEventoNFe);
  // Only EPEC appends the model name.
  if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC) nome += GetNomeModeloDFe();
  // For example, version 1 gives a name ending in "_v1.00.xsd" in the configured schema folder.
  return nome + "_v" + RealParaTexto(VersaoServico, '.', "0.00") + ".xsd";
}

}  // namespace nfe
