/*
 * Sends the collection's signed invoices to the authority as one enviNFe batch and reads its
 * reply. Clear resets the reply fields and reply readers. DefinirServicoEAction picks the address,
 * SOAP action and body element from the layout, version and zip flag. DefinirDadosMsg builds the
 * batch text and enforces the size limit. TratarResposta takes the reply document and, as
 * LeituraAssincrona decides, either reads a receipt or hands over to TratarRespostaSincrona, which
 * applies the protocol to the matching invoice; TextoResumo and PrefixoDosArquivos follow the same
 * split.
 */
#include "client/nfe_recepcao.h"

#include <utility>

#include "client/notas_fiscais.h"
#include "client/vevu_nfe.h"
#include "model/conversions.h"
#include "model/fiscal_text.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

namespace {

// Limit in bytes, compared with > so exactly 512000 bytes still passes; for a zipped batch it
// applies to the base64 text.
constexpr size_t TamanhoMaximoDadosMsg = 512000;

// The monitor's log reads these lines back: keep them as they are.
std::string Resumo(const std::vector<std::pair<const char*, std::string>>& linhas) {
  std::string texto;
  // For example, label "Recibo: " with value "123" gives "Recibo: 123 \r\n".
  for (const auto& [rotulo, valor] : linhas) texto += std::string(rotulo) + valor + " \r\n";
  return texto;
}

}  // namespace

TNFeRecepcao::TNFeRecepcao(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais) {
  // Clear fills the environment, the UF and both reply readers from configuration before any other
  // call.
  Clear();
}

void TNFeRecepcao::Clear() {
  TNFeServicoLote::Clear();
  FPStatus = TStatusVEVuNFe::stNFeRecepcao;
  FPLayout = TLayOut::LayNfeRecepcao;
  FPArqEnv = "env-lot";
  FPArqResp = "rec";
  Fversao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FRecibo.clear();
  FProtocolo.clear();
  FTMed = 0;
  FcStat = 0;
  FdhRecbto = 0;
  FTpAmb = FPConfiguracoes->WebServices().Ambiente();
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
  // Both readers are replaced, so references taken earlier from NFeRetornoSincrono() or
  // NFeRetorno() no longer refer to the live objects.
  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  FNFeRetorno = std::make_unique<TretEnvNFe>();
}

// Trimmed only when read; idLote in the message uses FLote as given.
std::string TNFeRecepcao::Lote() const { return Trim(FLote); }
std::string TNFeRecepcao::Recibo() const { return Trim(FRecibo); }

void TNFeRecepcao::DefinirServicoEAction() {
  // Authorisation before 4.00 always overwrites the address and action; from 4.00 a preset address
  // or action is kept.
  if (FPLayout != TLayOut::LayNfeAutorizacao) {
    FPServico = RaizServicoWsdl() + "NfeRecepcao2";
    FPSoapAction = FPServico;
  } else if (FVersaoDF < TpcnVersaoDF::ve400) {
    FPServico = RaizServicoWsdl() + "NfeAutorizacao";
    FPSoapAction = FPServico;
  } else {
    // Addresses from the services table may bring their own.
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeAutorizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeAutorizacaoLote";
  }
  if (FZipado) {
    // For 4.00, ".../nfeAutorizacaoLote" becomes ".../nfeAutorizacaoLoteZIP"; before 4.00,
    // ".../NfeAutorizacao" becomes ".../NfeAutorizacaoLoteZip".
    FPSoapAction += FVersaoDF < TpcnVersaoDF::ve400 ? "LoteZip" : "ZIP";
    FPBodyElement = "nfeDadosMsgZip";
  } else {
    FPBodyElement = "nfeDadosMsg";
  }
}

void TNFeRecepcao::DefinirDadosMsg() {
  std::string indSinc;
  // indSinc is sent only for the authorisation layout, NFC-e or version 3.10 and later; otherwise
  // the batch carries no indSinc.
  if (FPLayout == TLayOut::LayNfeAutorizacao ||
      FPConfiguracoesNFe->Geral().ModeloDF() == TpcnModeloDF::moNFCe ||
      FVersaoDF >= TpcnVersaoDF::ve310)
    indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";

  std::string notas;
  for (int i = 0; i < FNotasFiscais->Count(); ++i)
    notas += "<NFe" + TextoEntreMarcas(FNotasFiscais->Items(i).XMLAssinado(), "<NFe", "</NFe>") +
             "</NFe>";

  FPDadosMsg = "<enviNFe xmlns=\"" + Owner().GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico +
               "\"><idLote>" + FLote + "</idLote>" + indSinc + notas + "</enviNFe>";

  if (FZipado) {
    // The invoices were signed over their UTF-8 text and the declaration
    // says UTF-8: they go in compressed as they are.
    FPDadosMsg =
        CodificarBase64(CompactarGZip("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + FPDadosMsg));
  }

  // The size is reported in whole KiB, rounded down: 512001 bytes shows as 500 Kbytes.
  if (FPDadosMsg.size() > TamanhoMaximoDadosMsg)
    GerarException("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                   std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
  // The receipt is cleared, so only a reply to this send can set it.
  FRecibo.clear();
}

void TNFeRecepcao::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  // Only the first invoice fills these parameters; an empty collection sets none of them here.
  if (FNotasFiscais->Count() > 0) {
    const TNFe& nfe = FNotasFiscais->Items(0).NFe();
    integrador.Parametro("versaoDados",
                         StringReplace(RealParaTexto(nfe.infNFe.Versao(), '.', "0.00"), ",", "."));
    integrador.Parametro("NumeroNFCe", SoDigitos(nfe.infNFe.ID));
    integrador.Parametro("DataHoraNFCeGerado", FormatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
    integrador.Parametro("ValorNFCe", RealParaTexto(nfe.Total.ICMSTot.vNF.ToDouble(), '.', "0.00"));
  }
  integrador.SetNomeMetodo("NfeAutorizacaoLote12", FPConfiguracoes->WebServices().Ambiente() ==
                                                       TpcnTipoAmbiente::taHomologacao);
}

bool TNFeRecepcao::LeituraAssincrona() const {
  // A synchronous request is still read as a receipt for a non-NFC-e model below 3.10.
  return !FSincrono || (FPConfiguracoesNFe->Geral().ModeloDF() != TpcnModeloDF::moNFCe &&
                        FVersaoDF < TpcnVersaoDF::ve310);
}

bool TNFeRecepcao::TratarResposta() {
  FPRetWS = ExtrairRetorno(
      {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
       "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"},
      {"retEnviNFe", "retConsReciNFe", "retConsSitNFe"});
  ExigirRetorno();

  if (!LeituraAssincrona()) return TratarRespostaSincrona();

  TretEnvNFe& retorno = *FNFeRetorno;
  // An unreadable reply goes to RespostaIlegivel before any field is changed.
  if (!retorno.LerXml(NoDoRetorno())) RespostaIlegivel();
  Fversao = retorno.versao();
  FTpAmb = retorno.tpAmb();
  FverAplic = retorno.verAplic();
  FcStat = retorno.cStat();
  FxMotivo = retorno.xMotivo();
  FcUF = retorno.cUF();
  FdhRecbto = retorno.infRec().dhRecbto;
  FTMed = retorno.infRec().tMed;
  FRecibo = retorno.infRec().nRec;
  FPMsg = FxMotivo;
  // Only 103 (receipt issued) counts as success; the fields above are set whatever the status.
  return FcStat == 103;
}

bool TNFeRecepcao::TratarRespostaSincrona() {
  // The reply document (retEnviNFe, or the receipt's or protocol query's
  // reply some servers give) is read as it stands in the parsed reply.
  TRetConsSitNFe& retorno = *FNFeRetornoSincrono;
  if (!retorno.LerXml(NoDoRetorno())) RespostaIlegivel();
  const TProcNFe& protocolo = retorno.protNFe;
  Fversao = retorno.versao;
  FTpAmb = retorno.tpAmb;
  FverAplic = retorno.verAplic;
  FcUF = retorno.cUF;
  // The receipt is taken before the check below, so it survives the exception.
  FRecibo = retorno.nRec;
  // An authorisation is proved by its protocol alone: an answer that claims
  // one without it is no answer of the invoice's, neither authorised nor
  // refused, and its status is not taken.
  if (!retorno.MotivoSemAutorizacao.empty()) throw EVEVuNFeException(retorno.MotivoSemAutorizacao);
  // A protocol status of 0 means no protocol was read, so the answer's own status is used.
  FcStat = protocolo.cStat > 0 ? protocolo.cStat : retorno.cStat;
  FxMotivo = !protocolo.xMotivo.empty() ? protocolo.xMotivo : retorno.xMotivo;
  FPMsg = FxMotivo;
  FPArqResp = Recibo().empty() ? "pro-lot" : "pro-rec";

  // The authority took the batch for later processing: its result is asked
  // for with the receipt, as for a batch sent that way.
  if (retorno.cStat == 103 && !Recibo().empty()) return true;
  if (retorno.cStat != 104 || !TVEVuNFe::CstatProcessado(protocolo.cStat)) return false;

  NotaFiscal* nota = NotaDaChave(protocolo.chNFe);
  if (!nota) {
    // Not one of ours: nothing in this batch was authorised by it.
    FPMsg = "Protocolo da chave " + protocolo.chNFe + " não corresponde a nenhuma NF-e do lote";
    return false;
  }
  // A digest mismatch returns false before anything is written into the invoice.
  if (!ProtocoloDaNota(*nota, protocolo.digVal)) return false;

  TProcNFe dados;
  CopiarProtocolo(protocolo, dados);
  // The reply's outer tpAmb and verAplic replace the values the protocol carried.
  dados.tpAmb = retorno.tpAmb;
  dados.verAplic = retorno.verAplic;
  GerarNFeProcessada(*nota, dados, retorno.XMLprotNFe);
  // Set last, so it is filled only once the processed document has been generated.
  FProtocolo = protocolo.nProt;
  return true;
}

std::string TNFeRecepcao::TextoResumo() {
  if (!LeituraAssincrona()) {
    const TRetConsSitNFe& r = *FNFeRetornoSincrono;
    return Resumo({{"Versão Layout: ", r.versao},
                   {"Ambiente: ", TipoAmbienteToCode(r.tpAmb)},
                   {"Versão Aplicativo: ", r.verAplic},
                   {"Status Código: ", std::to_string(r.protNFe.cStat)},
                   {"Status Descrição: ", r.protNFe.xMotivo},
                   {"UF: ", SiglaUFDoCodigo(r.cUF)},
                   {"dhRecbto: ", FormatarDataHoraBr(r.dhRecbto)},
                   {"chNFe: ", r.chNfe}});
  }
  const TretEnvNFe& r = *FNFeRetorno;
  return Resumo(
      {{"Versão Layout: ", r.versao()},
       {"Ambiente: ", TipoAmbienteToCode(r.tpAmb())},
       {"Versão Aplicativo: ", r.verAplic()},
       {"Status Código: ", std::to_string(r.cStat())},
       {"Status Descrição: ", r.xMotivo()},
       {"UF: ", SiglaUFDoCodigo(r.cUF())},
       {"Recibo: ", r.infRec().nRec},
       {"Recebimento: ",
        r.infRec().dhRecbto == 0 ? std::string() : FormatarDataHoraBr(r.infRec().dhRecbto)},
       {"Tempo Médio: ", std::to_string(r.infRec().tMed)}});
}

std::string TNFeRecepcao::PrefixoDosArquivos() {
  if (LeituraAssincrona()) return Lote();
  return Recibo().empty() ? Lote() : Recibo();
}

}  // namespace nfe
