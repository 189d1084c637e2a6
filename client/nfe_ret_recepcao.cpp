/*
 * Queries the tax authority for the outcome of a batch sent under a receipt number and applies the
 * answer to the batch's invoices. TNFeServicoRecibo builds the query from the receipt and
 * environment, picks the service and SOAP action by layout and version, and copies the returned
 * status into its fields. TNFeRetRecepcao waits, queries, and queries again while the answer says
 * the batch is still in processing (105); a final 104 hands each protocol to its invoice.
 * TNFeRecibo keeps the base execution and takes 104 as success. Clear resets the previous answer,
 * so it runs before each reuse.
 */
#include "client/nfe_ret_recepcao.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "client/notas_fiscais.h"
#include "client/vevu_nfe.h"
#include "model/fiscal_text.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

namespace {

// Floor for the pause between repeated queries, in milliseconds: a configured interval of 200
// still waits 1000.
constexpr uint32_t PausaMinimaEntreConsultas = 1000;

}  // namespace

// --- TNFeServicoRecibo -----------------------------------------------------------

TNFeServicoRecibo::TNFeServicoRecibo(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais) {}

// The receipt is stored as set and trimmed only when read.
std::string TNFeServicoRecibo::Recibo() const { return Trim(FRecibo); }

// Resets every answer field before a query; FNFeRetorno is replaced by an empty answer, so the
// previous protocols are dropped.
void TNFeServicoRecibo::LimparRetorno() {
  FPArqEnv = "ped-rec";
  FPArqResp = "pro-rec";
  FverAplic.clear();
  FxMotivo.clear();
  Fversao.clear();
  FxMsg.clear();
  FcStat = 0;
  FcMsg = 0;
  // Environment and UF come from the configuration until LerResposta overwrites them with the
  // authority's values.
  FTpAmb = FPConfiguracoes->WebServices().Ambiente();
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

// Pre-authorisation layouts use NfeRetRecepcao2 and authorisation below 4.00 uses
// NfeRetAutorizacao. From 4.00 a service or action already set is kept and only empty ones are
// filled, the action being the service plus "/nfeRetAutorizacaoLote".
void TNFeServicoRecibo::DefinirServicoEAction() {
  if (FPLayout != TLayOut::LayNfeRetAutorizacao) {
    FPServico = RaizServicoWsdl() + "NfeRetRecepcao2";
    FPSoapAction = FPServico;
  } else if (FVersaoDF < TpcnVersaoDF::ve400) {
    FPServico = RaizServicoWsdl() + "NfeRetAutorizacao";
    FPSoapAction = FPServico;
  } else {
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeRetAutorizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRetAutorizacaoLote";
  }
}

// The message carries only the environment and the receipt, under the owner's namespace.
void TNFeServicoRecibo::DefinirDadosMsg() {
  TConsReciDFe consReci(FPVersaoServico, "xmlns=\"" + Owner().GetNameSpaceURI() + "\"", "NFe");
  consReci.tpAmb(FTpAmb);
  consReci.nRec(FRecibo);
  AplicarOpcoesGerador(consReci.Gerador());
  // Alerts do not stop the call: the authority answers what it cannot take.
  consReci.GerarXML();
  FPDadosMsg = consReci.Gerador().ArquivoFormatoXML;
}

void TNFeServicoRecibo::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  integrador.Parametro("versaoDados", VersaoDFToCode(FPConfiguracoesNFe->Geral().VersaoDF()));
  // The second argument is true only in the homologation environment.
  integrador.SetNomeMetodo("NfeRetAutorizacaoLote12", FPConfiguracoes->WebServices().Ambiente() ==
                                                          TpcnTipoAmbiente::taHomologacao);
}

void TNFeServicoRecibo::LerResposta() {
  // Each service version wraps the answer in a different result element; any of these is accepted,
  // with retConsReciNFe read inside it.
  FPRetWS = ExtrairRetorno({"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult",
                            "nfeResultMsg", "nfeRetRecepcao2Result"},
                           {"retConsReciNFe"});
  ExigirRetorno();
  TRetConsReciDFe& retorno = *FNFeRetorno;
  // The fields below are copied only from an answer that parsed; an unparsable one goes to
  // RespostaIlegivel.
  if (!retorno.LerXML(NoDoRetorno())) RespostaIlegivel();
  Fversao = retorno.versao();
  FTpAmb = retorno.tpAmb();
  FverAplic = retorno.verAplic();
  FcStat = retorno.cStat();
  FcUF = retorno.cUF();
  FxMotivo = retorno.xMotivo();
  FcMsg = retorno.cMsg();
  FxMsg = retorno.xMsg();
  FPMsg = FxMotivo;
}

std::string TNFeServicoRecibo::TextoResumo() {
  // The monitor's log reads these lines back: keep them as they are.
  const TRetConsReciDFe& r = *FNFeRetorno;
  // Label and value pairs in a fixed order, each written as one line ending in " \r\n".
  const std::pair<const char*, std::string> linhas[] = {
      {"Versão Layout: ", r.versao()},
      {"Ambiente: ", TipoAmbienteToCode(r.tpAmb())},
      {"Versão Aplicativo: ", r.verAplic()},
      {"Recibo: ", r.nRec()},
      {"Status Código: ", std::to_string(r.cStat())},
      {"Status Descrição: ", r.xMotivo()},
      {"UF: ", SiglaUFDoCodigo(r.cUF())},
  };
  std::string texto;
  for (const auto& [rotulo, valor] : linhas) texto += rotulo + valor + " \r\n";
  return texto;
}

// --- TNFeRetRecepcao -------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoRecibo(AOwner, ANotasFiscais),
      Pausar([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
  // Sets the status and layout of this service and empties the previous answer.
  Clear();
}

void TNFeRetRecepcao::Clear() {
  TNFeServicoRecibo::Clear();
  FPStatus = TStatusVEVuNFe::stNFeRetRecepcao;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  // Each query starts from the invoices as they were before the batch's
  // answer: a protocol written by an earlier answer goes.
  if (FNFeRetorno) {
    // An invoice matches a protocol when its NumID equals the protocol key with only its digits
    // kept.
    for (const TProtDFeCollectionItem& prot : FNFeRetorno->ProtDFe()) {
      const std::string chave = SoDigitos(prot.chDFe);
      for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        NotaFiscal& nota = FNotasFiscais->Items(i);
        if (nota.NumID() != chave) continue;
        TProcNFe& proc = nota.NFe().procNFe;
        proc.verAplic.clear();
        proc.chNFe.clear();
        proc.nProt.clear();
        proc.digVal.clear();
        proc.xMotivo.clear();
        proc.xMsg.clear();
        proc.dhRecbto = 0;
        proc.cStat = 0;
        proc.cMsg = 0;
      }
    }
  }
  // Must come after the loop above, since it replaces the answer whose protocols the loop reads.
  LimparRetorno();
}

bool TNFeRetRecepcao::Executar() {
  bool resultado = false;
  OwnerNFe().SetStatus(TStatusVEVuNFe::stNFeRetRecepcao);
  try {
    const TWebServicesConf& ws = FPConfiguracoes->WebServices();
    // Pausar may be empty, and then no wait happens at all; the first wait uses
    // AguardarConsultaRet.
    if (Pausar) Pausar(ws.AguardarConsultaRet());
    const uint32_t pausa = std::max(ws.IntervaloTentativas(), PausaMinimaEntreConsultas);
    bool processando = TNFeServicoRecibo::Executar();
    // At most Tentativas + 1 queries: with Tentativas at 3, a batch still answering 105 is queried
    // four times, with a pause before each repeat.
    for (int repeticoes = 0; processando && repeticoes < ws.Tentativas(); ++repeticoes) {
      if (Pausar) Pausar(pausa);
      processando = TNFeServicoRecibo::Executar();
    }
    // Protocols are applied only when the batch answer is 104; any other final status returns
    // false.
    if (FNFeRetorno->cStat() == 104) resultado = TratarProtocolos();
  } catch (...) {
    OwnerNFe().SetStatus(TStatusVEVuNFe::stIdle);
    throw;
  }
  OwnerNFe().SetStatus(TStatusVEVuNFe::stIdle);
  return resultado;
}

bool TNFeRetRecepcao::TratarResposta() {
  LerResposta();
  // True means the batch is still in processing, which makes Executar query again.
  return FcStat == 105;
}

void TNFeRetRecepcao::EncerrarServico() {
  // The status stays on the polling across its queries.
  RestaurarTransporte();
}

bool TNFeRetRecepcao::TratarProtocolos() {
  const TProtDFeCollection& protocolos = FNFeRetorno->ProtDFe();
  // The first protocol's reason is the message unless unconfirmed invoices replace it below.
  if (protocolos.Count() > 0) FPMsg = FxMotivo = protocolos[0].xMotivo;

  // A digest that is not ours, or a processed document that cannot be
  // built, leaves that invoice unconfirmed; the others of the batch still
  // get their protocols before it is raised or reported.
  std::vector<std::string> digestDivergente;
  std::vector<std::string> semDocumento;
  // An authorisation without the protocol that proves it leaves the invoice
  // as it was: neither authorised nor refused.
  std::vector<std::string> semAutorizacao;
  for (const TProtDFeCollectionItem& prot : protocolos) {
    NotaFiscal* nota = NotaDaChave(prot.chDFe);
    // Protocols whose key matches no invoice of the collection are skipped.
    if (!nota) continue;
    if (!prot.MotivoSemAutorizacao.empty()) {
      // Two protocols of one key give one reason.
      if (std::find(semAutorizacao.begin(), semAutorizacao.end(), prot.MotivoSemAutorizacao) ==
          semAutorizacao.end())
        semAutorizacao.push_back(prot.MotivoSemAutorizacao);
      continue;
    }
    if (std::string divergencia = DivergenciaDoDigest(*nota, prot.digVal); !divergencia.empty()) {
      digestDivergente.push_back(std::move(divergencia));
      continue;
    }
    TProcNFe dados;
    dados.tpAmb = prot.tpAmb;
    dados.verAplic = prot.verAplic;
    dados.chNFe = prot.chDFe;
    dados.dhRecbto = prot.dhRecbto;
    dados.nProt = prot.nProt;
    dados.digVal = prot.digVal;
    dados.cStat = prot.cStat;
    dados.xMotivo = prot.xMotivo;
    dados.cMsg = prot.cMSg;
    dados.xMsg = prot.xMsg;
    // A status that is not a processed one only copies the protocol onto the invoice, with no
    // processed document built.
    if (!TVEVuNFe::CstatProcessado(prot.cStat)) {
      CopiarProtocolo(dados, nota->NFe().procNFe);
      continue;
    }
    // Only EVEVuNFeException is collected; any other exception leaves the loop and the remaining
    // protocols unapplied.
    try {
      GerarNFeProcessada(*nota, dados, prot.XMLprotDFe);
    } catch (const EVEVuNFeException& e) {
      semDocumento.push_back(e.what());
    }
  }

  bool algumaConfirmada = false;
  std::string naoConfirmadas;
  // Every invoice of the collection is checked, including those no protocol reached.
  for (int i = 0; i < FNotasFiscais->Count(); ++i) {
    NotaFiscal& nota = FNotasFiscais->Items(i);
    if (nota.Confirmada()) {
      algumaConfirmada = true;
      continue;
    }
    // One line per unconfirmed invoice, for example number 123 with status 110 gives "123->110-"
    // followed by its message.
    naoConfirmadas += std::to_string(nota.NFe().Ide.nNF) + "->" + std::to_string(nota.cStat()) +
                      "-" + nota.Msg() + "\r\n";
  }
  if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
  if (!semAutorizacao.empty()) FPMsg += JoinLines(semAutorizacao) + "\r\n";

  if (protocolos.Count() > 0) {
    FChaveNFe = protocolos[0].chDFe;
    FProtocolo = protocolos[0].nProt;
    FcStat = protocolos[0].cStat;
  }
  if (!digestDivergente.empty()) {
    // With ValidarDigest the mismatches are raised, and then ahead of any documents that could not
    // be built; otherwise they are only added to the message.
    if (FPConfiguracoesNFe->Geral().ValidarDigest())
      throw EVEVuNFeException(JoinLines(digestDivergente));
    FPMsg += JoinLines(digestDivergente) + "\r\n";
  }
  if (!semDocumento.empty()) throw EVEVuNFeException(JoinLines(semDocumento));
  // True when at least one invoice of the collection is confirmed.
  return algumaConfirmada;
}

std::string TNFeRetRecepcao::TextoResumo() {
  const TRetConsReciDFe& r = *FNFeRetorno;
  return TNFeServicoRecibo::TextoResumo() + "cMsg: " + std::to_string(r.cMsg()) + " \r\n" +
         "xMsg: " + r.xMsg() + " \r\n";
}

// Files of this service are named after the trimmed receipt.
std::string TNFeRetRecepcao::PrefixoDosArquivos() { return Recibo(); }

// --- TNFeRecibo -------------------------------------------------------------------

TNFeRecibo::TNFeRecibo(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoRecibo(AOwner, ANotasFiscais) {
  Clear();
}

// Unlike the polling service, this Clear leaves the invoices' protocol data untouched.
void TNFeRecibo::Clear() {
  TNFeServicoRecibo::Clear();
  FPStatus = TStatusVEVuNFe::stNFeRecibo;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  LimparRetorno();
}

bool TNFeRecibo::TratarResposta() {
  LerResposta();
  // Only 104, the batch processed, counts as success.
  return FcStat == 104;
}

}  // namespace nfe
