#include "monitor/envio_nfce.h"

#include <algorithm>

#include "client/dfe_web_service.h"
#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "model/document_codes.h"
#include "monitor/teste_configuracao.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

const char kFalhaStatus[] = "FALHA: Consulta Status serviço WebService: Inativo ou Inoperante.";
// Goes into the document as the reason of its contingency.
const char kMotivoRecusaPorAtraso[] =
    "SEFAZ recusou a emissão normal da venda por atraso (704): emitida em contingência off-line";

// The NFC-e's key: the document's Id without its "NFe" prefix.
std::string ChaveDaNota(NotaFiscal& nota) {
  const std::string& id = nota.NFe().infNFe.ID;
  return id.size() > 3 ? id.substr(3) : id;
}

// A refusal for the document's times: the contingency's entry (dhCont) after
// the authority received it (558), or too long before (569). The times come
// from the clocks of this computer and of the database's server.
std::string ComAvisoDoRelogio(int cStat, const std::string& motivo) {
  if (cStat != 558 && cStat != 569) return motivo;
  return motivo + (EndsText(".", motivo) ? " " : ". ") +
         "Verifique a data e a hora deste computador e do servidor do banco de dados.";
}

}  // namespace

std::string RetornaTextoStatusEnvio(int statusEnvio, const std::string& msgErro) {
  switch (statusEnvio) {
    case 0:
      return "Envio Parado";
    case 1:
      return "Buscando Informacoes no BD";
    case 2:
      return "Preenchendo VEVu";
    case 3:
      return "Iniciando Envio";
    case 4:
      return "Enviando";
    case 5:
      return "Enviado com Sucesso";
    case 6:
      return "ERRO: " + msgErro;
    case 7:
      return "Vazio";
    case 8:
      return "Gerando NFCe";
    case 9:
      return "Assinando XML";
    case 10:
      return "Validando XML";
    default:
      return "";
  }
}

std::string RetornaTextoTipoNFCe(int tipoNFCe) {
  switch (tipoNFCe) {
    case 0:
      return "Nova NFCe";
    case 1:
      return "NFCe em Contingência";
    case 2:
      return "NFCe Cancelada";
    case 3:
      return "NFCe Inutilizada";
    case 4:
      return "NFCe em Contingencia OFFLINE";
    default:
      return "";
  }
}

bool EhFalhaDeTransporte(const std::string& mensagem) {
  const std::string m = UpperCase(mensagem);
  // An empty or unreadable answer came after the request had arrived: the
  // authority may have authorised it all the same.
  for (const char* t : {"12007 - ", "12002 - ", "12029 - ", "ERRO HTTP:", "ERRO NAO CATALOGADO",
                        "ERRO AO OBTER RESPOSTA DO WEBSERVICE"})
    if (m.find(t) != std::string::npos) return true;
  return false;
}

bool EhFalhaDeGravacao(const std::string& mensagem) {
  for (const char* t : {"Erro ao gravar o arquivo", "Não foi possível criar a pasta"})
    if (mensagem.find(t) != std::string::npos) return true;
  return false;
}

namespace {

// What became of the connection to the authority's address, in the shop's
// words, for the transport's code of a call that could not connect.
std::string CausaSemConexao(int codigo, const std::string& destino) {
  switch (codigo) {
    case 12002:
      return destino + " não respondeu a tempo";
    case 12007:
      return "o nome de " + destino + " não foi encontrado";
    case 12029:
      return destino + " não aceitou a conexão";
    case 12030:
      return destino + ": conexão segura encerrada";
    case 12031:
      return destino + ": conexão interrompida";
    case 12037:
      return destino + ": certificado fora da validade";
    case 12038:
      return destino + ": certificado de outro nome";
    case 12044:
      return destino + ": exige o certificado digital do cliente";
    case 12045:
      return destino + ": certificado de emissor desconhecido";
    case 12157:
      return destino + ": falha na conexão segura";
    case 12175:
      return destino + ": certificado não confiável";
    default:
      return destino + " não foi alcançada";
  }
}

}  // namespace

std::string FalhaDeConexaoComAutoridade(const std::string& erro) {
  std::string destino;
  int codigo = 0;
  for (std::string l : SplitLines(erro)) {
    l = Trim(l);
    if (destino.empty() && l.starts_with("URL: ")) {
      std::string url = l.substr(5);
      std::string porta = StartsText("http://", url) ? "80" : "443";
      if (const size_t esquema = url.find("://"); esquema != std::string::npos)
        url = url.substr(esquema + 3);
      std::string hostPorta = url.substr(0, url.find_first_of("/?"));
      if (const size_t p = hostPorta.rfind(':');
          p != std::string::npos && hostPorta.find(']', p) == std::string::npos) {
        porta = hostPorta.substr(p + 1);
        hostPorta.resize(p);
      }
      if (!hostPorta.empty()) destino = hostPorta + ":" + porta;
    }
    // The transport's line: five digits of its code, then " - " and its text.
    const size_t traco = l.find(" - ");
    if (codigo == 0 && traco != std::string::npos && traco >= 5 &&
        std::all_of(l.begin() + traco - 5, l.begin() + traco,
                    [](char c) { return c >= '0' && c <= '9'; }))
      codigo = static_cast<int>(StrToIntDef(l.substr(traco - 5, 5), 0));
  }
  if (Trim(erro).empty()) return "";
  // The transport's own text (some of it the TLS library's, in English) is
  // for the log; the screens say what it means, the code last.
  std::string texto = CausaSemConexao(codigo, destino.empty() ? "a SEFAZ" : destino);
  if (codigo != 0) texto += " (" + std::to_string(codigo) + ")";
  return texto;
}

TEnvioNFCe::TEnvioNFCe(TDMPrincipal& dm, TVEVuNFe& componente, TRegistroLog& historico)
    : dm_(dm), componente_(componente), historico_(historico) {}

void TEnvioNFCe::Log(const std::string& txt) {
  if (ShowLogTela)
    ShowLogTela(txt);
  else
    historico_.Adicionar(LinhaDeLog(txt));
}

void TEnvioNFCe::LogMemo(const std::string& txt) {
  if (SalvarLogMemo)
    SalvarLogMemo(txt);
  else
    historico_.Adicionar(LinhaDeLog(txt));
}

void TEnvioNFCe::Reportar() {
  if (!OnStatusEnvio) return;
  OnStatusEnvio({fTipoNFCe, fStatusEnvio, PROX_ID_NFCE, LOTE_NFCE, fMsgStatusEnvio,
                 RetornaTextoTipoNFCe(fTipoNFCe), fMsgERRO});
}

std::vector<std::string> TEnvioNFCe::LogEmMemoria() const {
  return {historico_.Linhas().begin(), historico_.Linhas().end()};
}

bool TEnvioNFCe::NotaCarregada() const {
  TFbQuery& q = dm_.qryNFCe;
  return q.Active() && !q.Eof() && q.FieldByName("ID").AsInt64() == PROX_ID_NFCE;
}

int TEnvioNFCe::NumeroNF() const {
  TFbQuery& q = dm_.qryNFCe;
  return q.Active() && !q.Eof() ? q.FieldByName("NUMERO_NF").AsInteger() : 0;
}

void TEnvioNFCe::Historico(const std::string& descricao, int status,
                           const std::vector<std::string>& evento,
                           const std::vector<std::string>& xml) {
  dm_.GravaHistorico(PROX_ID_NFCE, descricao, status, evento, xml);
}

std::vector<std::string> TEnvioNFCe::ResumoDoEnvio(bool comNota) {
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  std::vector<std::string> r = {"Envio NFCe",
                                "tpAmb: " + TipoAmbienteToCode(envio.TpAmb()),
                                "verAplic: " + envio.verAplic(),
                                "cStat: " + std::to_string(envio.cStat()),
                                "cUF: " + std::to_string(envio.cUF()),
                                "xMotivo: " + envio.xMotivo()};
  if (comNota) {
    const TProcNFe& proc = componente_.NotasFiscais()[0].NFe().procNFe;
    r.push_back("cMsg: " + std::to_string(proc.cMsg));
    r.push_back("xMsg: " + proc.xMsg);
  }
  r.push_back("Recibo: " + envio.Recibo());
  r.push_back("Protocolo: " + envio.Protocolo());
  return r;
}

bool TEnvioNFCe::CheckStatusServicoSEFAZ(std::string& Msg) {
  Msg.clear();
  if (Fechando()) return false;
  if (!FChecarServicoWebService) {
    Log("Verificação Status do WebService ignorado.");
    return true;
  }
  auto popUp = [this](int tipo) {
    if (ShowPopUp) ShowPopUp("", "", 1, tipo);
  };
  auto caixa = [this](const std::string& titulo, const std::string& texto) {
    if (FMostrarPOPUP && MostrarCaixa) MostrarCaixa(titulo, texto, false);
  };
  TNFeStatusServico& status = componente_.WebServices().StatusServico();
  try {
    Log(">> Verificando Status de Serviço do WEBSERVICE ...");
    const bool ativo = status.Executar();
    RegistrarConexao(status);
    if (ativo) {
      popUp(0);
      Msg = " < Conexão com webservice da Sefaz OK! >";
      Log(Msg);
      caixa("conexão com webservice da Sefaz OK!", status.xMotivo());
      return true;
    }
    popUp(1);
    Msg = kFalhaStatus;
    Log(" < Falha na conexão com web service da Sefaz! >");
    Log("FALHA: WebService Consulta Status serviço da Sefaz: Inativo ou Inoperante.");
    caixa("Falha na conexão com web service!", status.xMotivo());
    return false;
  } catch (const std::exception& e) {
    popUp(1);
    const std::string texto = e.what();
    RegistrarConexao(status, texto);
    Log("-------------------------------------------------");
    Log("ERRO OCORRIDO: " + texto);
    Log("-------------------------------------------------");
    const size_t p = texto.find("novamente.");
    std::string motivo = Trim(p != std::string::npos ? texto.substr(p + 10)
                                                     : (texto.size() > 9 ? texto.substr(9) : ""));
    if (motivo.find("elemento de nível superior") != std::string::npos)
      motivo = "Sem acesso a internet";
    if (motivo.find("Classe não registrada") != std::string::npos)
      motivo = "Dll´s Capicom não registradas";
    if (motivo.find("Não foi possível encontrar o módulo especificado") != std::string::npos)
      motivo = "Dll´s Capicom não instaladas";
    if (motivo.find("URL") != std::string::npos)
      motivo =
          "Possíveis causas: \n\r1)Web Service fora do ar.\n\r2)Computador pode estar sem acesso "
          "internet.\n\r3)Necessita instalar a cadeia de certificados\n\r4)Algum firewall na rede "
          "ou no computador pode estar bloqueando o web service!\n\r\n\rMensagem: \n\r" +
          motivo;
    Log("ERRO: " + motivo);
    caixa("Falha na conexão com web service!", motivo);
    return false;
  }
}

void TEnvioNFCe::RegistrarConexao(const TDFeWebService& servico, const std::string& erro) {
  if (servico.Transmitido()) {
    AutoridadeInalcancavel = false;
    MotivoSemConexao.clear();
  } else if (servico.SemConexao()) {
    AutoridadeInalcancavel = true;
    MotivoSemConexao = erro;
  }
}

bool TEnvioNFCe::SondarAutoridade() {
  TNFeStatusServico& status = componente_.WebServices().StatusServico();
  Log(">> Verificando se a conexão com a SEFAZ voltou ...");
  std::string erro;
  try {
    status.Executar();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  RegistrarConexao(status, erro);
  Log(AutoridadeInalcancavel ? " < Ainda sem conexão com a SEFAZ > " + erro
                             : " < Conexão com a SEFAZ restabelecida >");
  return !AutoridadeInalcancavel;
}

bool TEnvioNFCe::AssumirNota() {
  // The scheduler has taken the row already; called on its own (the
  // production test, support tools), the procedure takes it here.
  if (dm_.ReservarNFCe(PROX_ID_NFCE, -1)) return true;
  // Another till was first, or the row is no longer waiting: it is not this
  // monitor's to touch, and nothing is written to it.
  EnviandoNFCe = false;
  return false;
}

void TEnvioNFCe::Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) {
  PROX_ID_NFCE = NOVO_ID;
  LOTE_NFCE = LOTE;
  MotivoOffLine.clear();
  if (fTipoNFCe >= 0 && PROX_ID_NFCE > 0 && !AssumirNota()) return;

  // 1-2: a fresh log and the start of the report.
  if (!(TesteProducaoEmAndamento && TesteProducaoEmAndamento()) && LimparLogTela) LimparLogTela();
  historico_.Limpar();
  fStatusEnvio = 0;
  fMsgStatusEnvio =
      "Processo de Envio sendo Iniciado. (Status Envio=0) (NFCe_ID=" + std::to_string(NOVO_ID) +
      " | NFC-e = " + std::to_string(NumeroNF()) + ")";
  Historico(fMsgStatusEnvio, 0, {" "}, {" "});
  fMsgERRO.clear();
  Reportar();

  // 3-4: nothing to send.
  auto invalido = [&](const std::string& erro, const std::string& historico) {
    EnviandoNFCe = false;
    fStatusEnvio = 6;
    fMsgERRO = erro;
    fMsgStatusEnvio = RetornaTextoStatusEnvio(fStatusEnvio, fMsgERRO);
    Reportar();
    Historico(historico, 2, LogEmMemoria(), {});
    if (iniciaProcessoEnvio) iniciaProcessoEnvio();
  };
  if (fTipoNFCe < 0)
    return invalido("Tipo da NFCe Inválido.(Tipo = " + std::to_string(fTipoNFCe) + ")",
                    "Tipo da NFCe Inválido.");
  if (PROX_ID_NFCE <= 0)
    return invalido("Código da NFCe Inválido.(ID = " + std::to_string(PROX_ID_NFCE) +
                        " | NFC-e = " + std::to_string(NumeroNF()) + ")",
                    "Código da NFCe Inválido.");

  TNotasFiscais& notas = componente_.NotasFiscais();
  notas.Clear();

  // 6: the authority must be answering before anything is generated.
  if (TipoEmissao != TpcnTipoEmissao::teContingencia) {
    std::string msg;
    if (!CheckStatusServicoSEFAZ(msg)) {
      Log("--< Falha na comunicação com Webservice >--");
      Log(">> ERRO OCORRIDO -> " + msg);
      if (ShowPopUp) ShowPopUp("", "", 1, 1);
      Historico(kFalhaStatus, 2, {"ERRO OCORRIDO -> " + msg}, {" "});
      // Only a stored offline invoice is loaded at this point; a new one is
      // not, and its last error stays as it was. Either goes back to the
      // queue in contingency.
      const bool carregada = NotaCarregada();
      const int64_t status = carregada ? dm_.qryNFCe.FieldByName("STATUS_NFCE").AsInt64() : 0;
      if (carregada)
        dm_.GravaRetornoSEFAZ_ERRO("108/109", kFalhaStatus, PROX_ID_NFCE, 6, 0, "", "");
      if (status <= 5)
        dm_.AlterarStatusNFCeContingencia(PROX_ID_NFCE, 5, kFalhaStatus);
      else if (status == 6)
        dm_.AlterarStatusNFCeContingencia(PROX_ID_NFCE, 6, kFalhaStatus);
      return;
    }
  }

  // 7: the batch.
  std::string lote;
  if (TipoEmissao != TpcnTipoEmissao::teOffLine) {
    dm_.GravaLoteAtual(PROX_ID_NFCE, LOTE_NFCE);
    lote = std::to_string(LOTE_NFCE);
  } else {
    lote = NotaCarregada() ? dm_.qryNFCe.FieldByName("LOTE_NF").AsString() : "";
  }
  notas.Clear();

  // 9: filling. A row that cannot become a valid document is refused here,
  // before anything is signed, and the queue goes on.
  try {
    fStatusEnvio = 2;
    fMsgERRO.clear();
    fMsgStatusEnvio = RetornaTextoStatusEnvio(fStatusEnvio, fMsgERRO);
    Reportar();
    MsgErroPreenchimentoVEVu.clear();
    if (PreencheVEVu(PROX_ID_NFCE, TipoEmissao) > 0) {
      PreenchimentoRecusado("");
      EnviandoNFCe = false;
      return;
    }
    // A stored offline invoice was checked when it was issued.
    if (TipoEmissao != TpcnTipoEmissao::teOffLine && RecusarEmitenteDeOutroCertificado()) return;
  } catch (const std::exception& e) {
    Log("--< ERRO no Preenchimento do VEVu >--");
    Log(std::string(">> ERRO OCORRIDO -> ") + e.what());
    LogMemo("*** ERRO -> Falha no Preenchimento do VEVu.");
    if (!fMsgERRO.empty()) LogMemo(fMsgERRO);
    if (*e.what()) LogMemo(e.what());
    Historico("ERRO no Preenchimento do VEVu", 2, {std::string("ERRO OCORRIDO -> ") + e.what()},
              {" "});
    RecusarNota("-1", std::string("ERRO no Preenchimento do VEVu -> ") + e.what());
    return;
  }

  // 10: generation.
  try {
    fStatusEnvio = 2;
    fMsgERRO.clear();
    fMsgStatusEnvio = "VEVu realizando a Geração da NFCe e seus arquivos XML.";
    Reportar();
    if (TipoEmissao != TpcnTipoEmissao::teOffLine) notas.GerarNFe();
  } catch (const std::exception& e) {
    Log("--< ERRO na Geração da NFCe pelo VEVu >--");
    Log(std::string(">> ERRO OCORRIDO -> ") + e.what());
    Historico("ERRO na Geração da NFCe pelo VEVu", 2, {std::string("ERRO OCORRIDO -> ") + e.what()},
              {" "});
    RecusarNota("-2", std::string("ERRO na Geração da NFCe pelo VEVu -> ") + e.what());
    return;
  }
  if (!PrepararEnvio(false)) return;

  // 11: transmission.
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  try {
    envio.Lote(lote);
    envio.Sincrono(false);
    const bool ok = componente_.Enviar(lote, true, true, false);
    RegistrarConexao(envio);
    if (!ok) throw EVEVuException(envio.Msg());
    RegistrarRespostaDaNota(false);
  } catch (const std::exception& e) {
    FalhaNoEnvio(e.what(), false);
  }

  // 12: the closing record.
  EnviandoNFCe = false;
  if (envio.cStat() == 878 && fTipoNFCe == 4) {
    notas.Clear();
    return;
  }
  LogMemo("");
  LogMemo("-----------------WebServices.Retorno.RetWS--------------");
  LogMemo(envio.RetWS());
  LogMemo("");
  LogMemo("----------------WebServices.Retorno.RetornoWS-----------------");
  LogMemo(envio.RetornoWS());
  if (NotaCarregada()) {
    TFbQuery& q = dm_.qryNFCe;
    try {
      q.Edit();
      q.FieldByName("ARQUIVO_XML").SetBytes(envio.RetWS());
      q.Post();
    } catch (const std::exception& e) {
      if (q.Editing()) q.Cancel();
      LogMemo(std::string("ERRO ao gravar ARQUIVO_XML: ") + e.what());
    }
  }
  LogMemo("################### < SICRONO > #####################");
  LogMemo("");
  for (const std::string& linha : ResumoDoEnvio(notas.Count() > 0)) LogMemo(linha);
  Historico("Finalizando Envio.", envio.cStat(), LogEmMemoria(), {envio.RetornoWS()});
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(envio.cStat());
  notas.Clear();
}

void TEnvioNFCe::PreenchimentoRecusado(const std::string& sufixo) {
  Log("*** ERRO -> Falha no Preenchimento do VEVu" + sufixo + ".");
  if (!fMsgERRO.empty()) Log("Descrição Erro: " + fMsgERRO);
  Log("Bloco com problema: " + MsgErroPreenchimentoVEVu);
  Historico("Falha no Preenchimento do VEVu" + sufixo + ".", 2, LogEmMemoria(), {});
  dm_.GravaRetornoSEFAZ_ERRO(
      "-1", "ERRO no Preenchimento do VEVu" + sufixo + " -> " + MsgErroPreenchimentoVEVu,
      PROX_ID_NFCE, 1, 4, "", "");
  componente_.NotasFiscais().Clear();
}

void TEnvioNFCe::RecusarNota(const std::string& codigo, const std::string& texto) {
  // The error state a shop re-queues once the sale is corrected.
  dm_.GravaRetornoSEFAZ_ERRO(codigo, texto, PROX_ID_NFCE, 1, 4, "", "");
  componente_.NotasFiscais().Clear();
  EnviandoNFCe = false;
}

bool TEnvioNFCe::RecusarEmitenteDeOutroCertificado() {
  TNotasFiscais& notas = componente_.NotasFiscais();
  if (notas.Count() == 0) return false;
  const std::string falha = FalhaEmitenteDoCertificado(componente_, notas[0].NFe().Emit.CNPJCPF);
  if (falha.empty()) return false;
  Log("*** ERRO -> " + falha);
  Historico(falha, 2, LogEmMemoria(), {});
  RecusarNota("-1", falha);
  return true;
}

bool TEnvioNFCe::EmitirOffLinePorAtraso(int cStat, const std::string& motivo) {
  TNotasFiscais& notas = componente_.NotasFiscais();
  if (cStat != 704 || notas.Count() == 0 || notas[0].NFe().Ide.tpEmis != TpcnTipoEmissao::teNormal)
    return false;
  // Refused, the number is not used: the same sale, with its own time, is
  // issued offline, where no such limit applies.
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  Log("--< SEFAZ recusou a NFCe por emissão atrasada: será emitida em contingência off-line >--");
  Historico(
      "Emissão atrasada recusada pela SEFAZ (704): a NFCe será emitida em contingência "
      "off-line.",
      cStat, {"ERRO -> " + motivo}, {envio.RetornoWS()});
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
  if (!dm_.AlterarStatusNFCeContingencia(PROX_ID_NFCE, 5, kMotivoRecusaPorAtraso)) return false;
  MotivoOffLine = kMotivoRecusaPorAtraso;
  notas.Clear();
  EnviandoNFCe = false;
  return true;
}

void TEnvioNFCe::DevolverAFila(const std::string& texto, bool semConexao) {
  // Nothing has left. A file that could not be written: the sale waits in
  // the queue, unchanged, until the follow-up's wait has passed (space may
  // be back by then). The authority out of reach: it is no sale sent without
  // reply, nor its number the follow-up's; it is tried again on the next
  // tick, and issued offline once the authority has stayed away long enough.
  Log(semConexao ? "--< Sem conexão com a SEFAZ: nada foi enviado >--"
                 : "--< ERRO ao gravar os arquivos da NFCe: nada foi enviado >--");
  Log(">> ERRO OCORRIDO -> " + texto);
  Historico(std::string(semConexao ? "Sem conexão com a SEFAZ" : "Falha ao gravar arquivo") +
                "; nada foi enviado e a NFCe volta para a fila.",
            2, {"ERRO OCORRIDO -> " + texto}, LogEmMemoria());
  dm_.LiberarNFCe(PROX_ID_NFCE, !semConexao);
  componente_.NotasFiscais().Clear();
  EnviandoNFCe = false;
}

bool TEnvioNFCe::PrepararEnvio(bool teste) {
  // The last send's exchange must not count as this one's.
  componente_.WebServices().LimparEnvio();
  TNotasFiscais& notas = componente_.NotasFiscais();
  if (notas.Count() == 0) {
    RecusarNota("-1", "ERRO no Preenchimento do VEVu -> " + MsgErroPreenchimentoVEVu);
    return false;
  }
  NotaFiscal& nota = notas[0];
  // The document as it will leave: signed, with its QR code, and valid.
  // Signing again on sending gives the same text.
  try {
    notas.Assinar();
    notas.Validar();
  } catch (const std::exception& e) {
    if (EhFalhaDeGravacao(e.what())) {
      DevolverAFila(e.what());
    } else {
      // Nothing has left: the row's own content is at fault.
      FalhaNoEnvio(e.what(), teste);
    }
    return false;
  }
  // Before anything leaves, the row records the key and the document an
  // answer is awaited for: should the program stop before the answer is
  // written, the follow-up asks the authority about this key instead of the
  // sale being issued again under another one.
  bool marcado = false;
  try {
    marcado = dm_.GravaAguardandoRetorno(PROX_ID_NFCE, ChaveDaNota(nota), nota.XMLOriginal());
  } catch (const std::exception&) {
  }
  if (marcado) return true;
  Log("--< ERRO ao registrar o envio da NFCe no banco de dados >--");
  Historico("< ERRO NO ENVIO DA NFCe >", 2, {"Envio não realizado: falha ao gravar no banco."},
            {" "});
  try {
    dm_.LiberarNFCe(PROX_ID_NFCE, false);
  } catch (const std::exception&) {
    // The claim ages and the row returns to the queue by itself.
  }
  notas.Clear();
  EnviandoNFCe = false;
  return false;
}

int TEnvioNFCe::CodigoDaNota() {
  // A batch answered with a receipt (103) has the invoice's answer in the
  // result fetched with it, which the component puts into the invoice.
  TNotasFiscais& notas = componente_.NotasFiscais();
  const int daNota = notas.Count() > 0 ? notas[0].NFe().procNFe.cStat : 0;
  return daNota != 0 ? daNota : componente_.WebServices().Enviar().cStat();
}

std::string TEnvioNFCe::MotivoDaNota() {
  TNotasFiscais& notas = componente_.NotasFiscais();
  const std::string motivo = notas.Count() > 0 && notas[0].NFe().procNFe.cStat != 0
                                 ? notas[0].NFe().procNFe.xMotivo
                                 : componente_.WebServices().Enviar().xMotivo();
  return ComAvisoDoRelogio(CodigoDaNota(), motivo);
}

bool TEnvioNFCe::RespostaFinalDaAutoridade() {
  // The invoice's own answer, except a duplicate: 204 says this very key is
  // already authorised, which only its query can confirm. A synchronous
  // batch of one carries a refusal as the batch's code, the invoice unfilled.
  TNotasFiscais& notas = componente_.NotasFiscais();
  const int daNota = notas.Count() > 0 ? notas[0].NFe().procNFe.cStat : 0;
  const int doLote = componente_.WebServices().Enviar().cStat();
  if (daNota == 204 || doLote == 204) return false;
  if (daNota != 0) return true;
  // Or the batch refused as a whole; a receipt (103), a batch in processing
  // (105) or a processed batch without this invoice's answer say nothing yet.
  return doLote != 0 && doLote != 103 && doLote != 104 && doLote != 105;
}

int TEnvioNFCe::RegistrarRespostaDaNota(bool teste) {
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  const int cStat = CodigoDaNota();
  if (cStat == 100 || cStat == 150) {
    RegistrarAutorizacao(teste);
    return 0;
  }
  const std::string motivo = MotivoDaNota();
  if (!RespostaFinalDaAutoridade()) {
    // No answer of the invoice's own: its key is asked about later.
    EntregarAoAcompanhamento(std::to_string(cStat) + " - " + motivo);
    return 5;
  }
  // The production test reports every other answer as its step's failure.
  if (teste) throw EVEVuException(std::to_string(cStat) + " - " + motivo);
  if (EmitirOffLinePorAtraso(cStat, motivo)) return 5;
  NotaFiscal& nota = componente_.NotasFiscais()[0];
  Historico("< ERRO NO ENVIO DA NFCe >", cStat, {"ERRO -> " + motivo}, {envio.RetornoWS()});
  RegistrarDenegacao();
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), motivo, PROX_ID_NFCE, 1, 4, envio.RetornoWS(),
                             nota.XMLOriginal());
  dm_.GravaNrRecibo(envio.Recibo());
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
  return 5;
}

void TEnvioNFCe::RegistrarDenegacao() {
  TNotasFiscais& notas = componente_.NotasFiscais();
  if (notas.Count() == 0) return;
  const int cStat = notas[0].NFe().procNFe.cStat;
  if (!TVEVuNFe::CstatConfirmada(cStat) || cStat == 100 || cStat == 150) return;
  // A denial is final and uses up its number: it is recorded with the
  // authority's protocol and key, never as an authorisation.
  const TProcNFe& proc = notas[0].NFe().procNFe;
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  dm_.GravaRetornoSEFAZ_OK(envio.Recibo(), proc.nProt, proc.chNFe, "", PROX_ID_NFCE, 1, 4,
                           envio.RetornoWS(), notas[0].XMLOriginal(), false);
}

void TEnvioNFCe::RegistrarAutorizacao(bool logarResumo) {
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  NotaFiscal& nota = componente_.NotasFiscais()[0];
  // Answered with a receipt, the protocol came in the result fetched with it.
  const bool pelaConsulta = envio.Protocolo().empty();
  const std::string protocolo = pelaConsulta ? nota.NFe().procNFe.nProt : envio.Protocolo();
  const std::string retornoWS =
      pelaConsulta ? componente_.WebServices().Retorno().RetornoWS() : envio.RetornoWS();
  dm_.GravaRetornoSEFAZ_OK(envio.Recibo(), protocolo, nota.NFe().procNFe.chNFe,
                           nota.NFe().infNFeSupl.qrCode, PROX_ID_NFCE, 10, 3, retornoWS,
                           nota.XMLOriginal(), false);
  Historico("NFCe AUTORIZADA pelo SEFAZ", CodigoDaNota(), LogEmMemoria(), {retornoWS});
  std::vector<std::string> resumo = ResumoDoEnvio(true);
  resumo.push_back("-----------------------------------");
  resumo.push_back(envio.ArqResp());
  if (logarResumo)
    for (const std::string& linha : resumo) Log(linha);
  Historico("NFCe Autorizada com SUCESSO!!!", 100, resumo, LogEmMemoria());
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(envio.cStat());
}

void TEnvioNFCe::EntregarAoAcompanhamento(const std::string& mensagem) {
  TNotasFiscais& notas = componente_.NotasFiscais();
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  const std::string xmlOriginal = notas.Count() > 0 ? notas[0].XMLOriginal() : "";
  Historico("< ERRO NO ENVIO DA NFCe >", -1, {"ERRO -> " + mensagem}, {envio.RetornoWS()});
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(envio.cStat()), mensagem, PROX_ID_NFCE, 13, 4,
                             envio.RetornoWS(), xmlOriginal);
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(0);
  dm_.GravaNrRecibo(envio.Recibo());
}

void TEnvioNFCe::FalhaNoEnvio(const std::string& texto, bool teste) {
  TNotasFiscais& notas = componente_.NotasFiscais();
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  const bool temNota = notas.Count() > 0;
  const std::string erroValidacao = temNota ? notas[0].ErroValidacao() : "";
  LogMemo("<<< ERRO NO ENVIO DA NFCe (NFCe No. " + std::to_string(NumeroNF()) + ") >>> ");
  if (temNota || teste) LogMemo("Erro de Validação: " + erroValidacao);
  LogMemo("ERRO: " + texto + "\r\n" + MsgErroPreenchimentoVEVu);
  const std::string aviso = "Caso esteja enviando em contingência verifique a Data e Motivo";
  if (teste) LogMemo(aviso);
  if (FMostrarPOPUP && MostrarCaixa)
    MostrarCaixa("ERRO ENVIO",
                 "MSG no TRY : Ocorreu um erro no envio da NFCe (NFCe No. " +
                     std::to_string(NumeroNF()) + ")." + "\r" + "\n" + "ERRO -> " + texto + "\r\n" +
                     MsgErroPreenchimentoVEVu + "\r\n" + erroValidacao,
                 true);
  const std::string xmlOriginal = temNota ? notas[0].XMLOriginal() : "";
  const std::string mensagem =
      texto + " | " + envio.xMotivo() + (teste ? "\r\n" + aviso : std::string());
  // Once the batch may have left, only the authority's own answer is final:
  // a lost or unreadable reply, or a failure while saving files or writing
  // rows afterwards, leaves the invoice to the follow-up by its key. An
  // authorisation already read must never be taken for a failure.
  const bool autorizada =
      temNota && (notas[0].NFe().procNFe.cStat == 100 || notas[0].NFe().procNFe.cStat == 150);
  RegistrarConexao(envio, texto);
  if (envio.Transmitido() && (autorizada || !RespostaFinalDaAutoridade())) {
    EntregarAoAcompanhamento(mensagem);
  } else if (!envio.Transmitido() && EhFalhaDeGravacao(texto)) {
    DevolverAFila(texto);
    return;
  } else if (!envio.Transmitido() && envio.SemConexao() && !teste) {
    DevolverAFila(texto, true);
    return;
  } else if (!teste && EmitirOffLinePorAtraso(CodigoDaNota(), MotivoDaNota())) {
    return;
  } else {
    const int cStat = CodigoDaNota();
    Historico("< ERRO NO ENVIO DA NFCe >", cStat, {"ERRO -> " + ComAvisoDoRelogio(cStat, texto)},
              {envio.RetornoWS()});
    RegistrarDenegacao();
    dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), ComAvisoDoRelogio(cStat, mensagem),
                               PROX_ID_NFCE, 1, 4,
                               envio.RetornoWS(), xmlOriginal);
    dm_.GravaUltimoCodigoProcessamentoSEFAZ(cStat);
  }
  EnviandoNFCe = false;
}

int TEnvioNFCe::ExecuteEnvioTESTE(int NOVO_ID, int LOTE, int NUMERO_NF,
                                  TpcnTipoEmissao TipoEmissao) {
  Log("Enviando NFCe NOVA (TESTE): " + std::to_string(NUMERO_NF));
  historico_.Limpar();
  PROX_ID_NFCE = NOVO_ID;
  LOTE_NFCE = LOTE;
  fMsgERRO.clear();
  if (!AssumirNota()) return 5;
  dm_.GravaLoteAtual(NOVO_ID, LOTE);
  TNotasFiscais& notas = componente_.NotasFiscais();
  notas.Clear();

  try {
    MsgErroPreenchimentoVEVu.clear();
    if (PreencheVEVu(NOVO_ID, TipoEmissao) > 0) {
      PreenchimentoRecusado(" (TESTE)");
      return 1;
    }
  } catch (const std::exception& e) {
    Log("--< ERRO no Preenchimento do VEVu (TESTE) >--");
    Log(std::string(">> ERRO OCORRIDO -> ") + e.what());
    Historico("ERRO no Preenchimento do VEVu (TESTE)", 2,
              {std::string("ERRO OCORRIDO -> ") + e.what()}, {" "});
    RecusarNota("-1", std::string("ERRO no Preenchimento do VEVu (TESTE) -> ") + e.what());
    return 2;
  }
  try {
    notas.GerarNFe();
  } catch (const std::exception& e) {
    Log("--< ERRO na Geração da NFCe pelo VEVu (TESTE)>--");
    Log(std::string(">> ERRO OCORRIDO -> ") + e.what());
    Historico("ERRO na Geração da NFCe pelo VEVu (TESTE)", 2,
              {std::string("ERRO OCORRIDO -> ") + e.what()}, {" "});
    RecusarNota("-2", std::string("ERRO na Geração da NFCe pelo VEVu (TESTE) -> ") + e.what());
    return 3;
  }
  if (!PrepararEnvio(true)) return 5;

  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  const std::string lote = std::to_string(LOTE);
  try {
    envio.Lote(lote);
    envio.Sincrono(false);
    if (!componente_.Enviar(lote, true, true, false)) throw EVEVuException(envio.Msg());
    // A denial is answered without an exception, but the test has not passed.
    return RegistrarRespostaDaNota(true);
  } catch (const std::exception& e) {
    FalhaNoEnvio(e.what(), true);
    return 5;
  }
}

void TEnvioNFCe::VEVuNFCe1rGerarLog(const std::string& ALogLine, bool& Tratado) {
  Tratado = false;
  Log("LOG AUTO: " + ALogLine);
  TNFeRecepcao& envio = componente_.WebServices().Enviar();
  if (ALogLine.find("Status Código: 104") != std::string::npos)
    Historico("Lote processado pelo SEFAZ", 104, {ALogLine}, {envio.RetornoWS()});
  else if (envio.cStat() == 100)
    Historico("NFCe AUTORIZADA pelo SEFAZ", 100, {ALogLine}, {envio.RetornoWS()});
  else if (envio.cStat() == 103)
    Historico("Lote recebido com sucesso pelo SEFAZ", 103, {ALogLine}, {envio.RetornoWS()});
  // Written only to the invoice being sent, never to another open row; and
  // only once the send has a code: a key query or a voiding has none of it,
  // and the row keeps the authority's last answer (a voiding refused 241,
  // say, which the follow-up reads).
  if (NotaCarregada() && envio.cStat() != 0) dm_.GravaUltimoCodigoProcessamentoSEFAZ(envio.cStat());
}

void TEnvioNFCe::VEVuNFCe1rStatusChange() {
  if (Fechando()) return;
  Log("STATUS_CHG: Mudança de Status...");
  static const char* const kLinhas[] = {
      "STATUS_CHG: Aguardando ...",
      "STATUS_CHG: Verificando Status do servico...",
      "STATUS_CHG: Enviando dados da NFe...",
      "STATUS_CHG: Recebendo dados da NFe...",
      "STATUS_CHG: Consultando NFe...",
      "STATUS_CHG: Enviando cancelamento de NFe...",
      "STATUS_CHG: Enviando pedido de Inutilização...",
      "STATUS_CHG: Consultando Recibo de Lote...",
      "STATUS_CHG: Consultando Cadastro...",
      "STATUS_CHG: Enviando Email...",
      "STATUS_CHG: Enviando Carta de Correção...",
      "STATUS_CHG: Enviando Evento...",
  };
  const size_t s = static_cast<size_t>(componente_.Status());
  if (s < std::size(kLinhas)) Log(kLinhas[s]);
  // Each call to the authority keeps this monitor's claim on its row alive.
  dm_.RenovarReserva();
  if (ProcessarMensagens) ProcessarMensagens();
}

}  // namespace nfe
