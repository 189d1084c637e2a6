#include "monitor/operacoes_nfce.h"

#include "client/nfe_env_evento.h"
#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "model/proc_nfe.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

const char kJustificativaSubstituicao[] =
    "Nota cancelada por substituicao, pois na hora do envio nao foi possivel consultar a mesma.";
const char kMotivoCancelamento[] =
    "Cliente cancelou a venda, não desejando mais levar o(s) produto(s).";
const char kJustificativaTeste[] =
    "Cliente cancelou a venda, não desejando mais levar o(s) produto(s). (TESTE)";
const char kFimDoBloco[] =
    "#######################################################################";

// The invoice's key: its Id without the "NFe" prefix.
std::string ChaveDaNota(NotaFiscal& nota) {
  const std::string& id = nota.NFe().infNFe.ID;
  return id.size() > 3 ? id.substr(3, 44) : id;
}

// The in-memory log with the authority's reason as its last line.
std::vector<std::string> ComMotivo(std::vector<std::string> log, const std::string& motivo) {
  log.push_back(motivo);
  return log;
}

}  // namespace

TOperacoesNFCe::TOperacoesNFCe(TEnvioNFCe& envio, TDMPrincipal& dm, TVEVuNFe& componente)
    : envio_(envio), dm_(dm), componente_(componente) {}

bool TOperacoesNFCe::DigestConfere(const std::string& digVal, const std::string& xml) const {
  // An authorisation without a digest cannot be tied to this document.
  const std::string digest = ConteudoDaTag(xml, "DigestValue");
  return !digVal.empty() && !digest.empty() && DigestDoProtocoloConfere(digVal, digest);
}

void TOperacoesNFCe::EsquecerEnvioAnterior() {
  // The log handler reads the batch service's answer; the last send's must
  // not be written into the history of the procedures that follow it.
  componente_.WebServices().LimparEnvio();
}

void TOperacoesNFCe::IniciarRelato(const std::string& descricao, int id,
                                   const std::string& motivo) {
  TEnvioNFCe& e = envio_;
  EsquecerEnvioAnterior();
  if (!(e.TesteProducaoEmAndamento && e.TesteProducaoEmAndamento()) && e.LimparLogTela)
    e.LimparLogTela();
  e.historico_.Limpar();
  e.fStatusEnvio = 0;
  e.fMsgStatusEnvio = descricao + " (NFCe_ID=" + std::to_string(id) + ")";
  e.Historico(descricao, 0, strtotstr("Motivo: " + motivo), {" "});
  e.fMsgERRO.clear();
  e.Reportar();
}

TRetInfEvento TOperacoesNFCe::RetornoDoEvento() {
  TRetEventoNFe& ret = componente_.WebServices().EnvEvento().EventoRetorno();
  return ret.retEvento.Count() > 0 ? ret.retEvento[0].RetInfEvento : TRetInfEvento{};
}

// ---------------------------------------------------------------------------
// Cancellation

void TOperacoesNFCe::LogDoEvento(const std::string& banner, bool comRetorno) {
  TNFeEnvEvento& ev = componente_.WebServices().EnvEvento();
  const TRetInfEvento r = RetornoDoEvento();
  envio_.LogMemo(banner);
  envio_.LogMemo("------------EnvEvento.RetWS------------");
  envio_.LogMemo(ev.RetWS());
  envio_.LogMemo("------------EnvEvento.RetornoWS------------");
  envio_.LogMemo(ev.RetornoWS());
  envio_.LogMemo("------------EnvEvento.cStat------------");
  envio_.LogMemo(std::to_string(ev.cStat()));
  envio_.LogMemo("------------RetInfEvento.nProt------------");
  envio_.LogMemo(r.nProt);
  if (comRetorno) {
    envio_.LogMemo("------------RetInfEvento.cStat------------");
    envio_.LogMemo(std::to_string(r.cStat));
    envio_.LogMemo("------------RetInfEvento.xMotivo------------");
    envio_.LogMemo(r.xMotivo);
    envio_.LogMemo("###################################################################");
  } else {
    envio_.LogMemo(kFimDoBloco);
  }
}

void TOperacoesNFCe::LogRetornoCancelamentoOK() {
  LogDoEvento("######################  RETORNO CANCELAMENTO OK  ###################", true);
}

void TOperacoesNFCe::LogRetornoCancelamentoFalha() {
  LogDoEvento("<<<<<<  RETORNO CANCELAMENTO FALHA  >>>>>>>>", true);
}

void TOperacoesNFCe::executeCancelamento(int NOVO_ID, int LOTE, const std::string& Motivo) {
  Cancelar(NOVO_ID, LOTE, Motivo, false);
}

int TOperacoesNFCe::ExecuteCancelamentoTESTE(int NOVO_ID, int LOTE, int NUMERO_NF,
                                             TpcnTipoEmissao /*TipoEmissao*/) {
  return Cancelar(NOVO_ID, LOTE, kJustificativaTeste, true, NUMERO_NF);
}

int TOperacoesNFCe::Cancelar(int NOVO_ID, int LOTE, const std::string& Motivo, bool teste,
                             int numero) {
  TEnvioNFCe& e = envio_;
  // The production test's run carries "(TESTE)" in its texts.
  auto t = [teste](const std::string& normal, const std::string& doTeste) {
    return teste ? doTeste : normal;
  };
  // 1: a fresh report, on a row this monitor holds.
  e.PROX_ID_NFCE = NOVO_ID;
  if ((teste || e.fTipoNFCe >= 0) && NOVO_ID > 0 && !e.AssumirNota()) return 5;
  IniciarRelato("Processo de Envio de Cancelamento Iniciado. (Status Envio=0)", NOVO_ID, Motivo);
  if (teste) e.Log("Enviando NFCe CANCELADA (TESTE): " + std::to_string(numero));

  // 2: the stored document.
  TNotasFiscais& notas = componente_.NotasFiscais();
  notas.Clear();
  std::string xml;
  std::string protocolo;  // the sale's authorisation, when the row has it
  int tipoEmissao = 1;
  if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(NOVO_ID) == 0) {
    tipoEmissao = dm_.qryNFCe.FieldByName("TIPO_EMISSAO").AsInteger();
    protocolo = Trim(dm_.qryNFCe.FieldByName("NUMERO_PROTOCOLO").AsString());
    xml = dm_.RetornaXMLParaCancelamento(NOVO_ID, tipoEmissao);
  }

  // 3: preconditions.
  auto recusar = [&](const std::string& erro, const std::string& historico, int status,
                     const std::string& codigo, const std::string& texto) {
    e.EnviandoNFCe = false;
    e.fStatusEnvio = 6;
    e.fMsgERRO = erro;
    e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
    e.Reportar();
    e.Historico(historico, status, e.LogEmMemoria(), {});
    if (!codigo.empty()) {
      const std::string log = JoinLines(e.LogEmMemoria());
      dm_.GravaRetornoSEFAZ_ERRO(codigo, texto, NOVO_ID, 3, 4, log, "");
    }
    // The production test goes on by itself: only its failed exchange
    // switches sending on again.
    if (!teste && e.iniciaProcessoEnvio) e.iniciaProcessoEnvio();
    return 1;
  };
  if (!teste && e.fTipoNFCe < 0)
    return recusar("Tipo da NFCe Inválido.(Tipo = " + std::to_string(e.fTipoNFCe) + ")",
                   "Tipo da NFCe Inválido.", 2, "", "");
  if (!teste && e.PROX_ID_NFCE <= 0)
    return recusar("Código da NFCe Inválido.(ID = " + std::to_string(NOVO_ID) + ")",
                   "Código da NFCe Inválido.", 2, "", "");
  if (!teste && Trim(Motivo).empty()) {
    if (e.ShowPopUp) e.ShowPopUp("", "", 1, 1);
    const std::string m =
        "O Cancelamento da NFCe deverá ter um MOTIVO.(Campo Motivo vazio ou inválido)";
    return recusar(m, m, 2, "595",
                   "Rejeição: Obrigatória a informação da justificativa do evento.");
  }
  if (xml.empty()) {
    const std::string m =
        t("Leitura XML do Banco de dados Inválido.(ID = ",
          "Leitura XML do Banco de dados Inválido (TESTE).(ID = ") +
        std::to_string(NOVO_ID) + ")\r\n" +
        t("Envio de Cancelamento Cancelado.", "Envio de Cancelamento Cancelado (TESTE).");
    return recusar(m, m, 3, "243", "Rejeição: XML mal formado/Inexistente no Banco de Dados.");
  }

  // A sale whose send got no answer before the point of sale asked for its
  // cancellation is settled by its key first: an authorised sale keeps its
  // authorisation and is then cancelled; one the authority never received
  // has its number voided instead.
  if (!teste && protocolo.empty()) {
    switch (AcertarPelaChave(NOVO_ID, 3, 1)) {
      case TAcertoPelaChave::SemResposta:
        e.Historico(
            "Situação da NFCe na SEFAZ não confirmada: o cancelamento será tentado novamente.", 2,
            e.LogEmMemoria(), {});
        dm_.LiberarNFCe(NOVO_ID, true);
        e.EnviandoNFCe = false;
        return 5;
      case TAcertoPelaChave::Registrado:
      case TAcertoPelaChave::NaoConsta:
        e.EnviandoNFCe = false;
        return 2;
      case TAcertoPelaChave::SemChave:
        break;  // nothing to ask about: the event goes as it stands
      case TAcertoPelaChave::Autorizada:
        // Found by the query or got by transmitting the offline invoice.
        protocolo = Trim(dm_.retornaNrProtocolo(NOVO_ID));
        // The authorised document, as the query or the transmission completed it.
        if (notas.Count() > 0 && notas[0].NFe().procNFe.nProt == protocolo)
          xml = notas[0].XMLOriginal();
        break;
    }
  }

  // 4-7: the event.
  const TDateTime momento = dm_.AgoraDoBanco();
  TNFeEnvEvento& ev = componente_.WebServices().EnvEvento();
  ev.Clear();  // no earlier event's answer or exchange may stand for this one
  int resultado = 0;
  try {
    notas.Clear();
    notas.Add().LerXML(xml);
    TEventoNFe& lote = componente_.EventoNFe();
    lote.Evento.Clear();
    lote.idLote = LOTE;
    TInfEvento& inf = lote.Evento.New().InfEvento;
    inf.dhEvento = momento;
    inf.tpEvento = TpcnTpEvento::teCancelamento;
    inf.detEvento.xJust = Motivo;
    inf.detEvento.nProt = protocolo;
    // Before the event leaves, the row says an answer is awaited.
    if (!dm_.GravaAguardandoRetorno(NOVO_ID, "", "")) {
      e.EnviandoNFCe = false;
      return 5;
    }
    componente_.EnviarEvento(LOTE);
    e.RegistrarConexao(ev);

    // 8: the event's own answer.
    const TRetInfEvento r = RetornoDoEvento();
    resultado = r.cStat > 200 ? 2 : 0;
    if (TNFeEnvEvento::EventoRegistrado(r.cStat)) {
      // 136 and 155 are registered cancellations too: sending the event
      // again would only be refused as a duplicate.
      LogRetornoCancelamentoOK();
      dm_.GravaCancelamentoOK(NOVO_ID, 1, 3, 11, 5, r.cStat, momento, r.nProt, Motivo,
                              ev.RetornoWS(), ev.RetWS());
      e.Historico(
          t("Cancelamento de NFCe com Sucesso.", "Cancelamento de NFCe com Sucesso.(TESTE)"), 1,
          ComMotivo(e.LogEmMemoria(), r.xMotivo), strtotstr(ev.RetWS()));
    }
    if (r.cStat <= 200)
      LogDoEvento("######################  Processamentos do Evento  ###################", false);
    if (r.cStat <= 200 && !TNFeEnvEvento::EventoRegistrado(r.cStat)) {
      // Not registered and not refused: the request stays and is sent again
      // after the wait.
      dm_.LiberarNFCe(NOVO_ID, true);
    }
    if (r.cStat > 200) {
      LogRetornoCancelamentoFalha();
      dm_.GravaCancelamentoERRO(NOVO_ID, tipoEmissao, 4, 3, 0, r.cStat, momento, r.nProt, Motivo,
                                ev.RetornoWS(), r.xMotivo);
      e.Historico(t("Falha no Cancelamento da NFCe.", "Falha no Cancelamento da NFCe. - (TESTE) "),
                  2, strtotstr(r.xMotivo), strtotstr(ev.RetWS()));
    }
  } catch (const EVEVuException& erro) {
    // 9: the event could not be built or sent, or its answer was lost.
    resultado = 5;
    e.LogMemo(t("######################  RETORNO CANCELAMENTO ERRO  ###################",
                "######################  RETORNO CANCELAMENTO ERRO (TESTE) ###################"));
    e.LogMemo("------------EnvEvento.RetWS------------");
    e.LogMemo(ev.RetWS());
    e.LogMemo("------------EnvEvento.RetornoWS------------");
    e.LogMemo(ev.RetornoWS());
    e.LogMemo("------------EnvEvento.cStat------------");
    e.LogMemo(std::to_string(ev.cStat()));
    e.LogMemo("------------Exceção Retornada------------");
    e.LogMemo(erro.what());
    e.LogMemo(kFimDoBloco);
    e.EnviandoNFCe = false;
    e.fStatusEnvio = 6;
    e.fMsgERRO = t("Falha ao carregar XML e criar Evento de Cancelamento da NFCe.",
                   "Falha ao carregar XML e criar Evento de Cancelamento da NFCe. - (TESTE) ");
    e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
    e.Reportar();
    e.Historico(e.fMsgERRO, 2,
                strtotstr(t("ERRO OCORRIDO -> ", "ERRO OCORRIDO  - (TESTE) -> ") + erro.what()),
                e.LogEmMemoria());
    const std::string texto =
        t("ERRO na Assinatura com o Certificado da NFCe pelo VEVu -> ",
          "ERRO na Assinatura com o Certificado da NFCe pelo VEVu - (TESTE)  -> ") +
        erro.what();
    e.RegistrarConexao(ev, erro.what());
    if (SemRespostaDaAutoridade(ev)) {
      // The event may have been registered: the follow-up asks by the key
      // once the wait has passed; the request is never dropped as failed.
      dm_.GravaRetornoSEFAZ_ERRO("-3", texto, NOVO_ID, 3, 2, "", "");
    } else if (!teste && ev.SemConexao()) {
      // It never reached the authority: the request stays in the queue.
      dm_.LiberarNFCe(NOVO_ID, false);
    } else {
      dm_.GravaRetornoSEFAZ_ERRO("-3", texto, NOVO_ID, 3, 4, "", "");
    }
    if (e.iniciaProcessoEnvio) e.iniciaProcessoEnvio();
  }
  return resultado;
}

bool TOperacoesNFCe::SemRespostaDaAutoridade(const TDFeWebService& servico, int cStat) {
  // The request left and no answer of the authority's own came back.
  return servico.Transmitido() && cStat == 0;
}

bool TOperacoesNFCe::SemRespostaDaAutoridade(TNFeEnvEvento& ev) {
  return SemRespostaDaAutoridade(ev, ev.cStat() != 0 ? ev.cStat() : RetornoDoEvento().cStat);
}

// ---------------------------------------------------------------------------
// Invoices sent without reply

void TOperacoesNFCe::ConsultarEnviadaSemRetorno(int ID) {
  TEnvioNFCe& e = envio_;
  EsquecerEnvioAnterior();
  const int id = ID;
  e.PROX_ID_NFCE = id;
  // The row is this monitor's to query: one sent without reply, or one a
  // stopped monitor left in its hands.
  if (!dm_.ReservarNFCeConsulta(id, 13, 4, 4) &&
      !(dm_.AssumirReservaAbandonada(id) && RetomarReservaAbandonada(id)))
    return;
  // The authority's last code before this query: 241 when the number's
  // voiding was refused since the key was last answered.
  const int ultimoStatus = dm_.RetornaUltimoStatusSEFAZ(id);
  // 3
  const std::string xml = dm_.RetornaXMLParaCancelamento(id, 1);

  TNotasFiscais& notas = componente_.NotasFiscais();
  TNFeConsulta& consulta = componente_.WebServices().Consulta();
  // An earlier query's answer must never stand for this invoice's.
  consulta.Clear();
  std::string xmlOriginal;
  std::string chave;
  // Issued offline (TIPO_EMISSAO 9): the consumer holds this very document.
  bool offLine = false;
  // 4: the query.
  try {
    if (e.ProcessarMensagens) e.ProcessarMensagens();
    dm_.GravaHorarioRetornoConsulta(id);
    notas.Clear();
    NotaFiscal& nota = notas.Add();
    nota.LerXML(xml);
    offLine = nota.NFe().Ide.tpEmis == TpcnTipoEmissao::teOffLine;
    xmlOriginal = nota.XMLOriginal();
    chave = ChaveDaNota(nota);
    consulta.NFeChave(chave);
    consulta.Executar();
    e.RegistrarConexao(consulta);
    if (e.ProcessarMensagens) e.ProcessarMensagens();
  } catch (const std::exception& erro) {
    // 5: a lost exchange, or an answer that settles nothing (an
    // authorisation without its protocol, say), leaves the row for another
    // look in ten minutes.
    const std::string texto = erro.what();
    e.RegistrarConexao(consulta, texto);
    e.Log("<<< ERRO NO ENVIO DA NFCe (NFCe No. " + std::to_string(e.NumeroNF()) + ") >>> ");
    e.Log("Erro de Validação: " + (notas.Count() > 0 ? notas[0].ErroValidacao() : ""));
    e.Log("ERRO: " + texto + "\r\n" + e.MsgErroPreenchimentoVEVu);
    if (EhFalhaDeTransporte(texto) || consulta.Transmitido()) {
      dm_.GravaRetornoSEFAZ_ERRO(std::to_string(consulta.cStat()), texto, id, 13, 4,
                                 consulta.RetornoWS(), xmlOriginal);
      dm_.GravaNrRecibo(componente_.WebServices().Retorno().Recibo());
      TRetEventoNFe& ret = componente_.WebServices().EnvEvento().EventoRetorno();
      std::string evento = JoinLines(e.LogEmMemoria());
      if (ret.retEvento.Count() > 0) evento += "\r\n" + ret.retEvento[0].RetInfEvento.xMotivo;
      e.Historico("Falha ao consultar nota no SEFAZ", 2, strtotstr(evento),
                  strtotstr(componente_.WebServices().EnvEvento().RetWS()));
    }
  }

  // 6: by the answer.
  const int cStat = consulta.cStat();
  if (cStat == 100 || cStat == 150) {
    GuardarAutorizacaoConsultada(id, 14, 3, xmlOriginal);
  } else if (cStat == 217 && offLine) {
    // The consumer holds the document: its number is not free to void. It
    // goes back to the offline transmission, which asks about its key and
    // sends it again.
    dm_.GravaRetornoSEFAZ_ERRO("217", consulta.Msg(), id, 6, 0, consulta.RetornoWS(), xmlOriginal);
    e.Historico(
        "NFCe emitida em contingência off-line não consta na base de dados da SEFAZ: será "
        "transmitida novamente.",
        cStat, e.LogEmMemoria(), strtotstr(consulta.RetWS()));
  } else if (cStat == 217 && NumeroJaUtilizado(ultimoStatus)) {
    EncerrarNumeroDeOutraChave(id, xmlOriginal);
  } else if (cStat == 217) {
    dm_.GravaRetornoSEFAZ_ERRO("217", consulta.Msg(), id, 4, 0, consulta.RetornoWS(), xmlOriginal);
  } else if (TVEVuNFe::CstatConfirmada(cStat)) {
    GuardarDenegacaoConsultada(id, xmlOriginal);
  } else if (cStat != 0) {
    dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), consulta.Msg(), id, 14, 4,
                               consulta.RetornoWS(), xmlOriginal);
  }
  // 7: a query without an answer leaves the authority's last code as it was:
  // a voiding refused 241 is remembered by it until the key is answered.
  if (cStat != 0) dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
}

void TOperacoesNFCe::GuardarDenegacaoConsultada(int ID, const std::string& xml) {
  // Denied after all: final, and it uses up the number. Kept with the
  // authority's protocol and key, as a denial read from the send is.
  TNFeConsulta& consulta = componente_.WebServices().Consulta();
  const int cStat = consulta.cStat();
  dm_.GravaRetornoSEFAZ_OK("", consulta.Protocolo(), consulta.NFeChave(), "", ID, 1, 4,
                           consulta.RetornoWS(), xml, false);
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), consulta.Msg(), ID, 1, 4, consulta.RetornoWS(),
                             xml);
  envio_.Historico("NFCe denegada pela SEFAZ, segundo a consulta pela chave.", cStat,
                   envio_.LogEmMemoria(), strtotstr(consulta.RetWS()));
}

void TOperacoesNFCe::EncerrarNumeroDeOutraChave(int ID, const std::string& xml) {
  TNFeConsulta& consulta = componente_.WebServices().Consulta();
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(consulta.cStat()), consulta.Msg(), ID, 4, 4,
                             consulta.RetornoWS(), xml);
  envio_.Historico(
      "Número utilizado por outra chave na SEFAZ: a NFCe não consta na base de dados da SEFAZ e "
      "o número não pode ser inutilizado; é necessária uma verificação manual.",
      consulta.cStat(), envio_.LogEmMemoria(), strtotstr(consulta.RetWS()));
}

bool TOperacoesNFCe::RetomarReservaAbandonada(int ID) {
  TEnvioNFCe& e = envio_;
  const TReservaNFCe r = *dm_.Reserva();
  if (r.STATUS_ENVIO == 2 && (r.STATUS_NFCE == 0 || r.STATUS_NFCE == 6)) {
    // The batch may have left: the invoice is asked about by its key now.
    e.Historico("Envio interrompido sem resposta da SEFAZ: a NFCe será consultada pela chave.", 2,
                {}, {});
    dm_.GravaRetornoSEFAZ_ERRO("0", "Envio interrompido sem resposta da SEFAZ.", ID, 13, 4, "", "");
    return dm_.ReservarNFCeConsulta(ID, 13, 4, 4);
  }
  if (r.STATUS_ENVIO == 2 && (r.STATUS_NFCE == 3 || r.STATUS_NFCE == 14)) {
    ConsultarEventoInterrompido(ID, r.STATUS_NFCE);
    return false;
  }
  // Nothing left while the claim was at 1; a voiding request is sent again
  // (the authority answers an already voided number as such).
  e.Historico(r.STATUS_ENVIO == 1 ? HistoricoReservaSemEnvio
                                  : "Processamento interrompido sem resposta da SEFAZ: o pedido "
                                    "será enviado novamente.",
              2, {}, {});
  dm_.LiberarNFCe(ID, false);
  return false;
}

void TOperacoesNFCe::ConsultarEventoInterrompido(int ID, int STATUS_NFCE) {
  // Unanswered, the row stays with this claim and is looked at again after
  // the wait.
  if (AcertarPelaChave(ID, STATUS_NFCE, 2) != TAcertoPelaChave::Autorizada) return;
  // Authorised and not cancelled: the event never registered; the request
  // stands and is sent again.
  envio_.Historico("Cancelamento não registrado na SEFAZ: o pedido será enviado novamente.",
                   componente_.WebServices().Consulta().cStat(), envio_.LogEmMemoria(),
                   strtotstr(componente_.WebServices().Consulta().RetWS()));
  dm_.LiberarNFCe(ID, false);
}

std::string TOperacoesNFCe::AutorizacaoDeOutroDocumento(const std::string& protocolo) {
  return "Autorização da SEFAZ (protocolo " + protocolo +
         ") refere-se a outro documento: o DigestValue não confere com o XML armazenado.";
}

bool TOperacoesNFCe::GuardarAutorizacaoConsultada(int ID, int STATUS_NFCE, int STATUS_ENVIO,
                                                  const std::string& xml) {
  TNFeConsulta& consulta = componente_.WebServices().Consulta();
  if (!DigestConfere(consulta.protNFe().digVal, xml)) {
    // The authority authorised another version of this invoice (re-signed
    // after a lost reply): that protocol is not this document's.
    dm_.GravaRetornoSEFAZ_ERRO(std::to_string(consulta.cStat()),
                               AutorizacaoDeOutroDocumento(consulta.Protocolo()), ID, STATUS_NFCE,
                               4, consulta.RetornoWS(), "");
    envio_.Historico("NFCe autorizada pela SEFAZ com DigestValue diferente do XML armazenado.", 2,
                     envio_.LogEmMemoria(), strtotstr(consulta.RetornoWS()));
    return false;
  }
  // The query put the authorisation into the loaded invoice: the row keeps
  // the authorised document, as a send that got its answer does.
  TNotasFiscais& notas = componente_.NotasFiscais();
  const bool carregada = notas.Count() > 0 && notas[0].NFe().procNFe.nProt == consulta.Protocolo();
  dm_.GravaRetornoSEFAZ_OK("", consulta.Protocolo(), consulta.NFeChave(),
                           notas.Count() > 0 ? notas[0].NFe().infNFeSupl.qrCode : "", ID,
                           STATUS_NFCE, STATUS_ENVIO, consulta.RetornoWS(),
                           carregada ? notas[0].XMLOriginal() : xml, true);
  return true;
}

TOperacoesNFCe::TAcertoPelaChave TOperacoesNFCe::AcertarPelaChave(int ID, int STATUS_NFCE,
                                                                  int STATUS_ENVIO) {
  TEnvioNFCe& e = envio_;
  const bool substituicao = STATUS_NFCE == 14;
  std::string chave, protocolo, xml, lote;
  int tipoEmissao = 1;
  int ultimoStatus = 0;
  if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(ID) == 0) {
    TFbQuery& q = dm_.qryNFCe;
    chave = Trim(q.FieldByName("CHAVE_NFCE").AsString());
    protocolo = Trim(q.FieldByName("NUMERO_PROTOCOLO").AsString());
    tipoEmissao = q.FieldByName("TIPO_EMISSAO").AsInteger();
    lote = q.FieldByName("LOTE_NF").AsString();
    ultimoStatus = q.FieldByName("ULTIMO_STATUS_SEFAZ").AsInteger();
    xml = dm_.RetornaXMLParaCancelamento(ID, tipoEmissao);
  }
  TNotasFiscais& notas = componente_.NotasFiscais();
  notas.Clear();
  TNFeConsulta& consulta = componente_.WebServices().Consulta();
  consulta.Clear();
  // With the document loaded the query ties the authorisation to it; an
  // unreadable one leaves the key alone to ask about.
  if (!xml.empty()) {
    try {
      NotaFiscal& nota = notas.Add();
      nota.LerXML(xml);
      if (chave.empty()) chave = ChaveDaNota(nota);
    } catch (const std::exception&) {
      notas.Clear();
    }
  }
  if (chave.empty()) return TAcertoPelaChave::SemChave;
  try {
    consulta.NFeChave(chave);
    consulta.Executar();
  } catch (const std::exception& erro) {
    e.Log("<<< ERRO NA CONSULTA DO CANCELAMENTO DA NFCe (ID = " + std::to_string(ID) + ") >>> ");
    e.Log(std::string("ERRO: ") + erro.what());
  }
  const int cStat = consulta.cStat();
  if (cStat == 0) return TAcertoPelaChave::SemResposta;
  TAcertoPelaChave acerto = TAcertoPelaChave::Registrado;
  if (TVEVuNFe::CstatCancelada(cStat)) {
    dm_.GravaCancelamentoOK(ID, 1, 3, substituicao ? 15 : 11, 5, cStat, consulta.DhCancelamento(),
                            consulta.ProtocoloCancelamento(),
                            substituicao ? kJustificativaSubstituicao : kMotivoCancelamento,
                            consulta.RetornoWS(), consulta.RetWS());
    e.Historico("Cancelamento da NFCe confirmado pela consulta à SEFAZ.", cStat, e.LogEmMemoria(),
                strtotstr(consulta.RetWS()));
  } else if (cStat == 100 || cStat == 150) {
    if (!protocolo.empty()) {
      acerto = TAcertoPelaChave::Autorizada;
    } else if (GuardarAutorizacaoConsultada(ID, STATUS_NFCE, STATUS_ENVIO, xml)) {
      acerto = TAcertoPelaChave::Autorizada;
      e.Historico("Autorização da NFCe confirmada pela consulta à SEFAZ.", cStat, e.LogEmMemoria(),
                  strtotstr(consulta.RetWS()));
    }
  } else if (TVEVuNFe::CstatConfirmada(cStat)) {
    GuardarDenegacaoConsultada(ID, xml);
  } else if (cStat == 217 && !substituicao && tipoEmissao != 9 && NumeroJaUtilizado(ultimoStatus)) {
    EncerrarNumeroDeOutraChave(ID, "");
  } else if (cStat == 217 && !substituicao && tipoEmissao != 9) {
    // The authority never received the sale: its number is voided, as the
    // follow-up does, and the point of sale issues the sale anew.
    if (STATUS_NFCE == 4)
      acerto = TAcertoPelaChave::NaoConsta;  // the voiding asked for goes now
    else
      dm_.GravaRetornoSEFAZ_ERRO("217", consulta.Msg(), ID, 4, 0, consulta.RetornoWS(), "");
    e.Historico("NFCe não consta na base de dados da SEFAZ: o número será inutilizado.", 217,
                e.LogEmMemoria(), strtotstr(consulta.RetWS()));
  } else if (cStat == 217 && !substituicao && notas.Count() > 0) {
    return TransmitirOffLineAntesDoEvento(ID, STATUS_NFCE, STATUS_ENVIO, lote);
  } else {
    dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), consulta.Msg(), ID, STATUS_NFCE, 4,
                               consulta.RetornoWS(), "");
  }
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
  return acerto;
}

TOperacoesNFCe::TAcertoPelaChave TOperacoesNFCe::TransmitirOffLineAntesDoEvento(
    int ID, int STATUS_NFCE, int STATUS_ENVIO, const std::string& lote) {
  TEnvioNFCe& e = envio_;
  TNotasFiscais& notas = componente_.NotasFiscais();
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  e.Log(
      "NFCe emitida em contingência off-line ainda não transmitida: transmitindo antes do "
      "cancelamento.");
  componente_.WebServices().LimparEnvio();
  // Should the answer be lost, the row says a request may have left; the
  // next attempt asks about the key before anything else.
  if (!dm_.GravaAguardandoRetorno(ID, "", "")) return TAcertoPelaChave::SemResposta;
  std::string erro;
  try {
    envio.Lote(lote);
    envio.Sincrono(false);
    if (!componente_.Enviar(lote, true, true, false)) erro = envio.Msg();
  } catch (const std::exception& falha) {
    erro = falha.what();
  }
  e.RegistrarConexao(envio, erro);
  const int daNota = notas.Count() > 0 ? notas[0].NFe().procNFe.cStat : 0;
  const int cStat = daNota != 0 ? daNota : envio.cStat();
  if ((cStat == 100 || cStat == 150) && notas.Count() > 0) {
    NotaFiscal& nota = notas[0];
    dm_.GravaRetornoSEFAZ_OK(envio.Recibo(), nota.NFe().procNFe.nProt, ChaveDaNota(nota),
                             nota.NFe().infNFeSupl.qrCode, ID, STATUS_NFCE, STATUS_ENVIO,
                             envio.RetornoWS(), nota.XMLOriginal(), true);
    e.Historico(
        "NFCe emitida em contingência off-line AUTORIZADA pelo SEFAZ antes do "
        "cancelamento.",
        cStat, e.LogEmMemoria(), strtotstr(envio.RetWS()));
    dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
    return TAcertoPelaChave::Autorizada;
  }
  if (!erro.empty()) e.Log(">> ERRO OCORRIDO -> " + erro);
  if (!e.RespostaFinalDaAutoridade()) return TAcertoPelaChave::SemResposta;
  // Refused: the authority's reason stays on the row for the shop.
  const std::string motivo = e.MotivoDaNota();
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), motivo, ID, STATUS_NFCE, 4, envio.RetornoWS(),
                             "");
  e.Historico(">>> Ocorreu um ERRO no envio da NFC-e em Contingência OFFLINE <<<", cStat,
              {"Motivo: -> " + motivo}, e.LogEmMemoria());
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
  return TAcertoPelaChave::Registrado;
}

void TOperacoesNFCe::CancelarPorSubstituicao(int ID) {
  TEnvioNFCe& e = envio_;
  EsquecerEnvioAnterior();
  const int id = ID;
  // 2-3: only once the substitute is authorised.
  e.PROX_ID_NFCE = id;
  if (!dm_.ReservarNFCeConsulta(id, 14, 3, 1)) return;
  dm_.GravaHorarioRetornoConsulta(id);
  std::string chaveSubstituta;
  const int idSubstituta = dm_.retornaIDNotaSubstituta(id);
  if (idSubstituta > 0) chaveSubstituta = dm_.retornaChaveNFceSubstituta(idSubstituta);
  if (chaveSubstituta.empty()) {
    dm_.LiberarNFCe(id, false);
    return;
  }

  // 4: the invoice to cancel.
  const std::string protocolo = dm_.retornaNrProtocolo(id);
  const std::string xml = dm_.RetornaXMLParaCancelamento(id, 1);
  dm_.GravaHorarioRetornoConsulta(id);
  if (Trim(protocolo).empty() || Trim(xml).empty()) {
    // An event without the protocol or the document would only be refused
    // and the invoice closed as not cancelled; it is looked at again later.
    e.Log(
        "Cancelamento por substituição adiado: protocolo ou XML da NFCe não encontrado no "
        "Banco de Dados. (ID = " +
        std::to_string(id) + ")");
    dm_.LiberarNFCe(id, false);
    return;
  }
  TNotasFiscais& notas = componente_.NotasFiscais();
  notas.Clear();
  notas.Add().LerXML(xml);

  // 5-6: the event.
  TEventoNFe& lote = componente_.EventoNFe();
  lote.Evento.Clear();
  const int numeroLote = dm_.RetornaLoteAtual(id);
  lote.idLote = numeroLote;
  const TDateTime agora = dm_.AgoraDoBanco();
  TInfEvento& inf = lote.Evento.New().InfEvento;
  inf.dhEvento = agora;
  inf.tpEvento = TpcnTpEvento::teCancSubst;
  inf.detEvento.xJust = kJustificativaSubstituicao;
  inf.detEvento.nProt = protocolo;
  const std::string digitos = SoDigitos(chaveSubstituta);
  inf.detEvento.cOrgaoAutor = static_cast<int>(StrToIntDef(digitos.substr(0, 2), 0));
  inf.detEvento.verAplic = "1.0";
  inf.detEvento.chNFeRef = chaveSubstituta;
  TNFeEnvEvento& ev = componente_.WebServices().EnvEvento();
  ev.Clear();
  if (!dm_.GravaAguardandoRetorno(id, "", "")) return;
  try {
    componente_.EnviarEvento(numeroLote);
    e.RegistrarConexao(ev);
  } catch (const EVEVuException& erro) {
    e.RegistrarConexao(ev, erro.what());
    if (SemRespostaDaAutoridade(ev)) {
      // The event may have been registered: the follow-up asks by the key.
      dm_.GravaRetornoSEFAZ_ERRO("0", erro.what(), id, 14, 2, "", "");
      return;
    }
    if (ev.SemConexao()) {
      // It never reached the authority: looked at again after the wait.
      dm_.LiberarNFCe(id, false);
      return;
    }
    // Refused as a batch: looked at again after the wait.
    dm_.LiberarNFCe(id, false);
    throw;
  }

  // 7-8
  const TRetInfEvento r = RetornoDoEvento();
  if (TNFeEnvEvento::EventoRegistrado(r.cStat)) {
    LogRetornoCancelamentoOK();
    dm_.GravaCancelamentoOK(id, 1, 3, 15, 5, r.cStat, agora, r.nProt, kJustificativaSubstituicao,
                            ev.RetornoWS(), ev.RetWS());
    e.Historico("Cancelamento por substituição de NFCe com Sucesso.", 1,
                ComMotivo(e.LogEmMemoria(), r.xMotivo), strtotstr(ev.RetWS()));
  } else {
    LogRetornoCancelamentoFalha();
    dm_.GravaCancelamentoERRO(id, 1, 4, 15, 0, r.cStat, agora, r.nProt, kJustificativaSubstituicao,
                              ev.RetornoWS(), r.xMotivo);
    e.Historico("Falha no Cancelamento da NFCe.", 2, strtotstr(r.xMotivo), strtotstr(ev.RetWS()));
  }
}

}  // namespace nfe
