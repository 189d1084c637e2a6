#include "monitor/teste_producao.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    teste.FiltrarTodasNFCe = [this] { programa.dm.AtualizaFiltroListagem(0, 0, "", ""); };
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
    // The shop's own sales, which the test must never touch: one authorised,
    // one waiting to be sent, one in production.
    for (int id = 1; id <= 3; ++id) teste::InserirVenda(programa.banco, {.id = id});
    programa.banco.Executar(
        "update NFCE set STATUS_ENVIO = 3, STATUS_NFCE = 10, CHAVE_NFCE = "
        "'35260311222333000181650010000000011000000019', NUMERO_PROTOCOLO = '135260000000001' "
        "where ID = 1");
    programa.banco.Executar("update NFCE set TIPO_AMBIENTE = 0 where ID = 3");
    vendas = VendasDaLoja();
  }
  // Every column of the shop's sales and how many detail and history rows
  // each has.
  std::string VendasDaLoja() {
    std::string r;
    for (int id = 1; id <= 3; ++id) {
      const std::string w = " where ID_NFCE = " + std::to_string(id);
      r += programa.banco.Texto(
               "select ID || '|' || STATUS_ENVIO || '|' || STATUS_NFCE || '|' || NUMERO_NF || '|' "
               "|| COD_NF || '|' || LOTE_NF || '|' || TIPO_AMBIENTE || '|' || "
               "coalesce(CHAVE_NFCE, '') || '|' || coalesce(NUMERO_PROTOCOLO, '') || '|' || "
               "coalesce(ULTIMA_MSGERRO, '') from NFCE where ID = " +
               std::to_string(id)) +
           "|" + std::to_string(programa.banco.Inteiro("select count(*) from NFCE_ITEM" + w)) +
           "|" + std::to_string(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO" + w)) +
           "\n";
    }
    return r;
  }
  // The test's own invoices, in the order of its steps.
  std::vector<int64_t> NotasDoTeste() {
    std::vector<int64_t> ids;
    for (int64_t id = programa.banco.Inteiro("select min(ID) from NFCE where ID > 3");
         id > 3 && ids.size() < 100;
         id = programa.banco.Inteiro("select coalesce(min(ID), 0) from NFCE where ID > " +
                                     std::to_string(id)))
      ids.push_back(id);
    return ids;
  }
  void TearDown() override {
    UiHooks().MostrarAguarde = nullptr;
    EnvioComAutoridadeTest::TearDown();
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
  std::string vendas;  // the shop's sales before the test
};

TEST_F(TesteProducaoTest, TheWholeCyclePassesOnItsOwnInvoicesAndRemovesThem) {
  std::vector<int64_t> criadas;
  aoEsperar = [&] {
    if (criadas.empty()) criadas = NotasDoTeste();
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
  EXPECT_FALSE(Registrou(" > Código do Erro: 3"));
  // Three invoices of its own, numbered after the shop's, in homologation.
  ASSERT_EQ(criadas.size(), 3u);
  EXPECT_GT(criadas[0], 3);
  // The configured interval after each of the first three steps.
  EXPECT_EQ(std::count(esperas.begin(), esperas.end(), 2000), 3);
  // Its own invoices removed; the shop's sales as they were, never sent.
  EXPECT_EQ(aguarde.back(), "Arquivos de Testes (Homologação) excluídos com Sucesso !!!!");
  EXPECT_TRUE(NotasDoTeste().empty());
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_ITEM where ID_NFCE > 3"), 0);
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO where ID_NFCE > 3"), 0);
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_ITEM_IMPOSTO where ID_ITEM not in "
                                   "(select ID from NFCE_ITEM)"),
            0);
  EXPECT_EQ(VendasDaLoja(), vendas);
  for (const auto& x : autoridade.Exchanges())
    EXPECT_EQ(x.request.find("35260311222333000181650010000000011000000019"), std::string::npos);
  EXPECT_EQ(janela.acoes, (std::vector<std::string>{"expande", "rele configuracao"}));
  EXPECT_EQ(agendador.TESTE_PRODUCAO, 0);
}

TEST_F(TesteProducaoTest, AFailureAtEachStepEndsTheCycleWithItsCodeAndVerdict2) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    int codigo;
    std::string motivo;  // its beginning
    // The test's invoice (1 to 3) and its STATUS_NFCE/STATUS_ENVIO afterwards.
    std::vector<std::pair<int, std::string>> estados;
  };
  // The second of the test's invoices loses its issuer during the pause
  // after step 1.
  const auto semEmitente = [this] {
    aoEsperar = [this] {
      const std::vector<int64_t> ids = NotasDoTeste();
      programa.banco.Executar("delete from NFCE_EMITENTE where ID_NFCE = " +
                              std::to_string(ids.at(ids.size() - 2)));
      aoEsperar = nullptr;
    };
  };
  const std::vector<Caso> casos = {
      {"no internet before step 1",
       [this] { agendador.ComInternet = false; },
       2,
       "< E R R O > Computador Sem Conexão Com Internet",
       {{1, "0/1"}}},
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
       semEmitente,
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
    // Each case starts with no verdict; the invoices of earlier cases stay,
    // so each case numbers its own after them.
    programa.banco.Executar("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = 0");
    const size_t antes = NotasDoTeste().size();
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
    const std::vector<int64_t> ids = NotasDoTeste();
    ASSERT_EQ(ids.size(), antes + 3);
    for (const auto& [nota, estado] : c.estados) {
      const int64_t id = ids[antes + static_cast<size_t>(nota) - 1];
      EXPECT_EQ(std::to_string(Coluna(id, "STATUS_NFCE")) + "/" +
                    std::to_string(Coluna(id, "STATUS_ENVIO")),
                estado)
          << nota;
    }
    // Later steps are not attempted, and the shop's sales are untouched.
    EXPECT_FALSE(Registrou("< TESTE PARA INÍCIO DE PRODUÇÃO REALIZADOS COM SUCESSO !!! >"));
    EXPECT_EQ(VendasDaLoja(), vendas);
  }
}

TEST_F(TesteProducaoTest, WhatTheTestNeedsIsNamedAndNothingIsSentWithoutIt) {
  // The settings lack something: the test says what and stops.
  teste.FalhaConfiguracao = [] {
    return std::string("Erro ao ler certificado: senha do certificado digital incorreta.");
  };
  Comando98();
  EXPECT_EQ(janela.acoes.back(),
            "ATENÇÃO: Teste de produção não iniciado:\r\n\r\nErro ao ler certificado: senha do "
            "certificado digital incorreta.");
  EXPECT_EQ(Veredito(), 0);
  EXPECT_TRUE(NotasDoTeste().empty());

  // No sale to make its invoices from.
  teste.FalhaConfiguracao = nullptr;
  for (const char* t : {"NFCE_ITEM_IMPOSTO", "NFCE_ITEM"})
    programa.banco.Executar(std::string("delete from ") + t);
  Comando98();
  EXPECT_EQ(janela.acoes.back(),
            "ATENÇÃO: Teste de produção não iniciado:\r\n\r\nNenhuma venda com emitente, itens, "
            "pagamento e totais no banco de dados para servir de modelo às NFC-e de teste. "
            "Registre uma venda no caixa e repita o teste.");
  EXPECT_EQ(Veredito(), 0);
  EXPECT_TRUE(NotasDoTeste().empty());
  EXPECT_TRUE(autoridade.Exchanges().empty());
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
  // Left expanded and on top, and the test no longer running.
  EXPECT_TRUE(janela.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(janela.TESTE_PRODUCAO, 0);
  UiHooks() = {};
}

}  // namespace
}  // namespace nfe
