/*
 * Tests the transport and billing writers by generating the whole document from the
 * PreencherNFCeUmItem fixture and reading the transp, cobr and nested fragments. Each test changes
 * the model or the writer options and calls Gerar, which reruns GerarXml. It then checks the
 * fragment text, how often a group occurs, or the alert list. The cases cover group triggers,
 * fields that become required once a group is open, IE and CPF/CNPJ formatting, UF and
 * municipality alerts, the trailer and instalment limits, and the version and option gates on
 * invoice and instalment fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// Plain substring test, used on alert texts and fragments.
bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

class TransportWriter : public ::testing::Test {
 protected:
  // Built before nfe and writer because it is declared first.
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override { PreencherNFCeUmItem(nfe); }
  std::string Gerar() {
    writer.GerarXml();
    return writer.Gerador.ArquivoFormatoXML;
  }
  TNFe nfe;
  // Follows nfe so the model exists when the writer is constructed from it.
  TNFeW writer{nfe};
};

TEST_F(TransportWriter, NoTransportDataStillWritesTheFreightMode) {
  // Only modFrete appears because no carrier, vehicle, trailer or volume is set, and empty billing
  // is left out entirely.
  EXPECT_EQ(Trecho(Gerar(), "transp"), "<transp><modFrete>9</modFrete></transp>");
  EXPECT_EQ(Trecho(Gerar(), "cobr"), "");
}

TEST_F(TransportWriter, CarrierRegistrationAndNumber) {
  struct Caso {
    const char* CNPJCPF;
    const char* IE;
    const char* esperado;
  };
  // Each row resets the carrier and sets only CNPJCPF and IE; no row may raise an alert.
  const Caso casos[] = {
      {"", " ISENTO ", "<transporta><IE>ISENTO</IE></transporta>"},
      {"", "110.042.490.114", "<transporta><IE>110042490114</IE></transporta>"},
      {"", "isento", ""},  // lower case goes the digits way and ends empty
      {"123.456.789-09", "", "<transporta><CPF>12345678909</CPF></transporta>"},
      {"60.701.190/0001-04", "", "<transporta><CNPJ>60701190000104</CNPJ></transporta>"},
  };
  for (const Caso& c : casos) {
    nfe.Transp.Transporta = TTransporta();
    nfe.Transp.Transporta.CNPJCPF = c.CNPJCPF;
    nfe.Transp.Transporta.IE = c.IE;
    const std::string xml = Gerar();
    // An empty expectation means the group is opened but left with nothing inside.
    if (*c.esperado == '\0')
      EXPECT_EQ(Trecho(xml, "transporta"), "<transporta></transporta>") << c.IE;
    else
      EXPECT_EQ(Trecho(xml, "transporta"), c.esperado) << c.IE;
    EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
  }
}

TEST_F(TransportWriter, CarrierStateLettersAreCheckedOnlyWhenGiven) {
  nfe.Transp.Transporta.xNome = "Transportadora";
  Gerar();
  EXPECT_FALSE(Contem(Trecho(writer.Gerador.ArquivoFormatoXML, "transporta"), "<UF>"));
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty());

  // Once UF is given it is written and checked. XX fails the check, and the alert names the full
  // path transp/transporta.
  nfe.Transp.Transporta.UF = "XX";
  EXPECT_TRUE(Contem(Gerar(), "<UF>XX</UF></transporta>"));
  EXPECT_EQ(Alertas(writer),
            "TAG:<transp><transporta> ID:X10/UF(Sigla da UF) - Conteúdo inválido.");
}

TEST_F(TransportWriter, WithheldIcmsIsAllRequiredOnceTriggered) {
  // A CFOP alone opens the group, so every other required field appears at zero.
  nfe.Transp.retTransp.CFOP = "5.352";
  EXPECT_EQ(Trecho(Gerar(), "retTransp"),
            "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
            "<vICMSRet>0.00</vICMSRet><CFOP>5352</CFOP><cMunFG>0</cMunFG></retTransp>");
  const std::string alertas = Alertas(writer);
  EXPECT_TRUE(Contem(alertas, "ID:X17/cMunFG(Código do Município FG) - Tamanho menor")) << alertas;
  EXPECT_TRUE(Contem(alertas, "ID:X17/cMunFG(Código do Município FG) - Conteúdo inválido"))
      << alertas;

  // A valid seven-digit municipality code clears both cMunFG alerts.
  nfe.Transp.retTransp.cMunFG = 3550308;
  Gerar();
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(TransportWriter, VehicleWithoutPlateIsAlerted) {
  nfe.Transp.veicTransp.RNTC = "123";
  // With only RNTC given, the required plate is written empty and UF is omitted.
  EXPECT_EQ(Trecho(Gerar(), "veicTransp"), "<veicTransp><placa/><RNTC>123</RNTC></veicTransp>");
  EXPECT_TRUE(Contem(Alertas(writer), "ID:X19/placa(Placa do Veículo) - Nenhum valor informado"));
}

TEST_F(TransportWriter, TrailersAboveFiveAreWrittenAndAlertedFirst) {
  nfe.Transp.veicTransp.placa = "ABC1234";
  for (int i = 0; i < 5; ++i) {
    TreboqueCollectionItem& r = nfe.Transp.Reboque.New();
    r.placa = "REB000" + std::to_string(i);
    r.UF = "SP";
  }
  EXPECT_EQ(Ocorrencias(Gerar(), "reboque"), 5);
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);

  // A sixth trailer with a bad UF yields two alerts, and the limit alert comes first because it is
  // checked before the loop.
  TreboqueCollectionItem& sexto = nfe.Transp.Reboque.New();
  sexto.placa = "REB0006";
  sexto.UF = "ZZ";
  EXPECT_EQ(Ocorrencias(Gerar(), "reboque"), 6);
  ASSERT_EQ(writer.Gerador.ListaDeAlertas.size(), 2u);
  EXPECT_EQ(writer.Gerador.ListaDeAlertas[0],
            "TAG:<transp> ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo "
            "permitido - Máximo 5.");
  EXPECT_TRUE(
      Contem(writer.Gerador.ListaDeAlertas[1], "ID:X24/UF(Sigla da UF) - Conteúdo inválido"));
}

TEST_F(TransportWriter, VolumesWithSealsAndWagonAndBarge) {
  nfe.Transp.vagao = "V1";
  nfe.Transp.balsa = "B1";
  // An empty first volume shows the minimum group, a lone qVol of 0.
  nfe.Transp.Vol.New();
  TVolCollectionItem& v = nfe.Transp.Vol.New();
  v.qVol = 2;
  v.pesoB = Currency(10.5);
  for (const char* l : {"L1", "L2", "L3"}) v.Lacres.New().nLacre = l;
  EXPECT_EQ(Trecho(Gerar(), "transp"),
            "<transp><modFrete>9</modFrete><vagao>V1</vagao><balsa>B1</balsa>"
            "<vol><qVol>0</qVol></vol>"
            "<vol><qVol>2</qVol><pesoB>10.500</pesoB><lacres><nLacre>L1</nLacre></lacres>"
            "<lacres><nLacre>L2</nLacre></lacres><lacres><nLacre>L3</nLacre></lacres></vol>"
            "</transp>");
}

// Instalments alone open billing without any fat element.
TEST_F(TransportWriter, BillingWithInstalmentsOnlyHasNoInvoice) {
  TDupCollectionItem& d = nfe.Cobr.Dup.New();
  d.nDup = "001";
  d.dVenc = 46400;
  d.vDup = Currency(15.5);
  EXPECT_EQ(Trecho(Gerar(), "cobr"),
            "<cobr><dup><nDup>001</nDup><dVenc>2027-01-13</dVenc><vDup>15.50</vDup></dup></cobr>");
}

TEST_F(TransportWriter, InvoiceFieldsRequiredByOptionFrom400) {
  // With the option on and version 4.00, a lone vLiq forces nFat, vOrig and vDesc to be written.
  // nFat is written empty and raises an alert.
  nfe.Cobr.Fat.vLiq = Currency(15.5);
  EXPECT_EQ(Trecho(Gerar(), "fat"),
            "<fat><nFat/><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>15.50</vLiq></fat>");
  EXPECT_TRUE(Contem(Alertas(writer), "ID:Y03/nFat(Número da fatura) - Nenhum valor informado"));

  writer.Opcoes.CamposFatObrigatorios = false;
  // Turning the option off makes the other invoice fields optional again. So does going back to
  // 3.10 with the option on.
  EXPECT_EQ(Trecho(Gerar(), "fat"), "<fat><vLiq>15.50</vLiq></fat>");
  writer.Opcoes.CamposFatObrigatorios = true;
  nfe.infNFe.SetVersao(3.10);
  EXPECT_EQ(Trecho(Gerar(), "fat"), "<fat><vLiq>15.50</vLiq></fat>");
}

TEST_F(TransportWriter, InstalmentNumberAndDateRequiredFrom400) {
  nfe.Cobr.Dup.New().vDup = Currency(7);
  // From 4.00 nDup and dVenc are required and written empty; at 3.10 they vanish.
  EXPECT_EQ(Trecho(Gerar(), "dup"), "<dup><nDup/><dVenc/><vDup>7.00</vDup></dup>");
  nfe.infNFe.SetVersao(3.10);
  EXPECT_EQ(Trecho(Gerar(), "dup"), "<dup><vDup>7.00</vDup></dup>");
}

TEST_F(TransportWriter, InstalmentsAbove120AreAlertedAfterwards) {
  for (int i = 1; i <= 120; ++i) {
    TDupCollectionItem& d = nfe.Cobr.Dup.New();
    d.nDup = std::to_string(i);
    d.dVenc = 46400 + i;
    d.vDup = Currency(1);
  }
  EXPECT_EQ(Ocorrencias(Gerar(), "dup"), 120);
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);

  // Copying the first instalment adds a 121st. All of them are written, and the limit alert comes
  // afterwards.
  nfe.Cobr.Dup.Add() = nfe.Cobr.Dup[0];
  EXPECT_EQ(Ocorrencias(Gerar(), "dup"), 121);
  EXPECT_EQ(Alertas(writer),
            "TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo "
            "permitido - Máximo 120.");
}

}  // namespace
}  // namespace nfe
