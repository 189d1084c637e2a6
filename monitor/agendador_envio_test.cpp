#include "monitor/agendador_envio.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "database/connection_helpers.h"
#include "database/dm_principal.h"
#include "database/testing/firebird_server.h"
#include "monitor/envio_nfce.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/programa_teste.h"
#include "monitor/testing/venda_teste.h"
#include "monitor/threads_checagem.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

// The window as the ticks see it: its switch, its lines and messages, and
// each hand-off it was given. Hand-offs move the row on as the real
// procedures would, so the next tick finds the next one.
class TJanelaTeste : public TJanelaEnvio {
 public:
  struct TEntrega {
    std::string procedimento;
    int id;
    int lote;
    bool operator==(const TEntrega&) const = default;
  };

  int Tag = 1;
  bool mostrarLog = true;
  bool ativo = false;     // the send timer
  bool gatePassa = true;  // the configuration gate of the start
  TAgendadorEnvio* agendador = nullptr;
  int iniciou = 0, parou = 0;
  int tipoNFCe = -1;
  std::vector<bool> verificandoAoIniciar;
  std::vector<std::string> log, mensagens, acoes, pinturasLed;
  std::vector<TEntrega> entregas;
  std::function<void(const TEntrega&)> aoEntregar;  // runs inside the hand-off
  bool statusServico = true;
  bool internetVerificada = true;  // the internet monitor has answered
  bool soAutoridade = false;       // the network is up, the authority out of reach

  int TagJanela() const override { return Tag; }
  bool InternetVerificada() const override { return internetVerificada; }
  bool SoAutoridadeInalcancavel() const override { return soAutoridade; }
  bool MostrarLog() const override { return mostrarLog; }
  void SetMostrarLog(bool m) override { mostrarLog = m; }
  bool EnvioAtivo() const override { return ativo; }
  void iniciaProcessoEnvio() override {
    ++iniciou;
    verificandoAoIniciar.push_back(agendador->VerificandoNFCe);
    if (!gatePassa) return;
    agendador->ENVIAR_NFCE = true;
    ativo = true;
  }
  void finalizaProcessoEnvio() override {
    ++parou;
    agendador->ENVIAR_NFCE = false;
    ativo = false;
  }
  void DesligaChecagemNovaNFCe() override { acoes.push_back("DesligaChecagem"); }
  void AtualizaLed() override {
    if (aoAtualizarLed) aoAtualizarLed();
  }
  std::function<void()> aoAtualizarLed;
  void PintarLedAtivo(bool aceso) override { pinturasLed.push_back(aceso ? "amarelo" : "preto"); }
  void ShowLogTela(const std::string& txt) override { log.push_back(txt); }
  void ShowPopUp(const std::string& titulo, const std::string& texto, int, int tipo) override {
    if (tipo == 1) mensagens.push_back("popup:" + titulo + "|" + texto);
  }
  void MostrarVerificando(const std::string&) override {}
  void MostrarMensagemErro(const std::string& texto) override { mensagens.push_back(texto); }
  void SetarTipoNFCeParaEnvio(int tipo) override { tipoNFCe = tipo; }

  void Entregar(const std::string& nome, int id, int lote) {
    entregas.push_back({nome, id, lote});
    if (aoEntregar) aoEntregar(entregas.back());
  }
  void Execute(int id, int lote, TpcnTipoEmissao t) override {
    Entregar(t == TpcnTipoEmissao::teNormal ? "Execute" : "Execute?", id, lote);
  }
  int executeOffLine(int id, int lote, TpcnTipoEmissao) override {
    Entregar("executeOffLine", id, lote);
    return 0;
  }
  void TransmitirContingenciaOffLine(int id, int lote) override {
    Entregar("TransmitirContingenciaOffLine", id, lote);
  }
  void executeCancelamento(int id, int lote, const std::string&) override {
    Entregar("executeCancelamento", id, lote);
  }
  void executeInutilizacao(int id, const std::string&) override {
    Entregar("executeInutilizacao", id, 0);
  }
  bool CheckStatusServicoSEFAZ(std::string&) override { return statusServico; }
  void ConsultarEnviadaSemRetorno(int id) override {
    Entregar("ConsultarEnviadaSemRetorno", id, 0);
  }
  void CancelarPorSubstituicao(int id) override { Entregar("CancelarPorSubstituicao", id, 0); }

  void MostrarMinimizado() override { acoes.push_back("minimizado"); }
  void MostrarNormal() override { acoes.push_back("normal"); }
  void btnMinimizarClick() override { acoes.push_back("compacta"); }
  void btnExpandirClick() override { acoes.push_back("expande"); }
  void InutilizarFaixasPendentes() override { acoes.push_back("faixas"); }
  void AbrirUltimaNFCeParaVisualizacao() override { acoes.push_back("ultima"); }
  void IniciarProcessoTesteParaProducao() override {
    acoes.push_back("teste producao " + std::to_string(agendador->TESTE_PRODUCAO) +
                    (agendador->ENVIAR_NFCE ? " enviando" : " parado"));
  }
  void FecharAplicacao() override { acoes.push_back("fechar"); }

  bool Registrou(const std::string& linha) const {
    return std::find(log.begin(), log.end(), linha) != log.end();
  }
};

class AgendadorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    janela.agendador = &agendador;
    // The heartbeat's pauses move a fixed clock instead of sleeping.
    agendador.Esperar = [this](int ms) {
      esperado += ms;
      relogio.Fixar(inicio + esperado / 86'400'000.0);
    };
  }

  int Valor(const std::string& coluna, int id) {
    return static_cast<int>(
        programa.banco.Inteiro("select " + coluna + " from NFCE where ID = " + std::to_string(id)));
  }
  void Comando(int codigo) {
    programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = " +
                            std::to_string(codigo));
  }
  int PalavraDeComando() {
    return static_cast<int>(
        programa.banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"));
  }
  void Marcar(int id, int statusNfce, int statusEnvio) {
    programa.banco.Executar("update NFCE set STATUS_NFCE = " + std::to_string(statusNfce) +
                            ", STATUS_ENVIO = " + std::to_string(statusEnvio) +
                            " where ID = " + std::to_string(id));
  }

  const TDateTime inicio = EncodeDateTime(2026, 3, 10, 9, 0, 0, 0);
  testing::TRelogioFixo relogio{inicio};
  int64_t esperado = 0;
  teste::TProgramaTeste programa;
  TJanelaTeste janela;
  TAgendadorEnvio agendador{&programa.dm, janela};
};

TEST_F(AgendadorTest, EachTickHandsOneRowOfTheMostUrgentKind) {
  // One row per kind, the kind 0 rows twice so that the lower ID goes first.
  programa.Nota(9, 0, 0);
  programa.Nota(2, 0, 0);
  programa.Nota(3, 0, 5);   // contingency
  programa.Nota(4, 0, 6);   // stored offline
  programa.Nota(5, 0, 3);   // cancellation requested
  programa.Nota(6, 0, 4);   // voiding requested
  programa.Nota(7, 4, 13);  // sent without reply
  programa.Nota(8, 3, 14);  // authorised, substitute issued
  programa.banco.Executar("update NFCE set LOTE_NF = 41 where ID = 4");
  agendador.ComInternet = true;
  janela.ativo = true;
  // Each procedure takes its row out of the queue; a nested tick does nothing.
  std::vector<bool> enviando;
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) {
    enviando.push_back(agendador.EnviandoNFCe);
    agendador.ENVIAR_NFCE = true;
    agendador.TimerCheckNovaNFCeTimer();
    Marcar(e.id, 10, 3);
  };

  std::vector<std::string> ordem;
  for (int tick = 0; tick < 9; ++tick) {
    agendador.TimerCheckNovaNFCeTimer();
    EXPECT_FALSE(agendador.VerificandoNFCe);
    EXPECT_TRUE(janela.ativo) << "the tick switches sending on again";
  }
  const std::vector<TJanelaTeste::TEntrega> esperadas = {
      {"Execute", 2, janela.entregas.at(0).lote},
      {"Execute", 9, janela.entregas.at(1).lote},
      {"executeOffLine", 3, janela.entregas.at(2).lote},
      {"TransmitirContingenciaOffLine", 4, 41},
      {"executeCancelamento", 5, janela.entregas.at(4).lote},
      {"executeInutilizacao", 6, 0},
      {"ConsultarEnviadaSemRetorno", 7, 0},
      {"CancelarPorSubstituicao", 8, 0},
  };
  EXPECT_EQ(janela.entregas, esperadas);
  // Kinds 0 to 4 run as a send; the follow-ups of kinds 5 and 6 do not.
  EXPECT_EQ(enviando, (std::vector<bool>{true, true, true, true, true, true, false, false}));
  // Kinds 0, 1 and 2 get a batch of their own when the row has none.
  for (int i : {0, 1, 2, 4}) EXPECT_GT(janela.entregas[i].lote, 0) << i;
  EXPECT_NE(janela.entregas[0].lote, janela.entregas[1].lote);
  EXPECT_EQ(janela.tipoNFCe, 3);  // kinds 5 and 6 leave the kind as it was
  // The tick counts as running until its very end, so nothing closes the
  // database under its end steps.
  EXPECT_EQ(
      std::count(janela.verificandoAoIniciar.begin(), janela.verificandoAoIniciar.end(), false), 0);
  EXPECT_TRUE(std::any_of(janela.log.begin(), janela.log.end(), [](const std::string& l) {
    return l.starts_with("Enviando NFCe CONTINGENCIA OFFLINE para SEFAZ: ");
  }));
  // The stored offline row was stamped, so a new query waits ten minutes.
  EXPECT_FALSE(programa.banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = 4"));
  // The contingency row is marked again with its reason.
  EXPECT_EQ(programa.banco.Texto("select CONTINGENCIA_MOTIVO from NFCE where ID = 3"),
            "Computador sem conexão com internet");
  EXPECT_EQ(Valor("TIPO_EMISSAO", 3), 9);
  // The last tick found nothing, said so and switched sending on again.
  EXPECT_TRUE(janela.Registrou(" Não existem NFCe para enviar no momento..."));
  EXPECT_FALSE(programa.dm.qryNFCe.Active());
  // Two heartbeats per tick, each lamp yellow then black, with no real wait.
  EXPECT_EQ(janela.pinturasLed.size(), 9u * 4u);
  EXPECT_EQ(esperado, 9 * 4 * 250);
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from STATUS"), 1);
}

TEST_F(AgendadorTest, FollowUpNeedsTheServiceAndAFailedLookupHandsNothing) {
  programa.Nota(7, 4, 13);
  agendador.ComInternet = true;
  janela.statusServico = false;
  agendador.CheckNovaNFCeTimer();
  EXPECT_TRUE(janela.entregas.empty());
  EXPECT_TRUE(janela.ativo);

  // A lookup the database refuses yields -2 and its log line.
  programa.dm.cur_aux.Close();
  programa.dm.ib_Conexao1.Disconnect();
  programa.dm.ib_Conexao.Disconnect();
  EXPECT_EQ(agendador.RetornaIDProximaNFCeEnviar(5), -2);
  EXPECT_TRUE(janela.Registrou(
      "Ocorreu uma falha na tentativa de buscar no Banco de Dados a próxima NFCe para envio."));
}

TEST_F(AgendadorTest, ARowAnotherTillTookIsPassedByWithoutAnErrorLine) {
  // Another till on the same database.
  TDMPrincipal outra(programa.exe);
  outra.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  outra.DataModuleCreate();
  programa.Nota(1, 0, 0);
  programa.Nota(2, 0, 0);
  programa.Nota(3, 0, 5);  // contingency
  programa.Nota(4, 0, 3);  // cancellation requested
  agendador.ComInternet = true;

  // The other till takes row 1 first: this one goes on with row 2.
  ASSERT_TRUE(outra.ReservarNFCe(1, 0));
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 1u);
  EXPECT_EQ(janela.entregas[0].procedimento, "Execute");
  EXPECT_EQ(janela.entregas[0].id, 2);
  EXPECT_EQ(Valor("STATUS_ENVIO", 2), 1);  // held by this monitor now

  // Every new sale taken: the next kind's row is this monitor's work.
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 2u);
  EXPECT_EQ(janela.entregas[1].procedimento, "executeOffLine");
  EXPECT_EQ(janela.entregas[1].id, 3);

  // The point of sale asks for a cancellation over the other till's claim:
  // the row is not taken while that till may still be sending it.
  Marcar(1, 3, 0);
  Marcar(4, 10, 3);
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(janela.entregas.size(), 2u);
  EXPECT_TRUE(janela.mensagens.empty());
  EXPECT_FALSE(std::any_of(janela.log.begin(), janela.log.end(), [](const std::string& l) {
    return l.find("falha") != std::string::npos || l.find("ERRO") != std::string::npos;
  }));

  // The other till stops with its claim on row 1; once older than the
  // follow-up's wait the row is handed to the follow-up.
  programa.banco.Executar(
      "update NFCE set STATUS_ENVIO = 2, HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
      "current_timestamp) where ID = 1");
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 3u);
  EXPECT_EQ(janela.entregas[2].procedimento, "ConsultarEnviadaSemRetorno");
  EXPECT_EQ(janela.entregas[2].id, 1);
}

TEST_F(AgendadorTest, AnOfflineClaimAStoppedMonitorLeftGoesBackToTheQueueWithoutInternet) {
  // Claimed for offline issue by a monitor that stopped while offline.
  programa.Nota(5, 1, 5);
  programa.banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp)");
  agendador.ComInternet = false;
  janela.statusServico = false;
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Valor("STATUS_NFCE", 5) * 10 + Valor("STATUS_ENVIO", 5), 50);
  EXPECT_EQ(programa.banco.Texto("select DESCRICAO from NFCE_HISTORICO where ID_NFCE = 5"),
            HistoricoReservaSemEnvio);
  EXPECT_TRUE(janela.entregas.empty());
  // The next tick issues it offline.
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 1u);
  EXPECT_EQ(janela.entregas[0].procedimento, "executeOffLine");
  EXPECT_EQ(janela.entregas[0].id, 5);
}

TEST_F(AgendadorTest, TheSwitchesOfTheFormerSendThreadsAreCallableAndDoNothing) {
  programa.Nota(1, 0, 0);
  agendador.ComInternet = true;
  agendador.ForcarParadaThreadEnvio();
  agendador.Desliga_ThreadCheckNovaNFCe();
  agendador.Desliga_threadSalvarStatus();
  agendador.Liga_threadSalvarStatus();
  EXPECT_FALSE(agendador.Liga_ThreadQuelvane(1, 1));
  agendador.Create(false, 1, 1);
  agendador.TimerOnEnviaNovaNFCe();
  EXPECT_FALSE(agendador.ExecutarComandoExterno());
  EXPECT_EQ(agendador.threadCheckNovaNFCe, nullptr);
  EXPECT_EQ(agendador.threadSalvarStatus, nullptr);
  EXPECT_TRUE(janela.log.empty());
  EXPECT_TRUE(janela.entregas.empty());
  EXPECT_EQ(janela.iniciou + janela.parou, 0);
  EXPECT_EQ(Valor("STATUS_ENVIO", 1), 0);
}

TEST_F(AgendadorTest, ThreeTicksWithoutInternetMoveTheOldestNewInvoiceToContingency) {
  programa.Nota(11, 0, 0);
  programa.Nota(12, 0, 0);
  agendador.NumRepetChecInternet = 3;
  agendador.ComInternet = false;

  agendador.CheckNovaNFCeTimer();
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Valor("STATUS_NFCE", 11), 0);
  EXPECT_TRUE(janela.entregas.empty());
  EXPECT_FALSE(janela.Registrou(" ERRO >>>>  SEM CONEXÃO INTENET"));

  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Valor("STATUS_NFCE", 11), 5);
  EXPECT_EQ(Valor("STATUS_NFCE", 12), 0);
  EXPECT_EQ(programa.banco.Texto("select CONTINGENCIA_MOTIVO from NFCE where ID = 11"),
            "Computador sem conexão com internet");
  EXPECT_TRUE(janela.Registrou(" ERRO >>>>  SEM CONEXÃO INTENET"));
  EXPECT_EQ(janela.mensagens.back(),
            "popup: <<<< E R R O >>>>|Computador Sem Conexão Com Internet");
  EXPECT_EQ(agendador.ctdCheckInternetAtiva, 3);

  // Every further tick moves one more; the contingency row waits behind the
  // newer new invoice and is generated offline once that one has moved too.
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Valor("STATUS_NFCE", 12), 5);
  EXPECT_TRUE(janela.entregas.empty());
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) { Marcar(e.id, 6, 0); };
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 1u);
  EXPECT_EQ(janela.entregas[0].procedimento, "executeOffLine");
  EXPECT_EQ(janela.entregas[0].id, 11);

  // With the internet back, the counter returns to 0 at the end of the tick.
  agendador.ComInternet = true;
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) { Marcar(e.id, 10, 3); };
  agendador.ctdCheckInternetAtiva = 3;
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(agendador.ctdCheckInternetAtiva, 0);
}

// Before the internet monitor has answered nothing is known to be missing,
// and no notice says otherwise; once it has, the sale put into contingency
// says what was missing: the internet, or only the authority's address.
TEST_F(AgendadorTest, TheNoInternetNoticeWaitsForTheMonitorAndTheReasonSaysWhatWasMissing) {
  agendador.NumRepetChecInternet = 1;
  agendador.ComInternet = false;
  janela.internetVerificada = false;
  agendador.CheckNovaNFCeTimer();
  EXPECT_TRUE(janela.mensagens.empty());

  janela.internetVerificada = true;
  struct Caso {
    bool soAutoridade;
    const char* motivo;
  } casos[] = {{false, "Computador sem conexão com internet"},
               {true, "Sem conexão com o servidor da SEFAZ"}};
  int id = 30;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo);
    janela.soAutoridade = c.soAutoridade;
    janela.mensagens.clear();
    programa.Nota(++id, 0, 0);
    agendador.CheckNovaNFCeTimer();
    EXPECT_EQ(Valor("STATUS_NFCE", id), 5);
    EXPECT_EQ(programa.banco.Texto("select CONTINGENCIA_MOTIVO from NFCE where ID = " +
                                   std::to_string(id)),
              c.motivo);
    EXPECT_NE(std::find(janela.mensagens.begin(), janela.mensagens.end(),
                        "popup: <<<< E R R O >>>>|Computador Sem Conexão Com Internet"),
              janela.mensagens.end());
    Marcar(id, 6, 0);
  }
}

// The authority refuses a normal emission more than five minutes old: a sale
// whose turn comes that late is issued offline with its own time, the
// reason in its row; a fresh one is sent as usual.
TEST_F(AgendadorTest, ASaleWhoseTurnComesPastTheNormalWindowIsIssuedOffline) {
  agendador.ComInternet = true;
  programa.Nota(21, 0, 0);
  programa.Nota(22, 0, 0);
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) { Marcar(e.id, 10, 3); };
  esperado += 3 * 60 * 1000;  // three minutes: still in time
  agendador.CheckNovaNFCeTimer();
  esperado += 2 * 60 * 1000;  // five minutes for the second one
  relogio.Fixar(inicio + esperado / 86'400'000.0);
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 2u);
  EXPECT_EQ(janela.entregas[0].procedimento, "Execute");
  EXPECT_EQ(janela.entregas[0].id, 21);
  EXPECT_EQ(janela.entregas[1].procedimento, "executeOffLine");
  EXPECT_EQ(janela.entregas[1].id, 22);
  EXPECT_EQ(janela.tipoNFCe, 1);
  EXPECT_EQ(Valor("TIPO_EMISSAO", 22), 9);
  EXPECT_EQ(programa.banco.Texto("select CONTINGENCIA_MOTIVO from NFCE where ID = 22"),
            "Venda aguardou além do prazo da SEFAZ para emissão normal: emitida em contingência "
            "off-line");
}

TEST_F(AgendadorTest, AFailingHandOffLeavesSendingStoppedWithTheStep) {
  programa.Nota(7, 0, 0);
  agendador.ComInternet = true;
  janela.ativo = true;
  agendador.ENVIAR_NFCE = true;
  janela.aoEntregar = [](const TJanelaTeste::TEntrega&) {
    throw std::runtime_error("certificado ausente");
  };
  EXPECT_THROW(agendador.TimerCheckNovaNFCeTimer(), std::runtime_error);
  EXPECT_EQ(janela.mensagens.back(), "Erro(NFCe_Enviar7) :certificado ausente");
  EXPECT_FALSE(janela.ativo);
  EXPECT_FALSE(agendador.ENVIAR_NFCE);
  EXPECT_EQ(janela.iniciou, 0);
  EXPECT_FALSE(agendador.VerificandoNFCe);
  EXPECT_FALSE(agendador.EnviandoNFCe);
  EXPECT_TRUE(janela.mostrarLog);
  // Stopped, later timer events do nothing.
  janela.aoEntregar = nullptr;
  agendador.TimerCheckNovaNFCeTimer();
  EXPECT_EQ(janela.entregas.size(), 1u);
}

TEST_F(AgendadorTest, AStopReadWithinATickHoldsOnceTheTickEnds) {
  janela.ativo = true;
  agendador.ENVIAR_NFCE = true;
  agendador.ComInternet = true;
  // The point of sale's stop arrives while an idle tick runs, after the tick
  // has switched sending on again.
  bool lido = false;
  janela.aoAtualizarLed = [&] {
    if (lido || !janela.ativo || !agendador.VerificandoNFCe) return;
    lido = true;
    Comando(1);
    agendador.TimerComandoTimer();
  };
  agendador.TimerCheckNovaNFCeTimer();
  ASSERT_TRUE(lido);
  EXPECT_EQ(PalavraDeComando(), 1);  // read again after the tick
  janela.aoAtualizarLed = nullptr;
  agendador.TimerComandoTimer();
  EXPECT_FALSE(janela.ativo);
  EXPECT_EQ(PalavraDeComando(), 0);
}

TEST_F(AgendadorTest, CommandWord) {
  // 1 while stopped: nothing more, the word stays 1 to be read again.
  Comando(1);
  agendador.TimerComandoTimer();
  EXPECT_FALSE(agendador.ENVIAR_NFCE);
  EXPECT_EQ(PalavraDeComando(), 1);
  EXPECT_EQ(janela.parou, 0);
  // 1 while running: stopped and the word cleared.
  janela.ativo = true;
  agendador.TimerComandoTimer();
  EXPECT_FALSE(janela.ativo);
  EXPECT_EQ(PalavraDeComando(), 0);

  // 2 with a gate that refuses: sending stays off, the word is still cleared.
  janela.gatePassa = false;
  Comando(2);
  agendador.TimerComandoTimer();
  EXPECT_EQ(janela.iniciou, 1);
  EXPECT_TRUE(agendador.ENVIAR_NFCE);
  EXPECT_FALSE(janela.ativo);
  EXPECT_EQ(PalavraDeComando(), 0);

  // 98: the production test runs with sending stopped and leaves it stopped.
  janela.gatePassa = true;
  janela.ativo = true;
  Comando(98);
  agendador.TimerComandoTimer();
  ASSERT_EQ(janela.acoes, std::vector<std::string>{"teste producao 1 parado"});
  EXPECT_EQ(agendador.TESTE_PRODUCAO, 0);
  EXPECT_FALSE(agendador.ENVIAR_NFCE);
  EXPECT_FALSE(janela.ativo);
  EXPECT_EQ(PalavraDeComando(), 0);

  // The window commands and the range voiding.
  const std::pair<int, const char*> janelaCmds[] = {{3, "minimizado"}, {4, "normal"},
                                                    {5, "compacta"},   {6, "expande"},
                                                    {7, "faixas"},     {50, "ultima"}};
  for (const auto& [codigo, acao] : janelaCmds) {
    Comando(codigo);
    agendador.TimerComandoTimer();
    EXPECT_EQ(janela.acoes.back(), acao) << codigo;
    EXPECT_EQ(PalavraDeComando(), 0) << codigo;
  }

  // 99: stop, close without asking, and read no command after it.
  janela.ativo = true;
  Comando(99);
  agendador.TimerComandoTimer();
  EXPECT_EQ(janela.acoes.back(), "fechar");
  EXPECT_FALSE(janela.ativo);
  Comando(4);
  agendador.TimerComandoTimer();
  EXPECT_EQ(janela.acoes.back(), "fechar");
  EXPECT_EQ(PalavraDeComando(), 4);
}

TEST_F(AgendadorTest, DeletingHomologationInvoicesRunsInBothEnvironmentsAndKeepsProduction) {
  // Going live is when a shop clears its test invoices: the word runs with
  // production configured, and production invoices stay.
  for (const int ambiente : {0, 1}) {
    SCOPED_TRACE(ambiente);
    programa.Nota(1, 3, 10);
    programa.Nota(2, 3, 10);
    programa.banco.Executar("update NFCE set TIPO_AMBIENTE = 0 where ID = 2");
    agendador.FAmbienteVar = ambiente;
    Comando(8);
    agendador.TimerComandoTimer();
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where ID = 1"), 0);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where ID = 2"), 1);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_ITEM where ID_NFCE = 2"), 1);
    EXPECT_EQ(PalavraDeComando(), 0);
    programa.banco.Executar("delete from NFCE_HISTORICO");
    for (const char* t : {"NFCE_ITEM_IMPOSTO", "NFCE_ITEM", "NFCE_EMITENTE", "NFCE_DESTINATARIO",
                          "NFCE_PAGAMENTO", "NFCE_TOTAL", "NFCE"})
      programa.banco.Executar(std::string("delete from ") + t);
  }
}

TEST_F(AgendadorTest, AFailingCommandDoesNotBlockTheNextOne) {
  struct TJanelaFalha : TJanelaTeste {
    void MostrarMinimizado() override { throw std::runtime_error("sem janela"); }
  } falha;
  falha.agendador = &agendador;
  TAgendadorEnvio ag{&programa.dm, falha};
  Comando(3);
  EXPECT_THROW(ag.TimerComandoTimer(), std::runtime_error);
  Comando(4);
  ag.TimerComandoTimer();
  EXPECT_EQ(falha.acoes.back(), "normal");
}

// --- the two worker threads ----------------------------------------------------

// Started and left to end, with this (the GUI) thread turning the event loop
// that runs each of their rounds.
void Rodar(TThreadMonitor& thread) {
  thread.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return thread.Finished(); }, 30000));
  thread.WaitFor();
}

TEST_F(AgendadorTest, CheckingThreadRereadsThePendingKindsEachRoundWhileNoOtherLoopRuns) {
  programa.Nota(5, 0, 0);
  const std::thread::id daInterface = std::this_thread::get_id();
  int lampadas = 0;
  janela.aoAtualizarLed = [&] {
    ++lampadas;
    EXPECT_EQ(std::this_thread::get_id(), daInterface);
    EXPECT_TRUE(agendador.ThreadCheckAtiva);
  };
  agendador.ctdCheckThreadBuscaNFCeParou = 5;
  TVerificaNovaNFCeInThread thread(true, 3000, agendador, programa.dm, janela);
  std::vector<int> pausas;  // the second pause ends the loop
  thread.Esperar = [&](int ms) {
    pausas.push_back(ms);
    if (pausas.size() == 2) thread.Terminate();
  };
  Rodar(thread);
  EXPECT_EQ(thread.FatalException(), nullptr);
  EXPECT_EQ(lampadas, 2);
  EXPECT_EQ(pausas, (std::vector<int>{3000, 3000}));
  EXPECT_EQ(agendador.ctdCheckThreadBuscaNFCeParou, 0);
  EXPECT_TRUE(programa.dm.TiposNfce.ENVIAR);
  EXPECT_FALSE(agendador.ThreadCheckAtiva);

  // Another loop running, or the window closing: nothing is done.
  for (const auto& [tag, ativa] : {std::pair{1, true}, std::pair{10, false}}) {
    janela.Tag = tag;
    agendador.ThreadCheckAtiva = ativa;
    TVerificaNovaNFCeInThread outra(true, 3000, agendador, programa.dm, janela);
    outra.Esperar = [&](int) {
      ADD_FAILURE() << "a round ran";
      outra.Terminate();
    };
    Rodar(outra);
    EXPECT_EQ(lampadas, 2);
    EXPECT_EQ(agendador.ThreadCheckAtiva, ativa);
  }
}

TEST_F(AgendadorTest, StatusThreadWritesTheHeartbeatWithItsLampUntilTheDatabaseRefusesIt) {
  agendador.ctdCheckSalvarStatusON = 1;
  std::vector<std::string> lampada;
  const auto pintar = [&](bool aceso) { lampada.push_back(aceso ? "amarelo" : "preto"); };
  TSalvarStatusExecucaoThread thread(true, 1000, pintar, agendador, programa.dm, janela);
  thread.Intervalo(2000);
  std::vector<int> pausas;  // the fourth pause ends the loop
  thread.Esperar = [&](int ms) {
    pausas.push_back(ms);
    if (pausas.size() == 4) thread.Terminate();
  };
  Rodar(thread);
  EXPECT_EQ(thread.FatalException(), nullptr);
  EXPECT_EQ(pausas, (std::vector<int>{250, 2000, 250, 2000}));
  EXPECT_EQ(lampada, (std::vector<std::string>{"amarelo", "preto", "amarelo", "preto"}));
  EXPECT_EQ(agendador.ctdCheckSalvarStatusON, 0);  // counted down, never below 0
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from STATUS"), 1);
  EXPECT_FALSE(agendador.ThreadStatusAtiva);

  // A refused heartbeat is told, restarts the process and ends the loop.
  programa.banco.Executar("CREATE EXCEPTION E_BATIMENTO 'batimento recusado'");
  programa.banco.Executar(
      "CREATE TRIGGER RECUSA_BATIMENTO FOR STATUS BEFORE INSERT OR UPDATE AS BEGIN "
      "EXCEPTION E_BATIMENTO; END");
  programa.dm.ReiniciarConexaoBancoDados();  // its heartbeat statement is prepared anew
  TSalvarStatusExecucaoThread recusado(true, 1000, pintar, agendador, programa.dm, janela);
  recusado.Esperar = [&](int) {
    ADD_FAILURE() << "a pause after the refusal";
    recusado.Terminate();
  };
  Rodar(recusado);
  EXPECT_NE(recusado.FatalException(), nullptr);
  ASSERT_FALSE(janela.mensagens.empty());
  EXPECT_EQ(janela.mensagens.front(), "ERRO -> Falha ao tentar setar Status = ON");
  EXPECT_TRUE(janela.Registrou(" <<<  REINICIANDO  PROCESSO  >>>"));
  EXPECT_FALSE(agendador.ThreadStatusAtiva);
  EXPECT_EQ(lampada.back(), "amarelo");
}

// The window whose new invoices go through the real send procedure to the
// tax-authority stand-in.
class TickComAutoridadeTest : public teste::EnvioComAutoridadeTest {
 protected:
  void SetUp() override {
    EnvioComAutoridadeTest::SetUp();
    janela.agendador = &agendador;
    agendador.Esperar = [](int) {};
    agendador.ComInternet = true;
  }

  struct TJanelaComEnvio : TJanelaTeste {
    TEnvioNFCe* envio = nullptr;
    void Execute(int id, int lote, TpcnTipoEmissao t) override {
      TJanelaTeste::Execute(id, lote, t);
      envio->Execute(id, lote, t);
    }
    TEnvioNFCe* ProcedimentoEnvio() override { return envio; }
  };

  TJanelaComEnvio janela;
  TAgendadorEnvio agendador{&programa.dm, janela};
};

TEST_F(TickComAutoridadeTest, ANewSaleIsAuthorisedByOneTickAndAnUnansweredOneIsFollowedUp) {
  janela.envio = &envio;
  teste::InserirVenda(programa.banco, {.id = 1});
  teste::InserirVenda(programa.banco, {.id = 2});

  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 3);
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 10);
  EXPECT_EQ(Coluna(2, "STATUS_NFCE"), 0);
  EXPECT_GT(Coluna(1, "LOTE_NF"), 0);

  // The answer is lost: the invoice may have been authorised, so it waits
  // for a query instead of being sent again.
  autoridade.SetFault("NFeAutorizacao4", {authority::TFaultKind::AuthorisedReplyLost});
  agendador.CheckNovaNFCeTimer();
  EXPECT_EQ(Coluna(2, "STATUS_ENVIO"), 4);
  EXPECT_EQ(Coluna(2, "STATUS_NFCE"), 13);
  // The request may still be on its way: its key is asked about only once
  // the follow-up's wait has passed.
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 2u);
  programa.banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp)");
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 3u);
  EXPECT_EQ(janela.entregas[2].procedimento, "ConsultarEnviadaSemRetorno");
  EXPECT_EQ(janela.entregas[2].id, 2);
  EXPECT_TRUE(janela.ativo);
}

// The authority cannot be reached although the internet probe finds the
// network: nothing left, so the sale goes back to the queue and is tried
// again; once the rule's count of ticks has passed it is issued offline, and
// a minute later the authority is asked again.
TEST_F(TickComAutoridadeTest, AnAuthorityOutOfReachGetsTheSaleBackToTheQueueThenIssuedOffline) {
  janela.envio = &envio;
  TDateTime agora = Now();
  testing::TRelogioFixo relogio(agora);
  agendador.NumRepetChecInternet = 3;
  teste::InserirVenda(programa.banco, {.id = 1});
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) {
    if (e.procedimento == "executeOffLine")
      programa.banco.Executar("update NFCE set STATUS_NFCE = 6, STATUS_ENVIO = 0 where ID = " +
                              std::to_string(e.id));
  };
  autoridade.Stop();
  for (int tick = 1; tick <= 2; ++tick) {
    agendador.CheckNovaNFCeTimer();
    EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 0);
    EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 0);
    EXPECT_TRUE(envio.AutoridadeInalcancavel);
    EXPECT_EQ(agendador.ctdCheckInternetAtiva, tick);
  }
  const std::vector<std::string> h = Historico(1);
  EXPECT_EQ(std::count(h.begin(), h.end(),
                       "Sem conexão com a SEFAZ; nada foi enviado e a NFCe volta para a fila.|2"),
            2)
      << JoinLines(h);
  EXPECT_TRUE(NoLog("12029 - "));
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 3u);
  EXPECT_EQ(janela.entregas[2].procedimento, "executeOffLine");
  EXPECT_EQ(janela.entregas[2].id, 1);
  EXPECT_EQ(Texto(1, "CONTINGENCIA_MOTIVO"), "Sem conexão com o servidor da SEFAZ");
  EXPECT_EQ(Coluna(1, "TIPO_EMISSAO"), 9);
  EXPECT_TRUE(janela.Registrou(" ERRO >>>>  SEM CONEXÃO COM A SEFAZ"));

  // Back, but not asked yet: the stored invoice waits, a new sale goes offline.
  autoridade.Start();
  teste::InserirVenda(programa.banco, {.id = 2});
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 4u);
  EXPECT_EQ(janela.entregas[3].procedimento, "executeOffLine");
  // A minute later it is asked, answers, and sending goes on as before.
  agora += 61.0 / 86400;
  relogio.Fixar(agora);
  teste::InserirVenda(programa.banco, {.id = 3});
  agendador.CheckNovaNFCeTimer();
  EXPECT_FALSE(envio.AutoridadeInalcancavel);
  ASSERT_EQ(janela.entregas.size(), 5u);
  EXPECT_EQ(janela.entregas[4].procedimento, "Execute");
  EXPECT_EQ(Coluna(3, "STATUS_NFCE"), 10);
  EXPECT_EQ(agendador.ctdCheckInternetAtiva, 0);
}

// The shop's server dies while the monitor runs: the heartbeat's failure
// restarts the connection and sending stops; what was written before stays
// whole and nothing else was written.
TEST(AgendadorServidorTest, ALostServerRestartsTheConnectionAndLeavesNoRowHalfWritten) {
  if (const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel(); !motivo.empty())
    GTEST_SKIP() << motivo;
  constexpr char kSenha[] = "segredo";
  teste::TServidorFirebird servidor(kSenha);
  TFbParametrosConexao p;
  p.Protocolo = TFbProtocolo::TcpIp;
  p.Servidor = servidor.Host();
  p.Caminho = servidor.Pasta() + "nfce.fdb";
  p.Senha = kSenha;
  teste::TBancoTeste banco(p);
  teste::InserirNota(banco, {.Id = 8});
  teste::InserirNota(banco, {.Id = 9});
  teste::TPastaTemporaria programa;
  GravarEmArquivo(programa.Caminho() + "Quelvane", "");
  GravarEmArquivo(programa.Caminho() + "BancoDados.ini",
                  "[Quelvane]\r\nServidor=1\r\nNomeServidor=" + servidor.Host() +
                      "\r\nArquivo=" + p.Caminho + "\r\nUsuario=SYSDBA\r\nSenha=" +
                      EmbaralhaSenha(Utf8ParaAnsi(kSenha), ChaveSenhaBancoDados) + "\r\n");

  TDMPrincipal dm(programa.Caminho() + "Quelvane");
  std::vector<std::string> errosBanco;
  dm.MostrarErro = [&](const std::string& t) { errosBanco.push_back(t); };
  dm.PerguntarSimNao = [](const std::string&) { return false; };
  // The program would end here; the test carries on to watch the tick.
  dm.EncerrarProcesso = [](int) {};
  dm.DataModuleCreate();
  ASSERT_TRUE(dm.ib_Conexao1.Connected());

  TJanelaTeste janela;
  TAgendadorEnvio agendador(&dm, janela);
  janela.agendador = &agendador;
  agendador.Esperar = [](int) {};
  agendador.ComInternet = true;
  // The send procedure writes its whole outcome to the open row.
  janela.aoEntregar = [&](const TJanelaTeste::TEntrega& e) {
    ASSERT_TRUE(dm.AbrirTabelasParaEnvio(e.id));
    ASSERT_TRUE(dm.GravaRetornoSEFAZ_OK("", "135260000000001", "K", "Q", e.id, 10, 3, "<retorno/>",
                                        "<NFe/>", true));
  };
  agendador.CheckNovaNFCeTimer();
  ASSERT_EQ(janela.entregas.size(), 1u);
  ASSERT_TRUE(janela.ativo);

  // The next tick's lamps are refreshed just before the heartbeat.
  banco.Conexao.Disconnect();
  bool derrubado = false;
  janela.aoAtualizarLed = [&] {
    if (!derrubado) servidor.Derrubar();
    derrubado = true;
  };
  EXPECT_ANY_THROW(agendador.TimerCheckNovaNFCeTimer());
  EXPECT_EQ(janela.entregas.size(), 1u);
  ASSERT_EQ(janela.mensagens.size(), 3u);
  EXPECT_EQ(janela.mensagens[0], "ERRO -> Falha ao tentar setar Status = ON");
  EXPECT_TRUE(janela.mensagens[1].starts_with("popup: <<<  REINICIANDO  PROCESSO  >>>|"));
  // The reconnection fails too while the server is away; the tick says so.
  EXPECT_TRUE(janela.mensagens[2].starts_with("Erro(0) :")) << janela.mensagens[2];
  for (const char* linha : {" <<<  REINICIANDO  PROCESSO  >>>", " REINICIANDO CONEXÃO BANCO DADOS"})
    EXPECT_TRUE(janela.Registrou(linha)) << linha;
  EXPECT_EQ(janela.acoes, std::vector<std::string>{"DesligaChecagem"});
  EXPECT_FALSE(errosBanco.empty());
  EXPECT_FALSE(agendador.VerificandoNFCe);
  EXPECT_FALSE(janela.ativo);

  // The file as the server left it.
  TFbParametrosConexao local;
  local.Caminho = p.Caminho;
  local.Senha = kSenha;
  TFbAttachment arquivo;
  arquivo.Parametros = local;
  arquivo.Connect();
  TFbTransaction tr(arquivo, true);
  const auto linha = [&](int id) {
    TFbQuery q(arquivo, tr,
               "select STATUS_NFCE, STATUS_ENVIO, NUMERO_PROTOCOLO, XML_SEFAZ_OK from NFCE "
               "where ID = " +
                   std::to_string(id));
    q.Open();
    return std::to_string(q.Fields(0).AsInt64()) + "/" + std::to_string(q.Fields(1).AsInt64()) +
           "/" + q.Fields(2).AsString() + "/" + q.Fields(3).AsString();
  };
  EXPECT_EQ(linha(8), "10/3/135260000000001/<retorno/>");
  EXPECT_EQ(linha(9), "0/0//");
  tr.Rollback();
  arquivo.Disconnect();
}

}  // namespace
}  // namespace nfe
