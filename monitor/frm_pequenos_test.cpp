// The period dialog and the technician's data editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "controls/mc_date_edit.h"
#include "controls/mc_edit.h"
#include "monitor/frm_cad_resp_tec.h"
#include "monitor/frm_seleciona_periodo.h"
#include "monitor/testing/dialogos_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

// Fixes the clock at 15 March 2026, 10:30, so today and the date editors' default year and month
// are known.
class FrmSelecionaPeriodoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock([] { return EncodeDateTime(2026, 3, 15, 10, 30, 0, 0); });
  }
  // An empty function puts the real clock back for later tests.
  void TearDown() override { SetClock({}); }

  teste::TRespostasDialogos respostas;
  const TDateTime hoje = EncodeDate(2026, 3, 15);
};

// Each invalid period shows its message and leaves the dialog open, with one editor refilled.
TEST_F(FrmSelecionaPeriodoTest, ChecksPutADateInPlaceAndKeepTheDialogOpen) {
  struct Caso {
    TDateTime ini, fim;
    std::string mensagem;
    TDateTime iniDepois, fimDepois;
  };
  const TDateTime d10 = EncodeDate(2026, 3, 10), d12 = EncodeDate(2026, 3, 12);
  // Traced: an empty start becomes today (the 15th), and an empty end becomes the start (the
  // 10th). A start after the end is set to the end (the 10th), and an end after today (the 16th)
  // becomes today.
  const Caso casos[] = {
      {0, d12, "Data inicial deve ser preenchida", hoje, d12},
      {d10, 0, "Data final deve ser preenchida", d10, d10},
      {d12, d10, "Data inicial não pode ser maior que a data final", d10, d10},
      {d10, EncodeDate(2026, 3, 16), "Data final não pode ser maior que o dia de hoje", d10, hoje},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    TfrmSelecionaPeriodoNFe f;
    f.PeriodoIni = EncodeDate(2026, 1, 1);
    f.PeriodoFim = EncodeDate(2026, 1, 31);
    f.show();
    // Showing the dialog loads the caller's period into the editors.
    EXPECT_EQ(f.edtDataIni->Date(), f.PeriodoIni);
    f.edtDataIni->SetDate(c.ini);
    f.edtDataFim->SetDate(c.fim);
    f.btnConfirmarClick();
    ASSERT_EQ(respostas.Dialogos.size(), 1u);
    EXPECT_EQ(respostas.Dialogos[0].Titulo, "Atenção!!!");
    EXPECT_EQ(respostas.Textos()[0], c.mensagem);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.edtDataIni->Date(), c.iniDepois);
    EXPECT_EQ(f.edtDataFim->Date(), c.fimDepois);
    // The caller's period is untouched until a valid one is confirmed.
    EXPECT_EQ(f.PeriodoIni, EncodeDate(2026, 1, 1));
  }
}

TEST_F(FrmSelecionaPeriodoTest, AValidPeriodIsConfirmedAndTheDefaultsAreThisMonth) {
  TfrmSelecionaPeriodoNFe f;
  // The default year and month come from today: 2026 and 3.
  EXPECT_EQ(f.edtDataIni->AnoPadrao(), 2026);
  EXPECT_EQ(f.edtDataFim->MesPadrao(), 3);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
  f.show();
  f.edtDataIni->SetDate(hoje);
  f.edtDataFim->SetDate(hoje);  // start equal to end
  f.btnConfirmarClick();
  EXPECT_TRUE(respostas.Dialogos.empty());
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.PeriodoIni, hoje);
  EXPECT_EQ(f.PeriodoFim, hoje);
}

class FrmCadRespTecTest : public ::testing::Test {
 protected:
  // The number of rows in the technician table.
  int64_t Linhas() { return programa.banco.Inteiro("select count(*) from NFCE_RESPTEC"); }
  // Column text of row 1 with NULL read as empty, so cleared columns and null columns compare
  // alike.
  std::string Coluna(const char* c) {
    return programa.banco.Texto(std::string("select coalesce(") + c +
                                ", '') from NFCE_RESPTEC where ID = 1");
  }

  teste::TRespostasDialogos respostas;
  teste::TProgramaTeste programa;
};

// Three dialogs in turn, each destroyed at the end of its block before the next one opens on the
// same row.
TEST_F(FrmCadRespTecTest, EditsTheRowAndClearsIt) {
  programa.banco.Executar(
      "insert into NFCE_RESPTEC (ID, IDCSRT, CSRT, CNPJ, CONTATO, EMAIL, TELEFONE, HASHCSRT) "
      "values "
      "(1, 7, 'abc', '11222333000181', 'Ana', 'ana@x.com', '4133334444', 'h')");
  {
    TfrmCadRespTec f(programa.dm);
    f.show();
    EXPECT_TRUE(f.Editando());
    EXPECT_TRUE(f.pnlCadastro->isEnabled());
    EXPECT_EQ(f.edtNome->Valor(), "Ana");
    EXPECT_EQ(f.edtIdCSRT->Valor(), "7");
    f.edtNome->SetValor("Bruno");
    respostas.Sim = false;  // No: closes with nothing stored
    f.btnSalvarClick();
    EXPECT_EQ(respostas.Textos(),
              std::vector<std::string>{"Confirma a gravação do registro do Responsável Técnico ?"});
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Coluna("CONTATO"), "Ana");
  }
  {
    TfrmCadRespTec f(programa.dm);
    f.show();
    f.edtNome->SetValor("Bruno");
    f.edtIdCSRT->SetValor("9");
    respostas.Sim = true;
    f.btnSalvarClick();
    respostas.Textos();
    EXPECT_EQ(Coluna("CONTATO"), "Bruno");
    // Yes stores both the new name and the new IDCSRT.
    EXPECT_EQ(programa.banco.Inteiro("select IDCSRT from NFCE_RESPTEC"), 9);
  }
  {
    TfrmCadRespTec f(programa.dm);
    f.show();
    // Clearing keeps the row: IDCSRT becomes 0, every text column becomes empty, and the dialog
    // stays open.
    f.btnExcluirClick();
    EXPECT_EQ(respostas.Textos(),
              std::vector<std::string>{"Confirma a Exclusão do Registro do Responsável Técnico ?"});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(programa.banco.Inteiro("select IDCSRT from NFCE_RESPTEC where ID = 1"), 0);
    for (const char* c : {"CSRT", "CNPJ", "CONTATO", "EMAIL", "TELEFONE", "HASHCSRT"})
      EXPECT_EQ(Coluna(c), "") << c;
    EXPECT_EQ(f.edtNome->Valor(), "");
    // Returning closes the dialog as rejected.
    f.btnRetornarClick();
    EXPECT_EQ(f.result(), QDialog::Rejected);
  }
}

TEST_F(FrmCadRespTecTest, OnAnEmptyTableSaveAndClearCreateRowOne) {
  // Every question in this test is answered Yes.
  respostas.Sim = true;
  {
    TfrmCadRespTec f(programa.dm);
    f.show();
    // An empty table opens the dialog in insert mode.
    EXPECT_TRUE(f.Inserindo());
    EXPECT_TRUE(f.pnlCadastro->isEnabled());
    // Clearing on an empty table still leaves exactly one row, with an empty name.
    f.btnExcluirClick();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_EQ(Coluna("CONTATO"), "");
  }
  // The table is emptied again so that the save path starts from no rows.
  programa.banco.Executar("delete from NFCE_RESPTEC");
  TfrmCadRespTec f(programa.dm);
  f.show();
  f.edtNome->SetValor("Carla");
  f.edtCNPJ->SetValor("11222333000181");
  f.btnSalvarClick();
  // Saving on an empty table also creates a single row, which is then read as ID 1.
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(Coluna("CONTATO"), "Carla");
  EXPECT_EQ(Coluna("CNPJ"), "11222333000181");
}

}  // namespace
}  // namespace nfe
