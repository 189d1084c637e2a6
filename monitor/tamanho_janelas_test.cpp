// Every window fits a 1024 x 768 screen, title bar and a desktop panel
// included, and shows each control whole: the main window at its minimum
// size and at its usual size, in the expanded and the compact layout, and
// the dialogs at theirs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <functional>
#include <memory>

#include "database/please_wait.h"
#include "monitor/frm_cad_resp_tec.h"
#include "monitor/frm_conexao.h"
#include "monitor/frm_consulta_nfce.h"
#include "monitor/frm_opcoes.h"
#include "monitor/frm_seleciona_periodo.h"
#include "monitor/frm_selecionar_certificado.h"
#include "monitor/geometria_janela.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/testing/geometria_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

using Problemas = std::vector<std::string>;

// A 1024 x 768 screen less a desktop panel of 32 pixels.
const QRect kTela1024(0, 0, 1024, 768 - 32);

bool CabeNaTela1024(QSize cliente) {
  return kTela1024.size().boundedTo(cliente.grownBy(kMolduraEstimada)) ==
         cliente.grownBy(kMolduraEstimada);
}

TEST(GeometriaNaTelaTest, KeepsTheWholeWindowAndItsFrameOnTheScreen) {
  const QRect tela1366(0, 0, 1366, 768 - 32);
  const QRect segundaTela(1920, 0, 1024, 768);
  struct Caso {
    QRect area;
    QSize cliente;
    QPoint canto;
    QRect esperado;
  } casos[] = {
      // The usual size at the top-left corner: fits with 4 pixels to spare.
      {kTela1024, {1012, 671}, {5, 5}, {8, 41, 1012, 671}},
      // The old expanded size: shrunk to the screen, title bar on it.
      {kTela1024, {1036, 783}, {5, 5}, {4, 36, 1016, 696}},
      {tela1366, {1036, 783}, {5, 5}, {9, 36, 1036, 696}},
      // Centred past the edge, and on a second screen.
      {kTela1024, {300, 100}, {900, 700}, {720, 632, 300, 100}},
      {segundaTela, {314, 92}, {1925, 5}, {1929, 41, 314, 92}},
      // A screen smaller than the frame itself: the title bar stays reachable.
      {QRect(0, 0, 6, 30), {100, 100}, {0, 0}, {4, 36, 1, 1}},
  };
  for (const Caso& c : casos) {
    const QRect r = GeometriaNaTela(c.area, kMolduraEstimada, c.cliente, c.canto);
    EXPECT_EQ(r, c.esperado) << c.cliente.width() << "x" << c.cliente.height();
    if (c.area.width() > 8) {
      EXPECT_TRUE(c.area.contains(r.marginsAdded(kMolduraEstimada)));
    }
  }
}

// The desktop's font, and the larger one many desktops use.
class TamanhoJanelasTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
    InstalarGanchosInterface();
    fonteOriginal_ = QApplication::font();
    if (GetParam() > 0) {
      QFont f = fonteOriginal_;
      f.setPointSizeF(GetParam());
      QApplication::setFont(f);
    }
  }
  void TearDown() override {
    QApplication::setFont(fonteOriginal_);
    FecharAguarde();
    UiHooks() = {};
  }

  static Problemas Olhar(QWidget& janela) {
    QApplication::processEvents();
    return teste::ProblemasDeGeometriaEmTodasAsAbas(janela);
  }

  teste::TProgramaTeste programa;

 private:
  QFont fonteOriginal_;
};

// The status line's longest texts: 85 characters and "...", one with an
// access key, which cannot be broken across lines.
const std::string kStatusLongo =
    "Enviando NFCe CONTINGENCIA OFFLINE para SEFAZ (TESTE): 123456 lote 12 | tentativa 3 de 5 "
    "aguardando retorno";
const std::string kStatusComChave =
    "Consultando chave 35260112345678000195650010000001231000001234 na SEFAZ...";

TEST_P(TamanhoJanelasTest, MainWindowFitsAndCutsNothingInEitherLayout) {
  for (int64_t id = 1; id <= 3; ++id) programa.Nota(id, 4, 1);
  TMainForm janela(&programa.dm, programa.exe);
  janela.Tag = 1;  // already started: showing it runs no start-up
  janela.show();
  janela.AplicarFiltroPeriodo(EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31));
  janela.ShowLogTela(kStatusLongo);
  janela.ShowPopUp("Erro consulta webservice:",
                   "Falha na conexão com o servidor da SEFAZ: tempo esgotado depois de 30 "
                   "segundos aguardando a resposta do serviço de autorização, tente novamente "
                   "mais tarde ou verifique a conexão",
                   0, 1);

  // Resizable down to a minimum that a small screen holds, with nothing cut
  // there, at its usual size or expanded.
  EXPECT_TRUE(CabeNaTela1024(janela.minimumSize()))
      << janela.minimumSize().width() << "x" << janela.minimumSize().height();
  EXPECT_TRUE(CabeNaTela1024(TMainForm::TamanhoProjetado));
  janela.resize(janela.minimumSize());
  EXPECT_EQ(Olhar(janela), Problemas{});
  janela.resize(TMainForm::TamanhoProjetado);
  EXPECT_EQ(Olhar(janela), Problemas{});
  janela.btnExpandirClick();
  EXPECT_EQ(Olhar(janela), Problemas{});
  EXPECT_TRUE(janela.screen()->availableGeometry().contains(janela.frameGeometry()));

  // The compact strip: the status line over the lamps, whole.
  janela.btnMinimizarClick();
  for (const std::string& texto : {std::string("Pronto."), kStatusLongo, kStatusComChave}) {
    janela.ShowLogTela(texto);
    EXPECT_EQ(Olhar(janela), Problemas{}) << texto;
    // Only a word longer than the strip widens it.
    if (texto == kStatusComChave)
      EXPECT_GE(janela.width(), TMainForm::LarguraCompacta);
    else
      EXPECT_EQ(janela.width(), TMainForm::LarguraCompacta);
    EXPECT_TRUE(CabeNaTela1024(janela.size())) << janela.width() << "x" << janela.height();
  }
  EXPECT_TRUE(janela.screen()->availableGeometry().contains(janela.frameGeometry()));

  janela.btnExpandirClick();
  EXPECT_EQ(janela.LogTela->width(), 484);
  EXPECT_EQ(Olhar(janela), Problemas{});
  janela.Tag = 10;
}

// The start-up notice and every please-wait message: the window holds its
// title, the message and the information line whole, in the font in use, and
// goes back to its own size after a long message.
TEST_P(TamanhoJanelasTest, PleaseWaitWindowHoldsItsTextsWhole) {
  TfrmAguardando janela;
  janela.SetMensagem(QString::fromUtf8(
      "MORVANTO\n\n ***** Sistema de Envio da NFCe para SEFAz *****\n( inicializando programa. "
      "Aguarde... )"));
  janela.show();
  EXPECT_EQ(Olhar(janela), Problemas{});
  EXPECT_TRUE(CabeNaTela1024(janela.size()));
  const QSize propria(janela.LarguraPadraoJanela(), janela.height());
  janela.SetMensagem(QString::fromUtf8(
      "Uma mensagem bem mais longa do que a janela de espera costuma mostrar ao operador da loja"));
  EXPECT_EQ(Olhar(janela), Problemas{});
  janela.SetMensagem(QString::fromUtf8("Aguarde por favor..."));
  EXPECT_EQ(Olhar(janela), Problemas{});
  EXPECT_EQ(janela.width(), propria.width());
  EXPECT_TRUE(teste::GuardarImagem(janela, programa.pasta.Caminho(),
                                   GetParam() > 0 ? "aguarde_fonte11.png" : "aguarde.png"));
}

INSTANTIATE_TEST_SUITE_P(Fontes, TamanhoJanelasTest, ::testing::Values(0.0, 11.0),
                         [](const auto& info) {
                           return info.param > 0 ? std::string("Fonte11") : "FonteDoDesktop";
                         });

// The dialogs are laid out for the desktop's font.
class DialogosNaTelaTest : public TamanhoJanelasTest {};

TEST_P(DialogosNaTelaTest, DialogsFitAndCutNothing) {
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogos = {
      {"opções", [&] { return std::make_unique<TfrmOpcoes>(programa.exe); }},
      {"conexão", [&] { return std::make_unique<TfrmConexao>(programa.dm, programa.exe); }},
      {"consulta", [] { return std::make_unique<TfrmConsultaNFCe>(); }},
      {"retorno da consulta", [] { return std::make_unique<TFrmRetConsulta>(); }},
      {"certificados", [] { return std::make_unique<TfrSelecionarCertificado>(); }},
      {"período", [] { return std::make_unique<TfrmSelecionaPeriodoNFe>(); }},
      {"responsável técnico", [&] { return std::make_unique<TfrmCadRespTec>(programa.dm); }},
  };
  for (const auto& [nome, criar] : dialogos) {
    std::unique_ptr<QWidget> dialogo = criar();
    dialogo->show();
    EXPECT_TRUE(CabeNaTela1024(dialogo->size())) << nome;
    EXPECT_EQ(Olhar(*dialogo), Problemas{}) << nome;
    if (dialogo->minimumSize() != dialogo->size()) {
      dialogo->resize(dialogo->minimumSize());
      EXPECT_EQ(Olhar(*dialogo), Problemas{}) << nome << " at its minimum";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fontes, DialogosNaTelaTest, ::testing::Values(0.0),
                         [](const auto&) { return std::string("FonteDoDesktop"); });

}  // namespace
}  // namespace nfe
