/*
 * Asks the authority for one invoice's situation by its access key and carries the reply into this
 * object and, when that invoice is loaded, into the invoice and its files. DefinirURL picks the
 * address, environment and version from the key and the configuration; DefinirServicoEAction and
 * DefinirDadosMsg build the call from them. TratarResposta rejects replies for another key or
 * authorisations without proof, then records the status, the authorisation and cancellation
 * protocols, and the events. AtualizarNota rebuilds the invoice's processed document and writes
 * its files, and GravarEventosExtraidos writes each event element of the reply tree as its own
 * file.
 */
#include "client/nfe_consulta.h"

#include <filesystem>

#include "client/nfe_servico_lote.h"
#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "model/conversions.h"
#include "model/fiscal_text.h"
#include "model/layout_codes.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/integrador.h"

namespace nfe {

TNFeConsulta::TNFeConsulta(TVEVuNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(&ANotasFiscais) {
  // Clear reads the configured environment and state, so the configuration must be reachable at
  // construction.
  Clear();
}

void TNFeConsulta::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVEVuNFe::stNFeConsulta;
  FPLayout = TLayOut::LayNfeConsulta;
  FPArqEnv = "ped-sit";
  FPArqResp = "sit";
  FverAplic.clear();
  FXMotivo.clear();
  FProtocolo.clear();
  FProtocoloCancelamento.clear();
  Fversao.clear();
  FRetNFeDFe.clear();
  FcStat = 0;
  FDhRecbto = 0;
  FDhCancelamento = 0;
  FTpAmb = FPConfiguracoes->WebServices().Ambiente();
  FcUF = FPConfiguracoes->WebServices().UFCodigo();
  // Fresh result objects each time, so nothing from an earlier consultation survives.
  FprotNFe = std::make_unique<TProcNFe>();
  FretCancNFe = std::make_unique<TRetCancNFe>();
  FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::NFeChave(const std::string& AValue) {
  // An unchanged value returns before validation. Otherwise only the digits are kept, so a key
  // typed with spaces or dots is accepted if its digits form a valid key.
  if (AValue == FNFeChave) return;
  const std::string digitos = SoDigitos(AValue);
  if (!ChaveDeAcessoValida(digitos))
    throw EVEVuNFeException("Chave \"" + AValue + "\" inválida.");
  FNFeChave = digitos;
}

void TNFeConsulta::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  const TpcnModeloDF modelo = ModeloDaChaveOuPadrao(FNFeChave);
  FcUF = CodigoUFDaChave(FNFeChave);
  double versao = VersaoDFToNumber(FPConfiguracoesNFe->Geral().VersaoDF());
  // The environment of the first loaded invoice wins over the configured one.
  FTpAmb = FNotasFiscais->Count() > 0 ? (*FNotasFiscais)[0].NFe().Ide.tpAmb
                                      : FPConfiguracoes->WebServices().Ambiente();
  std::string uf = UFCodeToSigla(FcUF);
  const TpcnTipoEmissao forma = FPConfiguracoesNFe->Geral().FormaEmissao();
  // Contingency on SVC-AN or SVC-RS looks the service up under that name instead of the state's.
  if (forma == TpcnTipoEmissao::teSVCAN) uf = "SVC-AN";
  if (forma == TpcnTipoEmissao::teSVCRS) uf = "SVC-RS";
  Owner().TabelaServicos().LerServicoDeParams(ModeloDFToName(modelo), uf, FTpAmb,
                                              LayOutToServiceName(FPLayout), versao, FPURL,
                                              FPServico, FPSoapAction);
  // Formatted after the lookup from the value versao then holds; 4 gives "4.00".
  FPVersaoServico = RealParaTexto(versao, '.', "0.00");
}

void TNFeConsulta::DefinirServicoEAction() {
  const TGeralConfNFe& geral = FPConfiguracoesNFe->Geral();
  // Layout 4.00 only fills what the services table left empty. Older layouts always overwrite
  // both, and state code 29 on the NF-e model at 3.10 in normal emission uses the name without the
  // 2.
  if (geral.VersaoDF() >= TpcnVersaoDF::ve400) {
    if (FPServico.empty()) FPServico = RaizServicoWsdl() + "NFeConsultaProtocolo4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeConsultaNF";
  } else if (FPConfiguracoes->WebServices().UFCodigo() == 29 &&
             geral.ModeloDF() == TpcnModeloDF::moNFe && geral.VersaoDF() == TpcnVersaoDF::ve310 &&
             geral.FormaEmissao() == TpcnTipoEmissao::teNormal) {
    FPServico = RaizServicoWsdl() + "NfeConsulta";
    FPSoapAction = FPServico;
  } else {
    FPServico = RaizServicoWsdl() + "NfeConsulta2";
    FPSoapAction = FPServico;
  }
}

std::string TNFeConsulta::TagUFSoap() { return "<cUF>" + std::to_string(FcUF) + "</cUF>"; }

// Uses the environment, key and version left by DefinirURL, so that method must have run first.
void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe consulta;
  consulta.tpAmb = FTpAmb;
  consulta.chNFe = FNFeChave;
  consulta.Versao = FPVersaoServico;
  AplicarOpcoesGerador(consulta.Gerador);
  consulta.GerarXML();
  FPDadosMsg = consulta.Gerador.ArquivoFormatoXML;
}

void TNFeConsulta::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVEVuIntegrador& integrador = *Owner().Integrador();
  integrador.Parametro("versaoDados", FPVersaoServico);
  // The second argument is true only in homologation.
  integrador.SetNomeMetodo("NfeConsulta2Soap12", FPConfiguracoes->WebServices().Ambiente() ==
                                                     TpcnTipoAmbiente::taHomologacao);
}

std::vector<const xmlNode*> TNFeConsulta::EventosDoRetorno() const {
  return TLeitorXml::Filhos(TLeitorXml::Procurar(NoDoRetorno(), "retConsSitNFe"), "procEventoNFe");
}

bool TNFeConsulta::TratarResposta() {
  FPRetWS = ExtrairRetorno({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"},
                           {"retConsSitNFe"});
  ExigirRetorno();

  TRetConsSitNFe retorno;
  if (!retorno.LerXml(NoDoRetorno())) RespostaIlegivel();

  // The situation of another invoice must never be taken for this one's.
  for (const std::string& chave : {retorno.chNfe, retorno.protNFe.chNFe})
    if (!chave.empty() && chave != FNFeChave)
      throw RUROdUZiZarivadev("Resposta da consulta refere-se à chave " + chave +
                              ", diferente da consultada " + FNFeChave);
  // Nor is an authorisation without the protocol that proves it: the answer
  // settles nothing, and its status is not taken.
  if (!retorno.MotivoSemAutorizacao.empty()) throw EVEVuNFeException(retorno.MotivoSemAutorizacao);

  // Reached only after both checks, so a reply for another key or an unproven authorisation
  // changes none of the fields below.
  Fversao = retorno.versao;
  FTpAmb = retorno.tpAmb;
  FverAplic = retorno.verAplic;
  FcStat = retorno.cStat;
  FXMotivo = retorno.xMotivo;
  FcUF = retorno.cUF;
  FPMsg = FXMotivo;

  bool cancelamento = false;
  // A cancellation carried in retCancNFe counts when its status is positive.
  if (retorno.retCancNFe.cStat > 0) {
    *FretCancNFe = retorno.retCancNFe;
    FProtocoloCancelamento = retorno.retCancNFe.nProt;
    FDhCancelamento = retorno.retCancNFe.dhRecbto;
    cancelamento = true;
  }

  TProcNFe& p = *FprotNFe;
  const TProcNFe& rp = retorno.protNFe;
  p.PathNFe = rp.PathNFe;
  p.PathRetConsReciNFe = rp.PathRetConsReciNFe;
  p.PathRetConsSitNFe = rp.PathRetConsSitNFe;
  p.tpAmb = rp.tpAmb;
  p.verAplic = rp.verAplic;
  p.chNFe = rp.chNFe;
  p.dhRecbto = rp.dhRecbto;
  p.nProt = rp.nProt;
  p.digVal = rp.digVal;
  p.cStat = rp.cStat;
  p.xMotivo = rp.xMotivo;
  p.Versao = rp.Versao;
  p.cMsg = rp.cMsg;
  p.xMsg = rp.xMsg;

  // The events move into FprocEventoNFe, and retorno gets an empty collection in their place. Only
  // cancellation and cancellation-by-substitution events set the cancellation data, and a later
  // one overwrites an earlier one.
  if (retorno.procEventoNFe && retorno.procEventoNFe->Count() > 0) {
    FprocEventoNFe = std::move(retorno.procEventoNFe);
    retorno.procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    for (auto& evento : *FprocEventoNFe)
      for (auto& item : evento.RetEventoNFe.retEvento) {
        const TRetInfEvento& r = item.RetInfEvento;
        if (r.tpEvento != TpcnTpEvento::teCancelamento && r.tpEvento != TpcnTpEvento::teCancSubst)
          continue;
        FProtocoloCancelamento = r.nProt;
        FDhCancelamento = r.dhRegEvento;
        FPMsg = r.xMotivo;
        cancelamento = true;
      }
  }

  // Protocolo is what callers store as the invoice's authorisation: a
  // cancellation protocol there would be taken for it (and a later
  // cancellation sent with it would be refused).
  if (!rp.nProt.empty()) {
    FProtocolo = rp.nProt;
    FDhRecbto = rp.dhRecbto;
    if (!cancelamento) FPMsg = rp.xMotivo;
  } else if (cancelamento) {
    FProtocolo = FProtocoloCancelamento;
    FDhRecbto = FDhCancelamento;
  }

  // Any other status returns false with the fields above filled, but no invoice or file is
  // touched.
  const bool resultado = TVEVuNFe::CstatProcessado(FcStat) || TVEVuNFe::CstatCancelada(FcStat);
  if (!resultado) return false;

  if (FNotasFiscais->Count() > 0) {
    AtualizarNota(retorno);
  } else if (FExtrairEventos && FPConfiguracoes->Arquivos().Salvar()) {
    GravarEventosExtraidos(EventosDoRetorno());
  }
  return resultado;
}

void TNFeConsulta::AtualizarNota(const TRetConsSitNFe& retorno) {
  // Only the loaded invoice whose NumID equals the key is updated; when there is none, nothing
  // happens.
  NotaFiscal* nota = nullptr;
  for (int i = 0; i < FNotasFiscais->Count() && !nota; ++i)
    if ((*FNotasFiscais)[i].NumID() == FNFeChave) nota = &(*FNotasFiscais)[i];
  if (!nota) return;

  const TGeralConfNFe& geral = FPConfiguracoesNFe->Geral();
  const bool cancelada = TVEVuNFe::CstatCancelada(FcStat);
  const TProcNFe& rp = retorno.protNFe;
  // Update when the reply carries protNFe text, except for cancelled invoices with
  // AtualizarXMLCancelado off; a processed protNFe status turns the update back on. So a cancelled
  // reply with that option off but an authorised protNFe still rebuilds the authorised document in
  // the middle branch.
  bool atualizar = !retorno.XMLprotNFe.empty();
  if (cancelada && !geral.AtualizarXMLCancelado()) atualizar = false;
  if (!atualizar && TVEVuNFe::CstatProcessado(rp.cStat)) atualizar = true;

  TNFe& nfe = nota->NFe();
  // The authority's answer for another version of this invoice: nothing of
  // the invoice, its processed document or its file may change.
  if (const std::string divergencia = DivergenciaDoDigest(*nota, rp.digVal); !divergencia.empty()) {
    // With ValidarDigest on, the mismatch raises; otherwise it only becomes the message.
    if (geral.ValidarDigest()) throw EVEVuNFeException(divergencia);
    FPMsg = divergencia;
    return;
  }

  // Uses this consultation's own values, so nProt may be the cancellation protocol when the reply
  // has no authorisation, and the invoice regenerates its XML from them.
  if (atualizar && cancelada && geral.AtualizarXMLCancelado()) {
    nfe.procNFe.tpAmb = FTpAmb;
    nfe.procNFe.verAplic = FverAplic;
    nfe.procNFe.chNFe = retorno.chNfe;
    nfe.procNFe.dhRecbto = FDhRecbto;
    nfe.procNFe.nProt = FProtocolo;
    nfe.procNFe.digVal = rp.digVal;
    nfe.procNFe.cStat = FcStat;
    nfe.procNFe.xMotivo = FXMotivo;
    nfe.procNFe.Versao = rp.Versao;
    nota->GerarXML();
  } else if (atualizar) {
    // The processed document first: a protocol that cannot make one changes
    // nothing of the invoice, its text or its file.
    TProcNFe proc;
    proc.XML_NFe = XmlSemDeclaracao(nota->XMLOriginal());
    proc.XML_prot = retorno.XMLprotNFe;
    // Falls back to the service version when protNFe gives none.
    proc.Versao = rp.Versao.empty() ? FPVersaoServico : rp.Versao;
    AplicarOpcoesGerador(proc.Gerador);
    if (!proc.GerarXML())
      throw EVEVuNFeException("Falha ao gerar o XML processado da NF-e " + nota->NumID() + ":\r\n" +
                              JoinLines(proc.Gerador.ListaDeAlertas));
    nfe.procNFe.tpAmb = rp.tpAmb;
    nfe.procNFe.verAplic = rp.verAplic;
    nfe.procNFe.chNFe = rp.chNFe;
    nfe.procNFe.dhRecbto = rp.dhRecbto;
    nfe.procNFe.nProt = rp.nProt;
    nfe.procNFe.digVal = rp.digVal;
    nfe.procNFe.cStat = rp.cStat;
    nfe.procNFe.xMotivo = rp.xMotivo;
    nfe.procNFe.Versao = rp.Versao;
    nfe.procNFe.cMsg = rp.cMsg;
    nfe.procNFe.xMsg = rp.xMsg;
    // The stored text changes only after GerarXML has succeeded above.
    nota->XMLOriginal(proc.Gerador.ArquivoFormatoXML);
  } else {
    // Without an update, only the status code is recorded.
    nfe.procNFe.cStat = FcStat;
  }

  // Rebuilt on every consultation and left empty when the reply has no events. The nfeProc content
  // comes from the text just stored, so it reflects the update above.
  FRetNFeDFe.clear();
  const std::vector<const xmlNode*> eventos = EventosDoRetorno();
  std::string textoDosEventos;
  for (const xmlNode* evento : eventos) textoDosEventos += TLeitorXml::Escrever(evento);
  if (!eventos.empty())
    FRetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" + Fversao +
                 "\">" + ConteudoDaTag(nota->XMLOriginal(), "nfeProc") +
                 "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" + textoDosEventos +
                 "</procEventoNFe></NFeDFe>";

  TArquivosConfNFe& arquivos = FPConfiguracoesNFe->Arquivos();
  // Nothing is written unless saving is on and the invoice was updated.
  if (!arquivos.Salvar() || !atualizar) return;
  const std::string pasta = ComBarraFinal(
      arquivos.GetPathNFe(arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi : Now(), nfe.Emit.CNPJCPF,
                          nfe.Emit.IE, nfe.Ide.modelo));
  if (!FRetNFeDFe.empty()) Owner().Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta, true);
  std::string gravado;
  // A file already on disk is overwritten in place. GravarXML then runs only when the computed
  // name differs, so the same file is not written twice.
  if (!nota->NomeArq().empty() && std::filesystem::exists(nota->NomeArq())) {
    Owner().Gravar(nota->NomeArq(), nota->XMLOriginal(), "", true);
    gravado = nota->NomeArq();
  }
  if (nota->CalcularNomeArquivoCompleto() != gravado) nota->GravarXML();
  if (FExtrairEventos) GravarEventosExtraidos(eventos);
}

void TNFeConsulta::GravarEventosExtraidos(const std::vector<const xmlNode*>& eventos) {
  using X = TLeitorXml;
  // Each event is written to the folder for its type and issuer CNPJ.
  for (const xmlNode* evento : eventos) {
    // The event document as the authority wrote it (its own layout version
    // and signatures), standing on its own.
    const std::string documento = X::Escrever(evento, "");
    const xmlNode* inf = X::Filho(X::Filho(evento, "evento"), "infEvento");
    // The event's identifier names the file; it comes from the reply, so
    // anything but its digits would let the reply choose where the file goes.
    const std::string id = X::Atributo(inf, "Id");
    // substr(2, 52) skips a two-character prefix; a shorter Id or any non-digit falls back to the
    // current time to the second.
    std::string nome = id.size() > 2 ? id.substr(2, 52) : std::string();
    if (nome.size() != 52 || !EhSoDigitos(nome)) nome = FormatDateTime("yyyymmddhhnnss", Now());
    bool ok = false;
    const TpcnTpEvento tipo = CodeToTpEventoNFe(X::Texto(inf, "tpEvento"), ok);
    const std::string pasta = ComBarraFinal(
        FPConfiguracoesNFe->Arquivos().GetPathEvento(tipo, X::Texto(inf, "CNPJ"), "", 0));
    Owner().Gravar(nome + "-procEventoNFe.xml", documento, pasta, true);
  }
}

std::string TNFeConsulta::TextoResumo() {
  const std::pair<const char*, std::string> linhas[] = {
      {"Versão Layout: ", Fversao},
      {"Identificador: ", FNFeChave},
      {"Ambiente: ", TipoAmbienteToCode(FTpAmb)},
      {"Versão Aplicativo: ", FverAplic},
      {"Status Código: ", std::to_string(FcStat)},
      {"Status Descrição: ", FXMotivo},
      {"UF: ", SiglaUFDoCodigo(FcUF)},
      {"Chave Acesso: ", FNFeChave},
      {"Recebimento: ", FormatarDataHoraBr(FDhRecbto)},
      {"Protocolo: ", FProtocolo},
      {"Digest Value: ", FprotNFe->digVal},
  };
  std::string texto;
  // Each line is the label, the value, a space and CRLF.
  for (const auto& [rotulo, valor] : linhas) texto += rotulo + valor + " \r\n";
  return texto;
}

std::string TNFeConsulta::PrefixoDosArquivos() { return Trim(FNFeChave); }

}  // namespace nfe
