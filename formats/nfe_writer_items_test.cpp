/*
 * Tests how TNFeW writes each item's det group and its prod fields, and which alerts it raises
 * while doing so. Each test edits the fixture's two-item NFC-e through Prod(), runs GerarXml again
 * and then reads one tag through TrechoXml or reads the generator's alert list. The writer stays
 * bound to the same nfe, so any edit made between runs shows up in the next run. Tests that need a
 * different item count build their own TNFe and TNFeW.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/document_validator.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/text.h"

namespace nfe {
namespace {

using namespace nfe::testing;

constexpr const char* kDescricaoHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class EscreverDetTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override { PreencherNFCeConsumidorNaoIdentificado(nfe, 2); }
  TProd& Prod(int i = 0) { return nfe.Det.GetItem(i).Prod; }
  // Regenerates the whole XML on each call, so the result always reflects the current state of
  // nfe.
  std::string Trecho(const std::string& tag) {
    w.GerarXml();
    return TrechoXml(w.Gerador.ArquivoFormatoXML, tag);
  }
  // Counts the alerts that contain the text, so a bare layout ID such as ID:H02 counts every alert
  // raised for that field.
  int Alertas(const std::string& trecho) const {
    return AlertasCom(w.Gerador.ListaDeAlertas, trecho);
  }
  size_t Ocorrencias(const std::string& trecho) const {
    size_t n = 0;
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    // p moves one past each hit, so overlapping matches are counted too.
    for (size_t p = 0; (p = xml.find(trecho, p)) != std::string::npos; ++p) ++n;
    return n;
  }

  // Declared before w, so it is constructed first; w is bound to it and sees every later change.
  TNFe nfe;
  TNFeW w{nfe};
};

TEST_F(EscreverDetTest, WritesTheItemWithItsProduct) {
  nfe.Det.GetItem(0).infAdProd = "MOIDO NA HORA";
  // The first item is in homologation with stored number 1, so its description is the fixed text.
  // A quantity of 2 at 15.90 shows as 31.80, and both unit prices carry ten decimals.
  const std::string det = Trecho("det");
  EXPECT_EQ(TrechoXml(det, "prod"),
            std::string("<prod><cProd>1001</cProd><cEAN>7891000315507</cEAN><xProd>") +
                kDescricaoHomologacao +
                "</xProd><NCM>09012100</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
                "<vUnCom>15.9000000000</vUnCom><vProd>31.80</vProd><cEANTrib>7891000315507"
                "</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>15.9000000000</vUnTrib>"
                "<indTot>1</indTot></prod>");
  // The item's tax groups stand between prod and the additional text.
  EXPECT_EQ(det.rfind("<det nItem=\"1\"><prod>", 0), 0u) << det;
  EXPECT_TRUE(det.ends_with("<infAdProd>MOIDO NA HORA</infAdProd></det>")) << det;
  EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty()) << w.Gerador.ListaDeAlertas[0];
}

TEST_F(EscreverDetTest, AnEmptyBarcodeBecomesSemGtinFrom400) {
  // Blank counts as empty: both the empty string and spaces end as SEM GTIN in the XML and in the
  // model, with no cEAN alert.
  for (const char* vazio : {"", "   "}) {
    Prod().cEAN = vazio;
    Prod().cEANTrib = vazio;
    const std::string prod = Trecho("prod");
    EXPECT_NE(prod.find("<cEAN>SEM GTIN</cEAN>"), std::string::npos) << prod;
    EXPECT_NE(prod.find("<cEANTrib>SEM GTIN</cEANTrib>"), std::string::npos) << prod;
    EXPECT_EQ(Prod().cEAN, "SEM GTIN");
    EXPECT_EQ(Prod().cEANTrib, "SEM GTIN");
    EXPECT_EQ(Alertas("cEAN"), 0);
  }

  // At 3.10 an empty code stays empty, is written as a self-closed tag, and the model is left
  // unchanged.
  nfe.infNFe.SetVersao(3.10);
  Prod().cEAN.clear();
  Prod().cEANTrib.clear();
  const std::string prod = Trecho("prod");
  EXPECT_NE(prod.find("<cEAN/>"), std::string::npos) << prod;
  EXPECT_NE(prod.find("<cEANTrib/>"), std::string::npos) << prod;
  EXPECT_EQ(Prod().cEAN, "");
  EXPECT_EQ(Alertas("cEAN"), 0);
}

TEST_F(EscreverDetTest, AnInvalidBarcodeGivesTheValidatorsMessage) {
  // Each value is written unchanged and raises one alert per tag. The lowercase marker is not
  // taken as SEM GTIN. The last code differs from the fixture's valid one only in its final digit.
  for (const char* gtin : {"sem gtin", "12345", "7891000315508"}) {
    Prod().cEAN = gtin;
    Prod().cEANTrib = gtin;
    const std::string prod = Trecho("prod");
    EXPECT_NE(prod.find(std::string("<cEAN>") + gtin + "</cEAN>"), std::string::npos) << prod;
    const std::string mensagem = TextoNaPaginaAnsi(MensagemValidacaoGTIN(gtin));
    ASSERT_FALSE(mensagem.empty()) << gtin;
    EXPECT_EQ(Alertas("ID:I03/cEAN(Código de Barra do Item) - " + mensagem + "."), 1) << gtin;
    EXPECT_EQ(Alertas("ID:I12/cEANTrib(Código de Barra do Item Tributação) - " + mensagem + "."), 1)
        << gtin;
  }
}

TEST_F(EscreverDetTest, ReplacesTheFirstDescriptionOnlyInAHomologationNFCe) {
  struct Caso {
    const char* nome;
    TpcnTipoAmbiente ambiente;
    int modelo;
    int primeiroItem;
    bool trocada;
  };
  const Caso casos[] = {
      {"homologation NFC-e", TpcnTipoAmbiente::taHomologacao, 65, 1, true},
      {"first stored number 3", TpcnTipoAmbiente::taHomologacao, 65, 3, false},
      {"homologation NF-e", TpcnTipoAmbiente::taHomologacao, 55, 1, false},
      {"production NFC-e", TpcnTipoAmbiente::taProducao, 65, 1, false},
  };
  // Only the first case meets all three conditions: homologation, model 65 and stored nItem 1. In
  // every case the second item and the stored xProd stay untouched, so the swap exists only in the
  // output.
  for (const Caso& c : casos) {
    nfe.Ide.tpAmb = c.ambiente;
    nfe.Ide.modelo = c.modelo;
    Prod(0).nItem = c.primeiroItem;
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(xml.find(kDescricaoHomologacao) != std::string::npos, c.trocada) << c.nome;
    EXPECT_EQ(xml.find("<xProd>CAFE TORRADO E MOIDO 500G</xProd>") == std::string::npos, c.trocada)
        << c.nome;
    EXPECT_NE(xml.find("<xProd>ARROZ BRANCO TIPO 1 5KG</xProd>"), std::string::npos) << c.nome;
    EXPECT_EQ(Prod(0).xProd, "CAFE TORRADO E MOIDO 500G");
  }
}

// New() adds a third item copied from the first. Stored nItem values are written as they are, so
// two det groups carry 1 and the repeat raises no H02 alert.
TEST_F(EscreverDetTest, WritesTheStoredItemNumbers) {
  nfe.Det.New().Prod = Prod(0);
  Prod(0).nItem = 1;
  Prod(1).nItem = 1;
  Prod(2).nItem = 5;
  w.GerarXml();
  EXPECT_EQ(Ocorrencias("<det nItem=\"1\">"), 2u);
  EXPECT_EQ(Ocorrencias("<det nItem=\"5\">"), 1u);
  EXPECT_EQ(Alertas("ID:H02"), 0);
}

TEST_F(EscreverDetTest, MoreThan990ItemsAreAllWrittenThenAlerted) {
  for (int quantidade : {990, 991}) {
    TNFe grande;
    PreencherNFCeConsumidorNaoIdentificado(grande, quantidade);
    TNFeW escritor(grande);
    escritor.GerarXml();
    const std::string& xml = escritor.Gerador.ArquivoFormatoXML;
    size_t itens = 0;
    for (size_t p = 0; (p = xml.find("<det nItem=", p)) != std::string::npos; ++p) ++itens;
    EXPECT_EQ(itens, static_cast<size_t>(quantidade));
    int alertas = 0;
    for (const std::string& a : escritor.Gerador.ListaDeAlertas)
      alertas += a ==
                 "TAG: ID:H02/nItem(Numero do item) - Número de ocorrências maior que o "
                 "máximo permitido - Máximo 990.";
    EXPECT_EQ(alertas, quantidade > 990 ? 1 : 0) << quantidade;
  }
}

TEST_F(EscreverDetTest, ChecksTheNcm) {
  struct Caso {
    const char* NCM;
    int alertasNCM;
    bool nenhumValor;
  };
  const Caso casos[] = {
      {"09012100", 0, false}, {"09", 0, false}, {"0901210", 1, false}, {"", 1, true}};
  for (const Caso& c : casos) {
    Prod().NCM = c.NCM;
    w.GerarXml();
    EXPECT_EQ(Alertas("ID:I05/NCM(Código NCM) - Conteúdo inválido."), c.alertasNCM) << c.NCM;
    EXPECT_EQ(Alertas("ID:I05/NCM(Código NCM) - Nenhum valor informado."), c.nenhumValor ? 1 : 0)
        << c.NCM;
  }
}

TEST_F(EscreverDetTest, CestAndItsCompanionsByVersion) {
  Prod().CNPJFab = "11222333000181";
  Prod().cBenef = "SP123456";
  std::string prod = Trecho("prod");
  EXPECT_NE(prod.find("</NCM><cBenef>SP123456</cBenef><CFOP>"), std::string::npos) << prod;

  // The CEST is written as digits only, so 28.038.00 becomes 2803800. CEST brings indEscala and
  // CNPJFab before cBenef, while CNPJFab set earlier without a CEST was not written.
  Prod().CEST = "28.038.00";
  Prod().indEscala = TpcnIndEscala::ieNaoRelevante;
  prod = Trecho("prod");
  EXPECT_NE(prod.find("</NCM><CEST>2803800</CEST><indEscala>N</indEscala><CNPJFab>11222333000181"
                      "</CNPJFab><cBenef>SP123456</cBenef><CFOP>"),
            std::string::npos)
      << prod;

  // At 3.10 only CEST follows NCM; indEscala, CNPJFab and cBenef are all left out.
  nfe.infNFe.SetVersao(3.10);
  prod = Trecho("prod");
  EXPECT_NE(prod.find("</NCM><CEST>2803800</CEST><CFOP>"), std::string::npos) << prod;
}

TEST_F(EscreverDetTest, WritesAndChecksTheNveCodes) {
  // The empty code is not written but still counts as invalid, and so does A1, which also raises
  // the too-short alert.
  Prod().NVE.New().NVE = "AA0001";
  Prod().NVE.New().NVE = "";
  Prod().NVE.New().NVE = "A1";
  std::string prod = Trecho("prod");
  EXPECT_NE(prod.find("</NCM><NVE>AA0001</NVE><NVE>A1</NVE><CFOP>"), std::string::npos) << prod;
  EXPECT_EQ(Alertas("ID:I05a/NVE(Nomenclatura de Valor Aduaneiro e Estatística) - Conteúdo "
                    "inválido."),
            2);
  EXPECT_EQ(Alertas("Tamanho menor que o mínimo permitido [A1]"), 1);

  Prod().NVE.Clear();
  // All nine codes are written, and then one alert reports the maximum of 8.
  for (int i = 0; i < 9; ++i) Prod().NVE.New().NVE = "AA0001";
  w.GerarXml();
  EXPECT_EQ(Ocorrencias("<NVE>AA0001</NVE>"), 9u);
  EXPECT_EQ(Alertas("ID:I05a/NVE(Numero do item) - Número de ocorrências maior que o máximo "
                    "permitido - Máximo 8."),
            1);
}

TEST_F(EscreverDetTest, WritesTheOptionalProductFields) {
  TProd& p = Prod();
  // Only vUnCom changes; vUnTrib keeps the fixture's 15.90. nItemPed comes out as digits only
  // (00-12 becomes 0012), and nRECOPI is written despite its alert.
  p.vUnCom = 10.5;
  p.vFrete = Currency(1.5);
  p.vDesc = Currency(0.25);
  p.xPed = "PED-77";
  p.nItemPed = "00-12";
  p.nRECOPI = "123";
  const std::string prod = Trecho("prod");
  EXPECT_NE(prod.find("<vUnCom>10.5000000000</vUnCom>"), std::string::npos) << prod;
  EXPECT_NE(prod.find("<vUnTrib>15.9000000000</vUnTrib><vFrete>1.50</vFrete><vDesc>0.25</vDesc>"
                      "<indTot>1</indTot><xPed>PED-77</xPed><nItemPed>0012</nItemPed>"
                      "<nRECOPI>123</nRECOPI></prod>"),
            std::string::npos)
      << prod;
  EXPECT_EQ(Alertas("ID:L109/nRECOPI(Número do RECOPI) - Conteúdo inválido."), 1);
}

}  // namespace
}  // namespace nfe
