#include "monitor/agendador_envio.h"

#include <chrono>
#include <exception>
#include <thread>

#include "database/dm_principal.h"
#include "monitor/envio_nfce.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

constexpr const char* kSemInternetMotivo = "Computador sem conexão com internet";
// Reasons that go into the document of a sale issued offline although the
// internet is there.
constexpr const char* kSemAutoridadeMotivo = "Sem conexão com o servidor da SEFAZ";
constexpr const char* kEmissaoAtrasadaMotivo =
    "Venda aguardou além do prazo da SEFAZ para emissão normal: emitida em contingência off-line";
// The authority refuses a normal NFC-e emitted more than five minutes before
// it arrives (704); a minute is kept for the send itself and for a clock
// behind the authority's.
constexpr TDateTime kPrazoEmissaoNormal = 4.0 / (24 * 60);
// While the authority stays out of reach, how often it is asked again.
constexpr TDateTime kIntervaloSondagem = 1.0 / (24 * 60);
constexpr const char* kTituloErro = " <<<< E R R O >>>>";
constexpr const char* kSemInternetTexto = "Computador Sem Conexão Com Internet";
constexpr const char* kTracos = "--------------------------------------------";
// Rows of one kind a tick tries to take before it leaves the kind to the
// other tills.
constexpr int kMaximoDisputas = 10;

}  // namespace

// One kind of pending work and how the tick names it.
struct TTipoPendente {
  int tipo;
  bool TTiposNfce::*flag;
  const char* passo;
  const char* linhaLog;  // followed by the row's NUMERO_NF
};

namespace {

// In the order a tick tests them.
constexpr TTipoPendente kPrioridade[] = {
    {0, &TTiposNfce::ENVIAR, "NFCe_Enviar", "Enviando NFCe NOVA: "},
    {1, &TTiposNfce::CONTINGENCIA, "NFCe_Contingencia", "Criando NFCe CONTINGENCIA OffLine: "},
    {4, &TTiposNfce::CONTINGENCIA_OFFLINE, "NFCe_ContingenciaOffLine",
     "Enviando NFCe CONTINGENCIA OFFLINE para SEFAZ: "},
    {2, &TTiposNfce::CANCELADA, "NFCe_Cancelada", "Enviando NFCe CANCELADA: "},
    {3, &TTiposNfce::INUTILIZAR, "NFCe_Inutilizar", "Enviando NFCe INUTILIZADA: "},
    {5, &TTiposNfce::ENVIADA_SEM_RETORNO, "NFCe_EnviadaSemRetorno", ""},
    {6, &TTiposNfce::RETORNO_SEFAZ_SUCESSO, "NFCe_EnviadaComRetornoCerto", ""},
};

int StatusNfceDoTipo(int tipo) {
  switch (tipo) {
    case 1:
      return 5;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 6;
    case 5:
      return 13;
    case 6:
      return 14;
    default:
      return 0;
  }
}

}  // namespace

TAgendadorEnvio::TAgendadorEnvio(TDMPrincipal* dm, TJanelaEnvio& janela)
    : dm_(dm), janela_(janela) {
  Esperar = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// --- the command word -------------------------------------------------------------

void TAgendadorEnvio::TimerComandoTimer() {
  if (TagComando == 1 || !dm_) return;
  TagComando = 1;
  int comando = 0;
  try {
    ProcessarMensagens();
    comando = dm_->LerComandoExecutar(false);
    ProcessarMensagens();
    ExecutarComando(comando);
  } catch (...) {
    // A failed command must not block every later one.
    if (comando != cmdFecharAplicacao) TagComando = 0;
    throw;
  }
  if (comando == cmdFecharAplicacao) return;
  ProcessarMensagens();
  TagComando = 0;
}

void TAgendadorEnvio::ExecutarComando(int comando) {
  switch (comando) {
    case cmdPararEnvio:
      ENVIAR_NFCE = false;
      // While stopped the word stays 1, so the stop is read again after a
      // tick that was running when it arrived. A tick switches sending on
      // again at its end, so a stop read within one is also left for then.
      if (janela_.EnvioAtivo() && !VerificandoNFCe) {
        janela_.finalizaProcessoEnvio();
        dm_->GravarComandoExecutar(0);
      }
      break;
    case cmdIniciarEnvio:
      janela_.iniciaProcessoEnvio();
      ENVIAR_NFCE = true;
      dm_->GravarComandoExecutar(0);
      break;
    case cmdMinimizar:
      janela_.MostrarMinimizado();
      break;
    case cmdRestaurar:
      janela_.MostrarNormal();
      break;
    case cmdCompactar:
      janela_.btnMinimizarClick();
      break;
    case cmdExpandir:
      janela_.btnExpandirClick();
      break;
    case cmdInutilizarFaixas:
      janela_.InutilizarFaixasPendentes();
      break;
    case cmdExcluirNFCeHomologacao:
      // LIMPAR_TABELAS removes only homologation invoices, so it runs in
      // either environment: going live is when a shop clears its tests.
      dm_->executaExcluiNFCsEmHomologacao();
      janela_.ListaAlterada();
      break;
    case cmdAbrirUltimaNFCe:
      janela_.finalizaProcessoEnvio();
      ENVIAR_NFCE = false;
      janela_.AbrirUltimaNFCeParaVisualizacao();
      break;
    case cmdTesteProducao:
      janela_.finalizaProcessoEnvio();
      ENVIAR_NFCE = false;
      TESTE_PRODUCAO = 1;
      janela_.IniciarProcessoTesteParaProducao();
      TESTE_PRODUCAO = 0;
      EnviandoNFCe = false;
      ENVIAR_NFCE = true;
      janela_.finalizaProcessoEnvio();
      ENVIAR_NFCE = false;
      break;
    case cmdFecharAplicacao:
      janela_.finalizaProcessoEnvio();
      janela_.FecharAplicacao();
      break;
    default:
      break;
  }
}

// --- the send tick ----------------------------------------------------------------

void TAgendadorEnvio::TimerCheckNovaNFCeTimer() {
  // The message loop runs inside a tick: a start handled there switches the
  // timer on again, and its tick must not begin inside this one.
  if (VerificandoNFCe) return;
  if (ENVIAR_NFCE) CheckNovaNFCeTimer();
}

void TAgendadorEnvio::CheckNovaNFCeTimer() {
  janela_.finalizaProcessoEnvio();
  if (janela_.TagJanela() == 10 || !dm_) return;
  std::string passo;
  int id = 0;
  const bool mostrarLog = janela_.MostrarLog();
  try {
    VerificandoNFCe = true;
    dm_->ChecarEnvioNFCe(0);
    janela_.AtualizaLed();
    SalvarStatusExecucao();
    janela_.SetMostrarLog(false);

    janela_.ShowLogTela("Atualizando Lista de NFCe...");
    dm_->RefreshTabelasLista();
    janela_.ShowLogTela("Checagem no Timer interno...");
    janela_.MostrarVerificando("Verificando nova NFCe: " + FormatDateTime("hh:nn:ss", Now()));
    janela_.ShowLogTela("Iniciando nova busca por NFCe para envio..");
    ++ctdCheckThreadBuscaNFCeParou;
    ++ctdCheckInternetAtiva;
    ++ctdCheckSalvarStatusON;
    if (ComInternet) janela_.ShowPopUp("", "", 0, 0);
    janela_.AtualizaLed();

    const TTiposNfce tipos = dm_->TiposNfce;
    if (tipos.EXISTE_ENVIAR) {
      id = -10;
      // The most urgent kind with a row for this monitor: another till may
      // have taken the only row of a kind, and the work of the next kind is
      // then this one's.
      for (const TTipoPendente& p : kPrioridade) {
        if (!(tipos.*(p.flag)) && !(p.tipo == 5 && tipos.RESERVA_ABANDONADA)) continue;
        passo = p.passo;
        janela_.SetMostrarLog(mostrarLog);
        if (TratarTipo(p, id)) break;
      }
    } else {
      passo = "ELSE";
      if (EnviandoNFCe)
        for (const char* linha : {kTracos, " Sistema em processo de envio da NFCe...", kTracos})
          janela_.ShowLogTela(linha);
      for (const char* linha : {kTracos, " Não existem NFCe para enviar no momento...", kTracos})
        janela_.ShowLogTela(linha);
      janela_.SetMostrarLog(mostrarLog);
      janela_.iniciaProcessoEnvio();
    }

    passo = "ForaFunção";
    janela_.SetMostrarLog(mostrarLog);
    if (!ComInternet)
      AvisoSemInternet();
    else if (!AutoridadeInalcancavel())
      ctdCheckInternetAtiva = 0;
    dm_->ChecarEnvioNFCe(0);
    janela_.AtualizaLed();
    SalvarStatusExecucao();
    dm_->qryNFCe.Close();
    dm_->EncerrarReserva();
    janela_.iniciaProcessoEnvio();
    VerificandoNFCe = false;
  } catch (const std::exception& e) {
    VerificandoNFCe = false;
    EnviandoNFCe = false;
    // The tick's routine lines went to the in-memory log only; later lines
    // must reach the pane again.
    janela_.SetMostrarLog(mostrarLog);
    janela_.MostrarMensagemErro("Erro(" + passo + std::to_string(id) + ") :" + e.what());
    throw;
  }
}

bool TAgendadorEnvio::TratarTipo(const TTipoPendente& pendente, int& id) {
  const int tipo = pendente.tipo;
  if (tipo == 5) {
    // A claim a stopped monitor left before anything was sent (an invoice
    // issued offline, say) needs no question to the authority: it goes back
    // to the queue with or without internet.
    if (dm_->TiposNfce.RESERVA_ABANDONADA) {
      id = dm_->RetornaProximoID_ReservaAbandonada(true);
      if (id > 0 && dm_->DevolverReservaAbandonadaSemEnvio(id)) return true;
    }
    std::string msg;
    if (!(janela_.CheckStatusServicoSEFAZ(msg) && ComInternet)) return true;
    id = RetornaIDProximaNFCeEnviar(tipo);
    // Or a row that a monitor which stopped left sending.
    if (id <= 0 && dm_->TiposNfce.RESERVA_ABANDONADA)
      id = dm_->RetornaProximoID_ReservaAbandonada();
    // A failed lookup (-2) names no row: nothing to query.
    if (id <= 0) return false;
    janela_.ConsultarEnviadaSemRetorno(id);
    return true;
  }
  if (tipo == 6) {
    id = RetornaIDProximaNFCeEnviar(tipo);
    if (id <= 0) return false;
    janela_.CancelarPorSubstituicao(id);
    return true;
  }
  if (tipo != 1 && !ComInternet) {
    if (ctdCheckInternetAtiva >= NumRepetChecInternet) {
      ctdCheckInternetAtiva = NumRepetChecInternet;
      if (tipo == 0) {
        id = RetornaIDProximaNFCeEnviar(tipo);
        if (id > 0) AlterarStatusNFCeContingencia(id, 5, MotivoSemConexao());
      }
      janela_.ShowLogTela("--------------------------------");
      janela_.ShowLogTela(" ERRO >>>>  SEM CONEXÃO INTENET");
      AvisoSemInternet();
    }
    return true;
  }
  // The internet is there but the authority has stayed out of reach for as
  // many ticks as the rule allows: the same as without internet, except
  // that each new sale is issued offline at once.
  const bool semAutoridade =
      tipo != 1 && ctdCheckInternetAtiva >= NumRepetChecInternet && AutoridadeSegueInalcancavel();
  if (semAutoridade) {
    ctdCheckInternetAtiva = NumRepetChecInternet;
    janela_.ShowLogTela("--------------------------------");
    janela_.ShowLogTela(" ERRO >>>>  SEM CONEXÃO COM A SEFAZ");
    if (tipo != 0) return true;
  } else {
    // The count starts again at the end of a tick that found the authority.
    janela_.ShowPopUp("", "", 0, 0);
  }
  // The oldest row of the kind that this monitor manages to take; a row
  // another till took first is simply passed by.
  for (int disputas = 0;; ++disputas) {
    id = RetornaIDProximaNFCeEnviar(tipo);
    if (id <= 0 || disputas == kMaximoDisputas) return false;
    // Refreshes the contingency's type, date and reason of a row not taken yet.
    if (tipo == 1) AlterarStatusNFCeContingencia(id, 5, MotivoSemConexao());
    if (dm_->ReservarNFCe(id, StatusNfceDoTipo(tipo))) break;
  }
  int lote = 0;
  if (tipo != 3) {
    if (tipo == 4) dm_->GravaHorarioRetornoConsulta(id);
    lote = dm_->RetornaLoteAtual(id);
    if (tipo != 4 && lote < 1) lote = dm_->NovoLote(id);
  }
  if (semAutoridade) {
    EnviandoNFCe = true;
    EmitirOffLine(id, lote, kSemAutoridadeMotivo);
    EnviandoNFCe = false;
    return true;
  }
  EntregarNota(pendente, id, lote);
  return true;
}

void TAgendadorEnvio::EntregarNota(const TTipoPendente& pendente, int id, int lote) {
  janela_.ShowPopUp("", "", 0, 0);
  EnviandoNFCe = true;
  // A sale that waited past the window of a normal emission (a queue, a
  // claim given back, a retry after a fault) is issued offline with its own
  // time, instead of being refused by the authority.
  if (pendente.tipo == 0 && EmissaoForaDoPrazoNormal(id)) {
    EmitirOffLine(id, lote, kEmissaoAtrasadaMotivo);
    EnviandoNFCe = false;
    return;
  }
  janela_.SetarTipoNFCeParaEnvio(pendente.tipo);
  janela_.ShowLogTela(pendente.linhaLog + NumeroNFAberta());
  switch (pendente.tipo) {
    case 0:
      janela_.Execute(id, lote, TpcnTipoEmissao::teNormal);
      // Refused as too old after all (the authority's clock ahead of ours):
      // the send has put it into contingency.
      if (TEnvioNFCe* envio = janela_.ProcedimentoEnvio(); envio && !envio->MotivoOffLine.empty())
        EmitirOffLine(id, lote, "");
      break;
    case 1:
      janela_.executeOffLine(id, lote, TpcnTipoEmissao::teOffLine);
      break;
    case 2:
      janela_.executeCancelamento(
          id, lote, "Cliente cancelou a venda, não desejando mais levar o(s) produto(s).");
      break;
    case 3:
      janela_.executeInutilizacao(id, "Falha no envio da NFCe para Servidor SEFAZ.");
      break;
    case 4:
      janela_.TransmitirContingenciaOffLine(id, lote);
      break;
    default:
      break;
  }
  EnviandoNFCe = false;
}

void TAgendadorEnvio::AvisoSemInternet() {
  if (janela_.InternetVerificada()) janela_.ShowPopUp(kTituloErro, kSemInternetTexto, 1, 1);
}

const char* TAgendadorEnvio::MotivoSemConexao() const {
  // The invoice says which was missing: the internet, or only the authority.
  return janela_.SoAutoridadeInalcancavel() ? kSemAutoridadeMotivo : kSemInternetMotivo;
}

bool TAgendadorEnvio::AutoridadeInalcancavel() {
  const TEnvioNFCe* envio = janela_.ProcedimentoEnvio();
  return envio && envio->AutoridadeInalcancavel;
}

bool TAgendadorEnvio::AutoridadeSegueInalcancavel() {
  if (!AutoridadeInalcancavel()) return false;
  const TDateTime agora = dm_->AgoraDoBanco();
  if (ultimaSondagem_ != 0 && agora >= ultimaSondagem_ &&
      agora - ultimaSondagem_ < kIntervaloSondagem)
    return true;
  ultimaSondagem_ = agora;
  return !janela_.ProcedimentoEnvio()->SondarAutoridade();
}

bool TAgendadorEnvio::EmissaoForaDoPrazoNormal(int id) {
  TFbQuery& q = dm_->qryNFCe;
  const bool aberta = q.Active() && !q.Eof() && q.FieldByName("ID").AsInt64() == id;
  if (!aberta && dm_->AbrirTabelaParaEnvioContingenciaOffLine(id) != 0) return false;
  const TDateTime emissao = q.FieldByName("DATA_EMISSAO").AsDateTime();
  // The send opens the row itself, and tells a new sale by its being closed.
  if (!aberta) q.Close();
  // The point of sale's emission time against the server's clock, not this
  // till's: tills on one server tell a late sale alike.
  return emissao > 0 && dm_->AgoraDoBanco() - emissao > kPrazoEmissaoNormal;
}

void TAgendadorEnvio::EmitirOffLine(int id, int lote, const std::string& motivo) {
  // The row, taken by this monitor, goes back to the queue in contingency
  // and is taken again at once by the offline procedure.
  if (!motivo.empty() && !AlterarStatusNFCeContingencia(id, 5, motivo)) return;
  janela_.SetarTipoNFCeParaEnvio(1);
  janela_.ShowLogTela("Criando NFCe CONTINGENCIA OffLine: " + NumeroNFAberta());
  janela_.executeOffLine(id, lote, TpcnTipoEmissao::teOffLine);
}

bool TAgendadorEnvio::ExisteNotaAberta() const {
  return dm_->qryNFCe.Active() && !dm_->qryNFCe.IsEmpty();
}

std::string TAgendadorEnvio::NumeroNFAberta() const {
  if (!ExisteNotaAberta()) return "";
  return std::to_string(dm_->qryNFCe.FieldByName("NUMERO_NF").AsInteger());
}

int TAgendadorEnvio::RetornaIDProximaNFCeEnviar(int fTipoNFCe) {
  try {
    const int id = dm_->RetornaProximoID_NFCeEnviar(StatusNfceDoTipo(fTipoNFCe));
    if (id >= 0) return id;
    janela_.ShowLogTela(
        "Ocorreu uma falha na tentativa de buscar no Banco de Dados a próxima NFCe para envio.");
  } catch (const std::exception&) {
    janela_.ShowLogTela(
        "Ocorreu uma falha na função de pesquisa no Banco de Dados para envio da próxima NFCe.");
  }
  return -2;
}

// --- heartbeat and restart --------------------------------------------------------

void TAgendadorEnvio::SalvarStatusExecucao() {
  if (janela_.TagJanela() == 10 || !dm_) return;
  janela_.PintarLedAtivo(true);
  ProcessarMensagens();
  try {
    dm_->SalvarStatusExecucaoON();
  } catch (...) {
    janela_.MostrarMensagemErro("ERRO -> Falha ao tentar setar Status = ON");
    ReiniciarProcessoCompleto();
    throw;
  }
  Esperar(250);
  janela_.PintarLedAtivo(false);
  ProcessarMensagens();
  Esperar(250);
}

void TAgendadorEnvio::ReiniciarProcessoCompleto() {
  janela_.finalizaProcessoEnvio();
  janela_.ShowPopUp("", "", 0, 0);
  janela_.ShowPopUp(" <<<  REINICIANDO  PROCESSO  >>>",
                    " - Desativando/Ativando Pesquisa\r\n- Reconectando Base de Dados", 1, 1);
  for (const char* linha : {" <<<  REINICIANDO  PROCESSO  >>>", "*********************************",
                            " DESLIGANDO THREAD DE PESQUISA"})
    janela_.ShowLogTela(linha);
  ThreadCheckAtiva = false;
  ThreadStatusAtiva = false;
  janela_.DesligaChecagemNovaNFCe();
  janela_.ShowLogTela(" DESLIGANDO THREAD DE STATUS ON");
  janela_.ShowLogTela(" REINICIANDO CONEXÃO BANCO DADOS");
  dm_->ReiniciarConexaoBancoDados();
  janela_.ShowLogTela(" LIGANDO THREAD DE PESQUISA");
  LigaChecagemNovaNFCe();
  ctdCheckThreadBuscaNFCeParou = 0;
  janela_.ShowLogTela(" <<<  PROCESSO REINICIADO  >>>");
  janela_.ShowLogTela("*********************************");
  janela_.iniciaProcessoEnvio();
}

void TAgendadorEnvio::LigaChecagemNovaNFCe() {
  janela_.ShowLogTela("Ligando o Processo de checagem de envio da NFCe.");
}

void TAgendadorEnvio::Desliga_ThreadQuelvane() {
  janela_.ShowLogTela("Desligando processo interno de envio de novas NFCe...");
}

bool TAgendadorEnvio::AlterarStatusNFCeContingencia(int ID, int Status, const std::string& Motivo) {
  janela_.ShowLogTela("Alterando Status da NFCe para CONTINGENCIA...");
  janela_.ShowLogTela("ID: " + std::to_string(ID) + " | Status: " + std::to_string(Status) +
                      " | Motivo: " + Motivo);
  const bool ok = dm_->AlterarStatusNFCeContingencia(ID, Status, Motivo);
  janela_.ShowLogTela(ok ? "Alteração da NFCe para Contingencia com SUCESSO."
                         : "<< FALHA no envio da NFCe para Contingencia >>");
  return ok;
}

}  // namespace nfe
