/*
 * Tests for the invoice list: the state texts and row styles as plain functions, then the list and
 * history models over a real database from the test program fixture. Each model test writes
 * invoices with a send state and an invoice state, has the data module filter and order its list,
 * and only then loads the model from the open list dataset. It then checks cells, colours, fonts
 * and where the dataset was left.
 */
#include "monitor/lista_nfce.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>

#include "monitor/testing/programa_teste.h"

namespace nfe {
namespace {

// A value with no text of its own comes back as its number, as 5, 7 and 0 show.
TEST(ListaNFCeTextosTest, StatesShowTheirTextsAndUnknownValuesAsStored) {
  EXPECT_EQ(TextoStatusEnvio(0), "Aguardando Envio");
  EXPECT_EQ(TextoStatusEnvio(4), "*** ERRO ***");
  EXPECT_EQ(TextoStatusEnvio(5), "5");
  EXPECT_EQ(TextoStatusNFCe(6), "Contingência OFFLINE");
  EXPECT_EQ(TextoStatusNFCe(7), "7");
  EXPECT_EQ(TextoStatusNFCe(10), "<< SUCESSO >>");
  EXPECT_EQ(TextoStatusNFCe(15), "Cancelamento por Substituição");
  EXPECT_EQ(TextoFinalidadeNFe(4), "Devolução/Retorno");
  EXPECT_EQ(TextoFinalidadeNFe(0), "0");
}

TEST(ListaNFCeTextosTest, RowStyleFollowsBothStates) {
  // Both markers are negative because a real colour is never below zero: semFundo leaves Fundo
  // unset, and botao sets FundoBotao instead of a colour.
  constexpr int semFundo = -1, botao = -2;
  struct Caso {
    int envio, nfce;
    uint32_t fonte;
    bool negrito, italico;
    int fundo;
    bool semDocumento = false;
  };
  const Caso casos[] = {
      {0, 0, 0x008000, false, true, semFundo},   {0, 3, 0xFF0000, false, false, semFundo},
      {0, 4, 0xFFC68C, true, false, semFundo},   {0, 5, 0xC0C0C0, true, false, semFundo},
      {0, 6, 0x000000, true, false, semFundo},   {0, 10, 0x000000, false, false, semFundo},
      {1, 13, 0x000000, false, false, botao},    {2, 0, 0x000000, false, false, 0x00FFFF},
      {3, 10, 0x008000, false, false, semFundo}, {3, 11, 0xC0C0C0, false, false, semFundo},
      {3, 12, 0x008080, false, false, semFundo}, {3, 13, 0xFF0000, false, false, semFundo},
      {3, 14, 0x000000, false, false, semFundo}, {3, 15, 0x008080, false, false, semFundo},
      {4, 0, 0xFF0000, true, false, semFundo},   {4, 15, 0xFF0000, true, false, semFundo},
      {7, 0, 0x000000, false, false, semFundo},
      // A voided number that had been a sale: the sale has no document.
      {3, 12, 0xFF0000, true, false, semFundo, true},
  };
  // The failure message names the send and invoice states of the case that differs.
  for (const Caso& c : casos) {
    TEstiloLinha esperado;
    esperado.Fonte = c.fonte;
    esperado.Negrito = c.negrito;
    esperado.Italico = c.italico;
    esperado.FundoBotao = c.fundo == botao;
    if (c.fundo >= 0) esperado.Fundo = static_cast<uint32_t>(c.fundo);
    EXPECT_EQ(EstiloLinha(c.envio, c.nfce, c.semDocumento), esperado) << c.envio << "/" << c.nfce;
  }
}

class ModeloListaTest : public ::testing::Test {
 protected:
  teste::TProgramaTeste programa;
  TModeloListaNFCe modelo;
};

TEST_F(ModeloListaTest, ShowsTheRowsOfARealDatabaseWithTheirTextsAndColours) {
  // One row per state the operator meets.
  const int estados[][2] = {{0, 0},  {0, 5},  {1, 0}, {2, 2}, {3, 10},
                            {3, 11}, {3, 13}, {4, 1}, {0, 7}};
  int64_t id = 1;
  // IDs run 1 to 9, one per pair of states, so ID 5 is {3, 10}, ID 4 is {2, 2} and ID 8 is {4, 1}.
  for (const auto& e : estados) programa.Nota(id++, e[0], e[1]);
  // Filter 0 lists every invoice, and the two empty texts set no date bounds.
  ASSERT_TRUE(programa.dm.AtualizaFiltroListagem(0, 1, "", ""));
  modelo.Carregar(programa.dm.qryNFCeLista);

  ASSERT_EQ(modelo.rowCount(), 9);
  // Five visible columns, as counted by colQuantidade.
  ASSERT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Data Emissão ");
  EXPECT_EQ(modelo.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Chave NFC-e");
  // Order 1 lists the highest number first.
  EXPECT_EQ(modelo.data(modelo.index(0, 1)).toString(), "9");
  EXPECT_EQ(modelo.data(modelo.index(0, 3)).toString(), "7");
  // Rows are found by ID because the order puts the highest ID first; {3, 10} is shown green,
  // 0x008000.
  const int sucesso = modelo.LinhaDoId(5);
  EXPECT_EQ(modelo.data(modelo.index(sucesso, 2)).toString(), "Enviado SUCESSO");
  EXPECT_EQ(modelo.data(modelo.index(sucesso, 3)).toString(), "<< SUCESSO >>");
  EXPECT_EQ(modelo.data(modelo.index(sucesso, 3), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(0x00, 0x80, 0x00));
  // A stored access key fills the key column with its 44 characters.
  EXPECT_EQ(modelo.data(modelo.index(sucesso, 4)).toString().size(), 44);
  EXPECT_TRUE(modelo.data(modelo.index(sucesso, 0)).toString().contains('/'));

  // Send state 4 is an error, so every cell of the row is bold.
  const int erro = modelo.LinhaDoId(8);
  EXPECT_EQ(modelo.data(modelo.index(erro, 2)).toString(), "*** ERRO ***");
  EXPECT_TRUE(modelo.data(modelo.index(erro, 0), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(modelo.Valor(erro, TCampoLista::ULTIMA_MSGERRO).AsString(), "Rejeição 8");
  // Send state 2 gives the row a cyan background, 0x00FFFF.
  const int aguardando = modelo.LinhaDoId(4);
  EXPECT_EQ(modelo.data(modelo.index(aguardando, 1), Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0x00, 0xFF, 0xFF));

  // The dataset is left on its first row for the detail lists.
  EXPECT_EQ(programa.dm.qryNFCeLista.FieldByName("ID").AsInt64(), 9);
  // It carries the columns the window shows, and COD_NF, by which the
  // production test finds its rows, and no others.
  EXPECT_EQ(programa.dm.qryNFCeLista.FieldCount(), static_cast<int>(TCampoLista::Quantidade) + 1);
  // The list dataset has one field more than Quantidade, and that field is COD_NF.
  EXPECT_NE(programa.dm.qryNFCeLista.FindField("COD_NF"), nullptr);
  for (int c = 0; c < static_cast<int>(TCampoLista::Quantidade); ++c) {
    const char* nome = NomeCampoLista(static_cast<TCampoLista>(c));
    EXPECT_NE(programa.dm.qryNFCeLista.FindField(nome), nullptr) << nome;
  }
}

TEST_F(ModeloListaTest, AVoidedSaleShowsAsAFailureAndAVoidingOfAnUnusedNumberAsASuccess) {
  programa.Nota(1, 3, 12);  // voided once the authority said it never received the sale
  programa.Nota(2, 3, 12);
  // The two rows differ only in the key: with one, the voided number counts as a sale left without
  // a document and turns red; without one, it keeps the voiding's teal, 0x008080.
  programa.banco.Executar("update NFCE set CHAVE_NFCE = null where ID = 2");  // never used
  ASSERT_TRUE(programa.dm.AtualizaFiltroListagem(0, 1, "", ""));
  modelo.Carregar(programa.dm.qryNFCeLista);
  const auto cor = [&](int id) {
    return modelo.data(modelo.index(modelo.LinhaDoId(id), 3), Qt::ForegroundRole)
        .value<QBrush>()
        .color();
  };
  EXPECT_EQ(cor(1), QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(cor(2), QColor(0x00, 0x80, 0x80));
}

TEST_F(ModeloListaTest, FilterAndOrderComeFromTheDataModule) {
  programa.Nota(1, 3, 10);
  programa.Nota(2, 4, 1);
  programa.Nota(3, 4, 1);
  // Filter 4 keeps only send errors, so IDs 2 and 3 are listed; with order 0, ID 2 comes first.
  ASSERT_TRUE(programa.dm.AtualizaFiltroListagem(4, 0, "", ""));
  modelo.Carregar(programa.dm.qryNFCeLista);
  ASSERT_EQ(modelo.rowCount(), 2);
  EXPECT_EQ(modelo.Valor(0, TCampoLista::ID).AsInt64(), 2);
  EXPECT_EQ(modelo.LinhaDoId(1), -1);
  // A closed dataset loads as an empty list.
  programa.dm.qryNFCeLista.Close();
  modelo.Carregar(programa.dm.qryNFCeLista);
  EXPECT_EQ(modelo.rowCount(), 0);
}

TEST_F(ModeloListaTest, HistoryIsSortedByTime) {
  programa.Nota(1, 4, 1);
  ASSERT_TRUE(programa.dm.GravaHistorico(1, "Enviando NFCe", 0, {"a"}, {}));
  ASSERT_TRUE(programa.dm.GravaHistorico(1, "Rejeitada", 2, {"linha 1", "linha 2"}, {}));
  // The later entry is moved an hour back, so sorting by time puts it first.
  programa.banco.Executar(
      "update NFCE_HISTORICO set DATA_HORA = dateadd(-1 hour to DATA_HORA) where DESCRICAO = "
      "'Rejeitada'");
  ASSERT_TRUE(programa.dm.AtualizaFiltroListagem(0, 1, "", ""));
  TModeloHistorico historico;
  historico.Carregar(programa.dm.qryHistoricoLista);
  ASSERT_EQ(historico.rowCount(), 2);
  EXPECT_EQ(historico.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Histórico / Log");
  EXPECT_EQ(historico.data(historico.index(0, 0)).toString(), "Rejeitada");
  // The log lines are joined with each one ending in "\r\n".
  EXPECT_EQ(historico.data(historico.index(0, 2)).toString(), "linha 1\r\nlinha 2\r\n");
  EXPECT_FALSE(historico.data(historico.index(0, 0), Qt::DecorationRole).isNull());
}

}  // namespace
}  // namespace nfe
