#include "monitor/teste_producao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "client/vevu_nfe.h"
#include "monitor/agendador_envio.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/testing/dialogos_teste.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/venda_teste.h"
#include "platform/date_time.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

using authority::TFaultKind;

// The window as the command tick sees it: command 98 reaches the production
// test; everything else is only recorded.
class TJanelaTeste : public TJanelaEnvio {
 public:
  TTesteProducao* teste = nullptr;
  std::vector<std::string> acoes;

  int TagJanela() const override { return 1; }
  bool MostrarLog() const override { return true; }
  void SetMostrarLog(bool) override {}
  bool EnvioAtivo() const override { return false; }
  void iniciaProcessoEnvio() override { acoes.push_back("inicia"); }
  void finalizaProcessoEnvio() override {}
  void DesligaChecagemNovaNFCe() override {}
  void AtualizaLed() override {}
  void PintarLedAtivo(bool) override {}
  void ShowLogTela(const std::string&) override {}
  void ShowPopUp(const std::string&, const std::string&, int, int) override {}
  void MostrarVerificando(const std::string&) override {}
  void MostrarMensagemErro(const std::string& texto) override { acoes.push_back(texto); }
  void SetarTipoNFCeParaEnvio(int) override {}
  void Execute(int, int, TpcnTipoEmissao) override {}
  int executeOffLine(int, int, TpcnTipoEmissao) override { return 0; }
  void TransmitirContingenciaOffLine(int, int) override {}
  void executeCancelamento(int, int, const std::string&) override {}
  void executeInutilizacao(int, const std::string&) override {}
  bool CheckStatusServicoSEFAZ(std::string&) override { return true; }
  void ConsultarEnviadaSemRetorno(int) override {}
  void CancelarPorSubstituicao(int) override {}
  void MostrarMinimizado() override {}
  void MostrarNormal() override {}
  void btnMinimizarClick() override {}
  void btnExpandirClick() override {}
  void InutilizarFaixasPendentes() override {}
  void AbrirUltimaNFCeParaVisualizacao() override {}
  void IniciarProcessoTesteParaProducao() override { teste->IniciarProcessoTesteParaProducao(); }
  void FecharAplicacao() override {}
};

class TesteProducaoTest : public teste::EnvioComAutoridadeTest {
 protected:
  void SetUp() override {
    EnvioComAutoridadeTest::SetUp();
    janela.teste = &teste;
    envio.ShowLogTela = [this](const std::string& l) { log.push_back(l); };
    teste.TesteEmAndamento = [this] { return agendador.TESTE_PRODUCAO != 0; };
    teste.ComInternet = [this] { return agendador.ComInternet; };
    teste.ExpandirJanela = [this] { janela.acoes.push_back("expande"); };
    teste.RelerConfiguracao = [this] { janela.acoes.push_back("rele configuracao"); };
    teste.MostrarAviso = [this](const std::string& titulo, const std::string& texto) {
      janela.acoes.push_back(titulo + ": " + texto);
    };
    // The list newest first, as a shop may order it.
    teste.FiltrarTodasNFCe = [this] { programa.dm.AtualizaFiltroListagem(0, 1, "", ""); };
    teste.PreparaNFCeParaEnvio = [this](int id, int status) {
      programa.dm.SetarManualNFCeParaEnvio(id, status);
    };
    teste.AlterarStatusNFCeContingencia = [this](int id, int status, const std::string& motivo) {
      return agendador.AlterarStatusNFCeContingencia(id, status, motivo);
    };
    // The pauses between the steps are counted, never slept; a case may
    // change the world during one.
    teste.Esperar = [this](int ms) {
      esperas.push_back(ms);
      if (aoEsperar) aoEsperar();
    };
    teste.IntervaloStatusON = 2000;
    UiHooks().MostrarAguarde = [this](const std::string& t) { aguarde.push_back(t); };
    agendador.ComInternet = true;
  }
  void TearDown() override {
    UiHooks().MostrarAguarde = nullptr;
    EnvioComAutoridadeTest::TearDown();
  }

  // The point of sale's three test invoices, numbers (and COD_NF) base + 1
  // to base + 3, in homologation and waiting to be sent.
  void PrepararNotasDeTeste(int base) {
    for (int id = base + 1; id <= base + 3; ++id) teste::InserirVenda(programa.banco, {.id = id});
  }
  // Command 98 as the point of sale writes it, read by one command tick.
  void Comando98() {
    programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 98");
    agendador.TimerComandoTimer();
    programa.dm.FecharTabelas();
  }
  int Veredito() {
    return static_cast<int>(programa.banco.Inteiro("select TESTE_PRODUCAO from NFCE_CONFIGURACAO"));
  }
  int64_t Notas() { return programa.banco.Inteiro("select count(*) from NFCE"); }
  std::string Estado(int64_t id) {
    return std::to_string(Coluna(id, "STATUS_NFCE")) + "/" +
           std::to_string(Coluna(id, "STATUS_ENVIO"));
  }
  size_t Pedidos(const std::string& servico) {
    const auto& x = autoridade.Exchanges();
    return static_cast<size_t>(
        std::count_if(x.begin(), x.end(), [&](const auto& e) { return e.service == servico; }));
  }
  bool Registrou(const std::string& linha) const {
    return std::find(log.begin(), log.end(), linha) != log.end();
  }

  TOperacoesNFCe operacoes{envio, programa.dm, componente};
  TTesteProducao teste{envio, operacoes, programa.dm};
  TJanelaTeste janela;
  TAgendadorEnvio agendador{&programa.dm, janela};
  std::vector<std::string> log, aguarde;
  std::vector<int> esperas;
  std::function<void()> aoEsperar;
};

TEST_F(TesteProducaoTest, TheWholeCyclePassesOnThePointOfSalesRowsAndPurgesThem) {
  // The till's clock, not the database server's, dates what the test writes.
  const TDateTime agora = IncSecond(std::trunc(Now() * 86400) / 86400, -90);
  testing::TRelogioFixo relogio(agora);
  // A sale of the shop in production, before the test invoices.
  teste::InserirVenda(programa.banco, {.id = 1, .tipoAmbiente = 0});
  programa.banco.Executar(
      "update NFCE set STATUS_ENVIO = 3, STATUS_NFCE = 10, CHAVE_NFCE = "
      "'35260311222333000181650010000000011000000019', NUMERO_PROTOCOLO = '135260000000001' "
      "where ID = 1");
  PrepararNotasDeTeste(1);
  // Each row as the step before the pause left it.
  std::vector<std::string> estados;
  std::string dataContingencia;
  aoEsperar = [&] {
    if (estados.size() < 3) estados.push_back(Estado(2) + " " + Estado(3) + " " + Estado(4));
    if (estados.size() == 3 && dataContingencia.empty())
      dataContingencia =
          programa.banco.Texto("select CONTINGENCIA_DATA from NFCE where ID = 3").substr(0, 19);
  };
  Comando98();

  EXPECT_EQ(Veredito(), 1);
  EXPECT_EQ(Pedidos("NFeAutorizacao4"), 2u);     // step 1 and step 3's stored invoice
  EXPECT_EQ(Pedidos("NFeRecepcaoEvento4"), 1u);  // step 2
  EXPECT_EQ(Pedidos("NFeInutilizacao4"), 1u);    // step 4
  for (const char* banner : {"************* INICIANDO ENVIO NFC-e NOVA - TESTE ************",
                             "************ INICIANDO CANCELAMENTO NFC-e - TESTE ***********",
                             "************ INICIANDO CONTINGENCIA NFC-e - TESTE ***********",
                             "************ INICIANDO INUTILIZAÇÃO NFC-e - TESTE ***********",
                             "< TESTE PARA INÍCIO DE PRODUÇÃO REALIZADOS COM SUCESSO !!! >"})
    EXPECT_TRUE(Registrou(banner)) << banner;
  // The third row from the end sent and cancelled, the next one issued
  // offline and sent, the last one voided.
  EXPECT_EQ(estados, (std::vector<std::string>{"10/3 0/0 0/0", "11/3 0/0 0/0", "11/3 10/3 0/0"}));
  // The offline invoice carries its contingency's time and reason.
  EXPECT_EQ(dataContingencia, FormatDateTime("dd/mm/yyyy hh:nn:ss", agora));
  const auto& x = autoridade.Exchanges();
  const auto offline = std::find_if(x.begin(), x.end(), [](const auto& e) {
    return e.service == "NFeAutorizacao4" &&
           e.request.find("<tpEmis>9</tpEmis>") != std::string::npos;
  });
  ASSERT_NE(offline, x.end());
  EXPECT_NE(offline->request.find("<dhCont>" + FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", agora)),
            std::string::npos);
  EXPECT_NE(offline->request.find("<xJust>Computador Sem Conexao Com Internet</xJust>"),
            std::string::npos);
  // The configured interval after each of the first three steps.
  EXPECT_EQ(std::count(esperas.begin(), esperas.end(), 2000), 3);
  // The homologation invoices purged by the shared database's own procedure;
  // the shop's sale kept as it was and never sent.
  EXPECT_EQ(aguarde.back(), "Arquivos de Testes (Homologação) excluídos com Sucesso !!!!");
  EXPECT_EQ(Notas(), 1);
  EXPECT_EQ(Estado(1), "10/3");
  for (const auto& e : x)
    EXPECT_EQ(e.request.find("35260311222333000181650010000000011000000019"), std::string::npos);
  EXPECT_EQ(janela.acoes, (std::vector<std::string>{"expande", "rele configuracao"}));
  EXPECT_EQ(agendador.TESTE_PRODUCAO, 0);
}

// Every row of the cycle is checked before the first step, those that steps 3
// and 4 reach by COD_NF included: a missing row, a broken link or a row that
// is not a test invoice fails the test, sending nothing. The point of sale
// waits for a verdict: 2 is stored, before the warning waits for the
// operator.
TEST_F(TesteProducaoTest, RowsThatAreNotUnsentTestInvoicesFailItBeforeAnythingIsSent) {
  struct Caso {
    const char* nome;
    std::string alteracao;  // on the rows 11 to 13 the point of sale prepared
    int codigo;             // a broken link to step 3's row 7, to step 4's 12
    std::string aviso;      // after "Teste de produção não iniciado:\r\n\r\n"
  };
  const std::vector<Caso> casos = {
      {"a sale in production",
       "update NFCE set TIPO_AMBIENTE = 0 where ID = 11",
       1,
       "NFC-e número 11 (ID = 11), passo 1 e 2 (envio e cancelamento): não é de homologação "
       "(TIPO_AMBIENTE 0)."},
      {"an authorised sale",
       "update NFCE set STATUS_ENVIO = 3, STATUS_NFCE = 10, NUMERO_PROTOCOLO = '135260000000012' "
       "where ID = 12",
       1,
       "NFC-e número 12 (ID = 12), passo 3 (contingência): já tem protocolo na SEFAZ "
       "(135260000000012)."},
      {"a sale sent without reply",
       "update NFCE set CHAVE_NFCE = '3526' where ID = 13",
       1,
       "NFC-e número 13 (ID = 13), passo 4 (inutilização): já tem chave de acesso (3526)."},
      {"a cancellation asked for",
       "update NFCE set STATUS_NFCE = 3 where ID in (11, 13)",
       1,
       "NFC-e número 11 (ID = 11), passo 1 e 2 (envio e cancelamento): não está aguardando envio "
       "como NFC-e nova (STATUS_NFCE 3, STATUS_ENVIO 0).\r\nNFC-e número 13 (ID = 13), passo 4 "
       "(inutilização): não está aguardando envio como NFC-e nova (STATUS_NFCE 3, STATUS_ENVIO "
       "0)."},
      {"no row at all", "delete from NFCE", 1, "Nenhuma NFC-e de teste na lista do período."},
      {"no row after step 1's number",
       "update NFCE set COD_NF = 999 where ID = 12",
       7,
       "Passo 3 (contingência): Não Localizado a proxima NFCe para teste. Procurado COD_NF 12 "
       "(NUMERO_NF 11 + 1); após a NFC-e número 11 a lista tem: número 12 (ID = 12, COD_NF 999), "
       "número 13 (ID = 13, COD_NF 13)."},
      {"no row after step 3's number",
       "update NFCE set COD_NF = 999 where ID = 13",
       12,
       "Passo 4 (inutilização): Não Localizado a proxima NFCe para teste. Procurado COD_NF 13 "
       "(NUMERO_NF 12 + 1); após a NFC-e número 12 a lista tem: número 13 (ID = 13, COD_NF "
       "999)."},
      {"nothing after step 3's number",
       "update NFCE set COD_NF = case ID when 12 then 999 when 13 then 12 else COD_NF end",
       12,
       "Passo 4 (inutilização): Não Localizado a proxima NFCe para teste. Procurado COD_NF 14 "
       "(NUMERO_NF 13 + 1); a lista não tem NFC-e de número maior que 13."},
      {"two rows after step 3's number",
       "update NFCE set COD_NF = 12 where ID = 13",
       7,
       "Passo 3 (contingência): COD_NF 12 (NUMERO_NF 11 + 1) em mais de uma NFC-e da lista: "
       "número 12 (ID = 12, COD_NF 12), número 13 (ID = 13, COD_NF 12)."},
      {"step 4 back on step 1's row",
       "update NFCE set COD_NF = case ID when 11 then 13 when 13 then 99 else COD_NF end",
       12,
       "Passo 4 (inutilização): a NFC-e de COD_NF 13 (NUMERO_NF 12 + 1) é a de número 11 (ID = "
       "11, COD_NF 13), já usada no passo 1 e 2 (envio e cancelamento)."},
      {"a broken link and a sale in production",
       "update NFCE set COD_NF = 999, TIPO_AMBIENTE = 0 where ID = 11 or ID = 12",
       1,
       "NFC-e número 11 (ID = 11), passo 1 e 2 (envio e cancelamento): não é de homologação "
       "(TIPO_AMBIENTE 0).\r\nPasso 3 (contingência): Não Localizado a proxima NFCe para teste. "
       "Procurado COD_NF 12 (NUMERO_NF 11 + 1); após a NFC-e número 11 a lista tem: número 12 "
       "(ID = 12, COD_NF 999), número 13 (ID = 13, COD_NF 13)."},
  };
  // The verdict when the warning opens.
  std::vector<int> veredictosNoAviso;
  teste.MostrarAviso = [&](const std::string& titulo, const std::string& texto) {
    veredictosNoAviso.push_back(Veredito());
    janela.acoes.push_back(titulo + ": " + texto);
  };
  const auto falhou = [&](int codigo, const std::string& aviso) {
    EXPECT_EQ(janela.acoes.back(), "ATENÇÃO: Teste de produção não iniciado:\r\n\r\n" + aviso);
    EXPECT_EQ(Veredito(), 2);
    EXPECT_EQ(veredictosNoAviso, std::vector<int>{2});
    EXPECT_TRUE(Registrou(" > Código do Erro: " + std::to_string(codigo)));
    EXPECT_TRUE(Registrou(" > Motivo do Erro: < E R R O > Teste de produção não iniciado:\r\n" +
                          aviso));
    EXPECT_TRUE(autoridade.Exchanges().empty());
    veredictosNoAviso.clear();
    log.clear();
    programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = 0");
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    programa.banco.Executar("delete from NFCE_HISTORICO");
    for (const char* t : {"NFCE_ITEM_IMPOSTO", "NFCE_ITEM", "NFCE_EMITENTE", "NFCE_DESTINATARIO",
                          "NFCE_PAGAMENTO", "NFCE_TOTAL", "NFCE"})
      programa.banco.Executar(std::string("delete from ") + t);
    PrepararNotasDeTeste(10);
    programa.banco.Executar(c.alteracao);
    const char* estados =
        "select coalesce(sum(ID * 10000 + STATUS_NFCE * 100 + STATUS_ENVIO), 0) from NFCE";
    const int64_t antes = programa.banco.Inteiro(estados);

    Comando98();
    falhou(c.codigo, c.aviso);
    EXPECT_EQ(programa.banco.Inteiro(estados), antes);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO"), 0);
  }

  // The settings lack something: the test says what and fails as well.
  PrepararNotasDeTeste(20);
  teste.FalhaConfiguracao = [] {
    return std::string("Erro ao ler certificado: senha do certificado digital incorreta.");
  };
  Comando98();
  falhou(1, "Erro ao ler certificado: senha do certificado digital incorreta.");
}

TEST_F(TesteProducaoTest, AFailureAtEachStepEndsTheCycleWithItsCodeAndVerdict2) {
  int base = 0;  // ID and number before the first test row of a case
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    int codigo;
    std::string motivo;  // its beginning
    // Test row (1 to 3) and its STATUS_NFCE/STATUS_ENVIO afterwards.
    std::vector<std::pair<int, std::string>> estados;
  };
  const std::vector<Caso> casos = {
      {"no internet before step 1",
       [this] { agendador.ComInternet = false; },
       2,
       "< E R R O > Computador Sem Conexão Com Internet",
       {{1, "0/0"}}},
      {"authorisation denied",
       [this] { autoridade.SetFault("NFeAutorizacao4", TFaultKind::Denied110); },
       3,
       "< E R R O > Ocorreu uma falha no envio NORMAL da NFC-e (Passo 1)",
       {{1, "1/4"}}},
      {"internet lost after step 1",
       [this] { aoEsperar = [this] { agendador.ComInternet = false; }; },
       4,
       "< E R R O > Computador Sem Conexão Com Internet",
       {{1, "10/3"}}},
      // An event or a voiding request whose answer was lost is left to the
      // follow-up (STATUS_ENVIO 2), never recorded as refused.
      {"cancellation event faulted",
       [this] { autoridade.SetFault("NFeRecepcaoEvento4", TFaultKind::Http500SoapFault); },
       5,
       "< E R R O > Ocorreu uma falha no Cancelamento NORMAL da NFC-e (Passo 2)",
       {{1, "3/2"}}},
      {"offline invoice that cannot be filled",
       [&] {
         programa.banco.Executar("delete from NFCE_EMITENTE where ID_NFCE = " +
                                 std::to_string(base + 2));
       },
       10,
       "< E R R O > Ocorreu uma falha no Envio em CONTINGENCIA da NFC-e (Passo 3)\r\n",
       {{1, "11/3"}, {2, "1/4"}}},
      {"voiding faulted",
       [this] { autoridade.SetFault("NFeInutilizacao4", TFaultKind::Http500SoapFault); },
       14,
       "< E R R O > Ocorreu uma falha na INUTILIZAÇÃO da NFC-e (Passo 4)",
       {{2, "10/3"}, {3, "4/2"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts from the point of sale's fresh rows and no verdict,
    // with fresh numbers: the authority remembers the ones it has seen.
    programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = 0");
    base += 10;
    PrepararNotasDeTeste(base);
    autoridade.ClearFaults();
    agendador.ComInternet = true;
    aoEsperar = nullptr;
    log.clear();
    c.preparar();

    Comando98();
    EXPECT_EQ(Veredito(), 2);
    EXPECT_TRUE(Registrou(" > Código do Erro: " + std::to_string(c.codigo)));
    const auto motivo = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind(" > Motivo do Erro: ", 0) == 0;
    });
    ASSERT_NE(motivo, log.end());
    EXPECT_EQ(motivo->substr(19, c.motivo.size()), c.motivo);
    for (const auto& [linha, estado] : c.estados) EXPECT_EQ(Estado(base + linha), estado) << linha;
    // Later steps are not attempted, and nothing is purged.
    EXPECT_FALSE(Registrou("< TESTE PARA INÍCIO DE PRODUÇÃO REALIZADOS COM SUCESSO !!! >"));
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where ID > " + std::to_string(base)),
              3);
  }
}

TEST_F(TesteProducaoTest, AStoredVerdictOrProductionSendsNothing) {
  // A verdict already stored is only shown.
  for (int veredito : {1, 2}) {
    programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = " +
                            std::to_string(veredito));
    Comando98();
    EXPECT_EQ(Veredito(), veredito);
    EXPECT_EQ(esperas, std::vector<int>{5000});
    esperas.clear();
  }
  EXPECT_EQ(aguarde,
            (std::vector<std::string>{
                "TESTE DE ENVIO DE NFC-e PARA PRODUÇÃO JÁ REALIZADO COM SUCESSO !!!",
                "Teste de envio de NFC-e para Produção já realizado e com *** ERROS *** !!!"}));

  // Production configured: the warning only, and no verdict.
  programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = 0");
  envio.FAmbienteVar = 0;
  Comando98();
  EXPECT_EQ(Veredito(), 0);
  EXPECT_EQ(janela.acoes.back(),
            "ATENÇÃO: Para realizar os Testes de Produção é necessário configurar o programa para "
            "envio em HOMOLOGAÇÃO.");
  EXPECT_TRUE(autoridade.Exchanges().empty());
}

TEST(TesteProducaoJanelaTest, TheWindowReReadsItsSettingsAndRefusesProduction) {
  InstalarGanchosInterface();
  teste::TProgramaTeste programa;
  teste::TRespostasDialogos respostas;
  TConfiguracaoMonitor cfg;
  cfg.Ambiente = 0;  // production, as the re-read settings say
  GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(programa.exe), cfg);
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;
  janela.Esperar = nullptr;
  janela.FAmbienteVar = 1;

  programa.banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 98");
  janela.TimerComandoTimer();

  bool avisou = false;
  for (const TDialogo& d : respostas.Dialogos)
    avisou |= d.Titulo == "ATENÇÃO" &&
              d.Texto ==
                  "Para realizar os Testes de Produção é necessário configurar o programa para "
                  "envio em HOMOLOGAÇÃO.";
  EXPECT_TRUE(avisou);
  EXPECT_EQ(programa.banco.Inteiro("select TESTE_PRODUCAO from NFCE_CONFIGURACAO"), 0);
  // Left expanded, no longer on top, and the test no longer running.
  EXPECT_FALSE(janela.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(janela.TESTE_PRODUCAO, 0);
  UiHooks() = {};
}

}  // namespace
}  // namespace nfe
