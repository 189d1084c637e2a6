// Product detail groups of the NF-e writer: import declarations, export
// details, batches, vehicle, medicines and weapons.
#include <string>

#include <gtest/gtest.h>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_tax_fixtures.h"
#include "model/nfe.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

using namespace taxes_fixtures;

// Returns the first item's product. Det[0] is indexed without a bounds check, so the document must
// already hold at least one item, which every test gets by calling PreencherDocumento first.
TProd& Prod(TNFe& nfe) { return nfe.Det[0].Prod; }

// Appends one import declaration with a single addition. Each call adds a new entry and never
// replaces one, so calling it repeatedly builds a list. The overlong-list test relies on this to
// reach 101 declarations. Only the transport mode varies, because the written form depends on it.
void AdicionarDI(TProd& prod, TpcnTipoViaTransp via) {
  TDICollectionItem& di = prod.DI.New();
  di.nDi = "2612345678";
  di.dDi = EncodeDate(2026, 3, 1);
  di.xLocDesemb = "SANTOS";
  di.UFDesemb = "SP";
  di.dDesemb = EncodeDate(2026, 3, 2);
  di.tpViaTransp = via;
  di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
  di.cExportador = "EXP01";
  TAdiCollectionItem& adi = di.adi.New();
  adi.nSeqAdi = 1;
  adi.cFabricante = "FAB01";
}

TEST(NFeWriterProductDetails, ImportDeclarationWithAddition) {
  // The same declaration is written once for sea and once for air. The expected fragments differ
  // only in the transport-mode block.
  for (TpcnTipoViaTransp via : {TpcnTipoViaTransp::tvMaritima, TpcnTipoViaTransp::tvAerea}) {
    TNFe nfe;
    PreencherDocumento(nfe, 55);
    AdicionarDI(Prod(nfe), via);
    const TResultado r = Escrever(nfe);
    const bool maritima = via == TpcnTipoViaTransp::tvMaritima;
    // Sea transport writes tpViaTransp 1 followed by vAFRMM as 0.00, even though nothing sets
    // vAFRMM. Air writes tpViaTransp 4 and no vAFRMM. The model's nDi, dDi and nSeqAdi come out as
    // the tags nDI, dDI and nSeqAdic.
    EXPECT_EQ(Fragmento(r.xml, "DI"),
              std::string("<DI><nDI>2612345678</nDI><dDI>2026-03-01</dDI><xLocDesemb>SANTOS"
                          "</xLocDesemb><UFDesemb>SP</UFDesemb><dDesemb>2026-03-02</dDesemb>") +
                  (maritima ? "<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM>"
                            : "<tpViaTransp>4</tpViaTransp>") +
                  "<tpIntermedio>1</tpIntermedio><cExportador>EXP01</cExportador>"
                  "<adi><nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante></adi></DI>");
    EXPECT_EQ(Alertas(r.alertas), "");
  }
}

TEST(NFeWriterProductDetails, OverlongListsAreWrittenWholeThenAlerted) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  // 101 declarations is one over the limit of 100 that the alert reports. The writer must still
  // write every group and alert once, not truncate the list.
  for (int i = 0; i < 101; ++i) AdicionarDI(Prod(nfe), TpcnTipoViaTransp::tvAerea);
  // Two medicine groups are one over their limit of one. This yields the second alert, which must
  // come after the declaration alert.
  for (int i = 0; i < 2; ++i) {
    TmedCollectionItem& med = Prod(nfe).med.New();
    med.cProdANVISA = "ISENTO";
    med.xMotivoIsencao = "MEDICAMENTO ISENTO";
    med.vPMC = 10;
  }
  const TResultado r = Escrever(nfe);
  size_t grupos = 0;
  // Counts opening DI tags. Each search restarts one character past the previous match, so no
  // match is counted twice.
  for (size_t p = r.xml.find("<DI>"); p != std::string::npos; p = r.xml.find("<DI>", p + 1)) ++grupos;
  EXPECT_EQ(grupos, 101u);
  // The alerts come in document order: the declaration list (I18) first, then the medicines (K01).
  ASSERT_EQ(r.alertas.size(), 2u) << Alertas(r.alertas);
  EXPECT_NE(r.alertas[0].find("ID:I18/DI"), std::string::npos);
  EXPECT_NE(r.alertas[0].find("Máximo 100"), std::string::npos);
  EXPECT_NE(r.alertas[1].find("ID:K01/med"), std::string::npos);
  EXPECT_NE(r.alertas[1].find("Máximo 1."), std::string::npos);
}

TEST(NFeWriterProductDetails, MedicineByLayout) {
  struct Caso {
    double versao;
    const char* codigo;
    const char* esperado;
    bool alerta;
  };
  // Under 4.00, both "ISENTO" and a 13-digit code pass, while a 6-digit code is written unchanged
  // but alerted as invalid. Under 3.10, the batch fields replace the code and the exemption
  // reason.
  const Caso casos[] = {
      {4.0, "ISENTO",
       "<med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>SEM REGISTRO</xMotivoIsencao>"
       "<vPMC>10.00</vPMC></med>",
       false},
      {4.0, "1234567890123",
       "<med><cProdANVISA>1234567890123</cProdANVISA><xMotivoIsencao>SEM REGISTRO"
       "</xMotivoIsencao><vPMC>10.00</vPMC></med>",
       false},
      {4.0, "123456",
       "<med><cProdANVISA>123456</cProdANVISA><xMotivoIsencao>SEM REGISTRO</xMotivoIsencao>"
       "<vPMC>10.00</vPMC></med>",
       true},
      {3.10, "1234567890123",
       "<med><nLote>L1</nLote><qLote>5.000</qLote><dFab>2026-01-01</dFab><dVal>2027-01-01</dVal>"
       "<vPMC>10.00</vPMC></med>",
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    TNFe nfe;
    PreencherDocumento(nfe, 55);
    nfe.infNFe.SetVersao(c.versao);
    TmedCollectionItem& med = Prod(nfe).med.New();
    med.cProdANVISA = c.codigo;
    // Every case fills the full set of fields, so the layout alone decides what is dropped: 4.00
    // drops the batch fields, and 3.10 drops the code and the reason.
    med.xMotivoIsencao = "SEM REGISTRO";
    med.nLote = "L1";
    med.qLote = 5;
    med.dFab = EncodeDate(2026, 1, 1);
    med.dVal = EncodeDate(2027, 1, 1);
    med.vPMC = 10;
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "med"), c.esperado);
    const std::string alertas = Alertas(r.alertas);
    // The presence of the cProdANVISA alert must match the case's flag exactly, in both
    // directions.
    EXPECT_EQ(alertas.find("ID:K01a/cProdANVISA") != std::string::npos, c.alerta) << alertas;
    if (c.alerta) {
      EXPECT_NE(alertas.find("Valor inválido."), std::string::npos);
    }
  }
}

TEST(NFeWriterProductDetails, ExportBatchVehicleAndWeapon) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  TProd& prod = Prod(nfe);
  // A detExport entry with nothing filled must still be written, as an empty pair of tags.
  prod.detExport.New();  // nothing filled: an empty group
  TRastroCollectionItem& lote = prod.rastro.New();
  lote.nLote = "LOTE1";
  lote.qLote = 2;
  lote.dFab = EncodeDate(2026, 1, 5);
  lote.dVal = EncodeDate(2026, 7, 5);
  TarmaCollectionItem& arma = prod.arma.New();
  arma.tpArma = TpcnTipoArma::taUsoRestrito;
  arma.nSerie = "S1";
  arma.nCano = "C1";
  arma.descr = "PISTOLA";
  // A vehicle field without a chassis must not produce a vehicle group. Fragmento returning an
  // empty string means the group is absent.
  prod.veicProd.xCor = "PRETO";  // no chassis: no vehicle group
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "detExport"), "<detExport></detExport>");
  EXPECT_EQ(Fragmento(r.xml, "rastro"),
            "<rastro><nLote>LOTE1</nLote><qLote>2.000</qLote><dFab>2026-01-05</dFab>"
            "<dVal>2026-07-05</dVal></rastro>");
  // tpArma taUsoRestrito is written as 1.
  EXPECT_EQ(Fragmento(r.xml, "arma"),
            "<arma><tpArma>1</tpArma><nSerie>S1</nSerie><nCano>C1</nCano><descr>PISTOLA</descr>"
            "</arma>");
  EXPECT_EQ(Fragmento(r.xml, "veicProd"), "");
}

TEST(NFeWriterProductDetails, VehicleWrittenWhenItHasAChassis) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  TveicProd& v = Prod(nfe).veicProd;
  // toVendaConcessionaria is written as tpOp 1, and cvAcabado below as condVeic 1. The model's
  // tpOP and Cilin come out as the tags tpOp and cilin.
  v.tpOP = TpcnTipoOperacao::toVendaConcessionaria;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "01";
  v.xCor = "PRETO";
  v.pot = "100";
  v.Cilin = "1600";
  v.pesoL = "1000";
  v.pesoB = "1100";
  v.nSerie = "123";
  v.tpComb = "16";
  v.nMotor = "MOTOR1";
  v.CMT = "1.5000";
  v.dist = "2500";
  v.anoMod = 2026;
  v.anoFab = 2026;
  v.tpPint = "M";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = TpcnCondicaoVeiculo::cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "02";
  v.lota = 5;
  v.tpRest = 0;
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "veicProd"),
            "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
            "<xCor>PRETO</xCor><pot>100</pot><cilin>1600</cilin><pesoL>1000</pesoL>"
            "<pesoB>1100</pesoB><nSerie>123</nSerie><tpComb>16</tpComb><nMotor>MOTOR1</nMotor>"
            "<CMT>1.5000</CMT><dist>2500</dist><anoMod>2026</anoMod><anoFab>2026</anoFab>"
            "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
            "<condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>02</cCorDENATRAN>"
            "<lota>5</lota><tpRest>0</tpRest></veicProd>");
  EXPECT_EQ(Alertas(r.alertas), "");
  // The signature fields are filled only so that the schema check, which requires a signature, can
  // run. The same document is then written a second time.
  nfe.signature.DigestValue = "AAAA";
  nfe.signature.SignatureValue = "AAAA";
  nfe.signature.X509Certificate = "AAAA";
  EXPECT_EQ(ErrosDeSchema(Escrever(nfe).xml), "");
}

// Product details written clean are valid against the official schema.
TEST(NFeWriterProductDetails, DocumentWithEveryDetailIsValid) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  TProd& prod = Prod(nfe);
  // Sea transport is chosen so that the schema also sees the vAFRMM element that this mode adds.
  AdicionarDI(prod, TpcnTipoViaTransp::tvMaritima);
  TRastroCollectionItem& lote = prod.rastro.New();
  lote.nLote = "LOTE1";
  lote.qLote = 2;
  lote.dFab = EncodeDate(2026, 1, 5);
  lote.dVal = EncodeDate(2026, 7, 5);
  TmedCollectionItem& med = prod.med.New();
  // Only the code and vPMC are set; no exemption reason is given.
  med.cProdANVISA = "1234567890123";
  med.vPMC = 10;
  nfe.signature.DigestValue = "AAAA";
  nfe.signature.SignatureValue = "AAAA";
  nfe.signature.X509Certificate = "AAAA";
  const TResultado r = Escrever(nfe);
  // ASSERT stops the test before the schema check when alerts were raised, so validity is claimed
  // only for documents written clean.
  ASSERT_EQ(Alertas(r.alertas), "");
  EXPECT_EQ(ErrosDeSchema(r.xml), "") << Fragmento(r.xml, "prod");
}

}  // namespace
}  // namespace nfe
