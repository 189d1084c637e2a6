/*
 * Drives the payment writer through full XML generation and checks the resulting fragments and
 * alert text. Each test starts from the PreencherNFCeUmItem fixture with its payments cleared and
 * its change zeroed. It adds payments through Pagamento, then calls Gerar and cuts out the pag or
 * card group with Trecho. The cases cover the 4.00 single pag with change, the alert for an empty
 * payment list, the 3.10 one-pag-per-payment form and its absence for model 55, when a card group
 * appears, and the alert past 100 payments.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"

namespace nfe {
namespace {

using namespace nfe::testing;

class PaymentWriter : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before nfe and writer and destroyed after them.
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override {
    PreencherNFCeUmItem(nfe);
    nfe.pag.Clear();
    nfe.pag.vTroco = Currency(0);
  }
  // Returns the generated text; the result of GerarXml is checked separately where a test needs
  // it.
  std::string Gerar() {
    writer.GerarXml();
    return writer.Gerador.ArquivoFormatoXML;
  }
  TpagCollectionItem& Pagamento(TpcnFormaPagamento forma, double valor) {
    TpagCollectionItem& p = nfe.pag.New();
    p.tPag = forma;
    p.vPag = Currency(valor);
    return p;
  }
  TNFe nfe;
  // nfe is declared before writer so it exists when writer is built from it. The tests change nfe
  // between Gerar calls and expect the output to follow.
  TNFeW writer{nfe};
};

TEST_F(PaymentWriter, Layout400PutsEveryPaymentInOnePagWithChange) {
  Pagamento(TpcnFormaPagamento::fpDinheiro, 20).indPag = TpcnIndicadorPagamento::ipVista;
  TpagCollectionItem& outro = Pagamento(TpcnFormaPagamento::fpOutro, 5);
  outro.xPag = "Cashback";
  nfe.pag.vTroco = Currency(9.5);
  EXPECT_EQ(Trecho(Gerar(), "pag"),
            "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>20.00</vPag></detPag>"
            "<detPag><tPag>99</tPag><xPag>Cashback</xPag><vPag>5.00</vPag></detPag>"
            "<vTroco>9.50</vTroco></pag>");
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(PaymentWriter, NoPaymentIsAlertedBecauseAnEmptyPagIsRefused) {
  EXPECT_EQ(Trecho(Gerar(), "pag"), "<pag></pag>");
  EXPECT_EQ(Alertas(writer),
            "TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor "
            "informado.");
  // Change alone does not satisfy the detPag requirement, so the alert remains.
  nfe.pag.vTroco = Currency(1);
  EXPECT_EQ(Trecho(Gerar(), "pag"), "<pag><vTroco>1.00</vTroco></pag>");
  EXPECT_FALSE(writer.Gerador.ListaDeAlertas.empty());
}

TEST_F(PaymentWriter, Layout310WritesOnePagPerPaymentAndOnlyForNFCe) {
  nfe.infNFe.SetVersao(3.10);
  Pagamento(TpcnFormaPagamento::fpDinheiro, 20).indPag = TpcnIndicadorPagamento::ipVista;
  TpagCollectionItem& cartao = Pagamento(TpcnFormaPagamento::fpCartaoDebito, 5);
  cartao.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
  nfe.pag.vTroco = Currency(3);
  const std::string xml = Gerar();
  const size_t inicio = xml.find("<pag>");
  ASSERT_NE(inicio, std::string::npos);
  // Cuts from the first <pag> to the end of the last </pag> (6 characters), so both per-payment
  // groups are compared as one string.
  EXPECT_EQ(xml.substr(inicio, xml.rfind("</pag>") + 6 - inicio),
            "<pag><tPag>01</tPag><vPag>20.00</vPag></pag>"
            "<pag><tPag>04</tPag><vPag>5.00</vPag><card><tpIntegra>2</tpIntegra></card></pag>");

  nfe.Ide.modelo = 55;
  EXPECT_EQ(Trecho(Gerar(), "pag"), "");
}

TEST_F(PaymentWriter, CardGroupOnlyForCardPaymentsWithCardData) {
  struct Caso {
    TpcnFormaPagamento forma;
    TtpIntegra tpIntegra;
    const char* CNPJ;
    const char* card;  // "" when no card group
  };
  using F = TpcnFormaPagamento;
  using I = TtpIntegra;
  // Traced through PagamentoComCartao: a card with neither CNPJ nor integration type gets no card
  // group, and neither do non-card forms that carry card data. A debit card with only a CNPJ gets
  // a card group with an empty tpIntegra.
  const Caso casos[] = {
      {F::fpCartaoCredito, I::tiNaoInformado, "", ""},
      {F::fpCartaoCredito, I::tiPagNaoIntegrado, "", "<card><tpIntegra>2</tpIntegra></card>"},
      {F::fpDinheiro, I::tiPagIntegrado, "01425787000104", ""},
      {F::fpPagamentoInstantaneo, I::tiPagIntegrado, "", ""},
      {F::fpCartaoDebito, I::tiNaoInformado, "01425787000104",
       "<card><tpIntegra/><CNPJ>01425787000104</CNPJ></card>"},
  };
  for (const Caso& c : casos) {
    nfe.pag.Clear();
    TpagCollectionItem& p = Pagamento(c.forma, 10);
    p.tpIntegra = c.tpIntegra;
    p.CNPJ = c.CNPJ;
    EXPECT_EQ(Trecho(Gerar(), "card"), c.card) << FormaPagamentoToCode(c.forma);
  }
  // The last case: a written card group without integration type.
  EXPECT_NE(Alertas(writer).find("ID:YA04a/tpIntegra(Tipo de Integração para pagamento) - "
                                 "Nenhum valor informado"),
            std::string::npos)
      << Alertas(writer);
}

TEST_F(PaymentWriter, CardWithBrandAndAuthorisation) {
  TpagCollectionItem& p = Pagamento(TpcnFormaPagamento::fpCartaoCredito, 10);
  p.tpIntegra = TtpIntegra::tiPagIntegrado;
  p.CNPJ = "01425787000104";
  p.tBand = TpcnBandeiraCartao::bcMasterCard;
  p.cAut = "998877";
  EXPECT_EQ(Trecho(Gerar(), "card"),
            "<card><tpIntegra>1</tpIntegra><CNPJ>01425787000104</CNPJ><tBand>02</tBand>"
            "<cAut>998877</cAut></card>");
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(PaymentWriter, MoreThan100PaymentsAreWrittenThenAlerted) {
  for (int i = 0; i < 100; ++i) Pagamento(TpcnFormaPagamento::fpDinheiro, 0.1);
  EXPECT_EQ(Ocorrencias(Gerar(), "detPag"), 100);
  // Exactly 100 payments raise no alert, so generation succeeds. The 101st makes GerarXml return
  // false while all 101 detPag are still written.
  EXPECT_TRUE(writer.GerarXml());

  Pagamento(TpcnFormaPagamento::fpDinheiro, 0.1);
  EXPECT_FALSE(writer.GerarXml());
  EXPECT_EQ(Ocorrencias(writer.Gerador.ArquivoFormatoXML, "detPag"), 101);
  EXPECT_EQ(Alertas(writer),
            "TAG: ID:YA01/pag() - Número de ocorrências maior que o máximo permitido - "
            "Máximo 100.");
}

}  // namespace
}  // namespace nfe
