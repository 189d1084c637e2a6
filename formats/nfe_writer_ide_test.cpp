/*
 * These tests run the full XML generation on an NFC-e fixture, cut out the ide element and count
 * the alerts raised along the way. Each test changes the fixture's TNFe before calling Ide(), and
 * the writer reads that same object, so every call reflects the current model. Expected strings
 * hold the whole group where order matters, and substrings where only presence matters. Alerts are
 * matched by fragments of their "TAG:... ID:id/tag(desc) - message." text.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// This key passes the access-key check. Changing only its last digit to 0 makes it fail as refNFe
// (see AlertsAnInvalidReferencedKey).
constexpr const char* kChaveValida = "35260311222333000181650010000015321204839174";

class EscreverIdeTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override { PreencherNFCeConsumidorNaoIdentificado(nfe); }
  // The whole document is regenerated on every call, so tests that loop can change the model and
  // call again on the same writer.
  std::string Ide() {
    w.GerarXml();
    return TrechoXml(w.Gerador.ArquivoFormatoXML, "ide");
  }
  int Alertas(const std::string& trecho) const {
    return AlertasCom(w.Gerador.ListaDeAlertas, trecho);
  }

  TNFe nfe;
  // The writer is built over the fixture's nfe, so changes made in a test body reach the output
  // without rebuilding it.
  TNFeW w{nfe};
};

TEST_F(EscreverIdeTest, WritesTheLayout400Group) {
  // An exit date is set here only to show that model 65 ignores it.
  nfe.Ide.dSaiEnt = DataEmissaoDeTeste();  // an NFC-e never writes dhSaiEnt
  // indPag is set to a non-default value to show that 4.00 drops the field.
  nfe.Ide.indPag = TpcnIndicadorPagamento::ipPrazo;
  EXPECT_EQ(Ide(),
            "<ide><cUF>35</cUF><cNF>20483917</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>65</mod>"
            "<serie>1</serie><nNF>1532</nNF><dhEmi>2026-03-07T16:13:00-03:00</dhEmi><tpNF>1</tpNF>"
            "<idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis>"
            "<cDV>4</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal>"
            "<indPres>1</indPres><procEmi>0</procEmi><verProc>Monitor NFC-e 1.0</verProc></ide>");
  // The fragment "ide>" matches any alert tagged inside ide, so the valid fixture must raise none.
  EXPECT_EQ(Alertas("ide>"), 0);
}

TEST_F(EscreverIdeTest, ChoosesTheOptionalFieldsByModelAndVersion) {
  // Each case sets all four inputs, because the cases run one after another on the same model.
  struct Caso {
    const char* nome;
    double versao;
    int modelo;
    TDateTime dSaiEnt;
    TindIntermed indIntermed;
    const char* presente;
    const char* ausente;
  };
  const TDateTime saida = EncodeDateTime(2026, 3, 8, 9, 30, 0, 0);
  // The last case checks that indIntermed, although set, is absent below 4.00, while indPag
  // appears with the fixture's value 0.
  const Caso casos[] = {
      {"NF-e with exit date", 4.00, 55, saida, TindIntermed::iiSemOperacao,
       "<dhSaiEnt>2026-03-08T09:30:00-03:00</dhSaiEnt><tpNF>", "<indIntermed>"},
      {"NF-e without exit date", 4.00, 55, 0, TindIntermed::iiSemOperacao, "<tpNF>", "<dhSaiEnt>"},
      {"intermediary", 4.00, 65, 0, TindIntermed::iiOperacaoComIntermediador,
       "<indPres>1</indPres><indIntermed>1</indIntermed><procEmi>", "<indPag>"},
      {"layout 3.10 keeps indPag", 3.10, 65, 0, TindIntermed::iiOperacaoComIntermediador,
       "<natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>", "<indIntermed>"},
  };
  for (const Caso& c : casos) {
    nfe.infNFe.SetVersao(c.versao);
    nfe.Ide.modelo = c.modelo;
    nfe.Ide.dSaiEnt = c.dSaiEnt;
    nfe.Ide.indIntermed = c.indIntermed;
    const std::string ide = Ide();
    EXPECT_NE(ide.find(c.presente), std::string::npos) << c.nome << ": " << ide;
    EXPECT_EQ(ide.find(c.ausente), std::string::npos) << c.nome << ": " << ide;
  }
}

TEST_F(EscreverIdeTest, Layout200WritesDatesWithoutOffsetAndTheReferencesInsideTheGroup) {
  nfe.infNFe.SetVersao(0);  // reads as 2.00
  nfe.Ide.dSaiEnt = EncodeDateTime(2026, 3, 8, 0, 0, 0, 0);
  nfe.Ide.hSaiEnt = EncodeDateTime(1899, 12, 30, 0, 0, 0, 0);  // midnight: left out
  nfe.Ide.dhCont = EncodeDateTime(2026, 3, 7, 15, 0, 0, 0);
  nfe.Ide.xJust = "FALHA NA CONEXAO COM A SEFAZ DESDE AS 15H";
  // In 2.00 this reference must appear between cMunFG and tpImp, not at the end.
  nfe.Ide.NFref.New().refNFe = kChaveValida;
  // The absence of idDest, indFinal and indPres and the dates without offset all come from the
  // version being below 3.00.
  EXPECT_EQ(Ide(),
            "<ide><cUF>35</cUF><cNF>20483917</cNF><natOp>VENDA DE MERCADORIA</natOp>"
            "<indPag>0</indPag><mod>65</mod><serie>1</serie><nNF>1532</nNF>"
            "<dEmi>2026-03-07</dEmi><dSaiEnt>2026-03-08</dSaiEnt><tpNF>1</tpNF>"
            "<cMunFG>3550308</cMunFG><NFref><refNFe>" +
                std::string(kChaveValida) +
                "</refNFe></NFref><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>4</cDV>"
                "<tpAmb>2</tpAmb><finNFe>1</finNFe><procEmi>0</procEmi>"
                "<verProc>Monitor NFC-e 1.0</verProc><dhCont>2026-03-07T15:00:00</dhCont>"
                "<xJust>FALHA NA CONEXAO COM A SEFAZ DESDE AS 15H</xJust></ide>");
}

TEST_F(EscreverIdeTest, ContingencyAndReferencesCloseTheGroupFrom300) {
  nfe.Ide.xJust = "SEM INTERNET";  // dhCont zero is still written
  nfe.Ide.NFref.New().refCTe = kChaveValida;
  const std::string ide = Ide();
  // The suffix proves the order from 3.00: verProc, then dhCont and xJust, then NFref, then the
  // closing tag.
  EXPECT_TRUE(
      ide.ends_with("<verProc>Monitor NFC-e 1.0</verProc>"
                    "<dhCont>1899-12-30T00:00:00-03:00</dhCont><xJust>SEM INTERNET</xJust>"
                    "<NFref><refCTe>" +
                    std::string(kChaveValida) + "</refCTe></NFref></ide>"))
      << ide;
  EXPECT_EQ(Alertas("xJust"), 0);
}

TEST_F(EscreverIdeTest, AlertsAnInvalidStateAndMunicipality) {
  // Both values are invalid and short. They are still written zero-padded to "00" and "0001234",
  // with one alert each.
  nfe.Ide.cUF = 0;
  nfe.Ide.cMunFG = 1234;
  const std::string ide = Ide();
  // An rfind at position 0 works as a starts-with test.
  EXPECT_EQ(ide.rfind("<ide><cUF>00</cUF>", 0), 0u);
  EXPECT_NE(ide.find("<cMunFG>0001234</cMunFG>"), std::string::npos);
  EXPECT_EQ(
      Alertas("TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."), 1);
  EXPECT_EQ(Alertas("ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."), 1);
}

TEST_F(EscreverIdeTest, WritesEveryKindOfReferencedDocument) {
  // One item carries two kinds of reference, so a single NFref holds both refNFe and refCTe. The
  // spaced key must come out digits-only.
  TNFrefCollectionItem& duas = nfe.Ide.NFref.New();
  duas.refNFe = "3526 0311 2223 3300 0181 6500 1000 0015 3212 0483 9174";
  duas.refCTe = kChaveValida;
  // This is the key that fails as refNFe. Placed in refNFeSig, it must raise no alert.
  nfe.Ide.NFref.New().refNFeSig = "35260311222333000181650010000015321204839170";
  TRefNF& nf = nfe.Ide.NFref.New().RefNF;
  nf.cUF = 35;
  nf.AAMM = "2313";
  nf.CNPJ = "11.222.333/0001-81";
  nf.modelo = 2;
  nf.serie = 1;
  nf.nNF = 77;
  TRefNFP& nfp = nfe.Ide.NFref.New().RefNFP;
  nfp.cUF = 35;
  nfp.AAMM = "2602";
  nfp.CNPJCPF = "111.444.777-35";
  nfp.IE = "ISENTO";
  nfp.modelo = "4";
  nfp.serie = 2;
  nfp.nNF = 10;
  TRefECF& ecf = nfe.Ide.NFref.New().RefECF;
  ecf.modelo = TpcnECFModRef::ECFModRef2D;
  ecf.nECF = "5";
  ecf.nCOO = "1234";
  // A seventh item with no field set gives an empty group at the very end.
  nfe.Ide.NFref.New();  // nothing filled: an empty group
  // 3.10 puts the references at the end of ide and makes model 2 invalid for refNF.
  nfe.infNFe.SetVersao(3.10);

  const std::string ide = Ide();
  const std::string esperado =
      "<NFref><refNFe>" + std::string(kChaveValida) + "</refNFe><refCTe>" + kChaveValida +
      "</refCTe></NFref>"
      "<NFref><refNFeSig>35260311222333000181650010000015321204839170</refNFeSig></NFref>"
      "<NFref><refNF><cUF>35</cUF><AAMM>2313</AAMM><CNPJ>11222333000181</CNPJ><mod>02</mod>"
      "<serie>1</serie><nNF>77</nNF></refNF></NFref>"
      "<NFref><refNFP><cUF>35</cUF><AAMM>2602</AAMM><CPF>11144477735</CPF><IE>ISENTO</IE>"
      "<mod>04</mod><serie>2</serie><nNF>10</nNF></refNFP></NFref>"
      "<NFref><refECF><mod>2D</mod><nECF>005</nECF><nCOO>001234</nCOO></refECF></NFref>"
      "<NFref></NFref></ide>";
  EXPECT_TRUE(ide.ends_with(esperado)) << ide;
  EXPECT_EQ(Alertas("ID:B16/AAMM(Ano e Mês) - Periodo inválido."), 1);
  EXPECT_EQ(Alertas("ID:B18/mod(Modelo) - Modelo de documento inválido."), 1);
  EXPECT_EQ(Alertas("refNFeSig"), 0);  // no key check for the signed reference
  EXPECT_EQ(Alertas("ID:B13"), 0);
  EXPECT_EQ(Alertas("ID:B20i"), 0);
}

TEST_F(EscreverIdeTest, AlertsAnInvalidReferencedKey) {
  nfe.Ide.NFref.New().refNFe = "35260311222333000181650010000015321204839170";
  // "123" is expected to raise two alerts: the generator's minimum-size alert and the key check's
  // invalid-content alert.
  nfe.Ide.NFref.New().refCTe = "123";
  Ide();
  EXPECT_EQ(Alertas("TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - "
                    "Conteúdo inválido."),
            1);
  EXPECT_EQ(Alertas("ID:B20i/refCTe(Chave de acesso do CT-e referenciado) - Tamanho menor que o "
                    "mínimo permitido [123]."),
            1);
  EXPECT_EQ(Alertas("ID:B20i/refCTe(Chave de acesso do CT-e referenciado) - Conteúdo inválido."),
            1);
}

TEST_F(EscreverIdeTest, MoreThan999ReferencesAreAllWrittenThenAlerted) {
  for (int n : {999, 1000}) {
    nfe.Ide.NFref.Clear();
    for (int i = 0; i < n; ++i) nfe.Ide.NFref.New().refNFe = kChaveValida;
    Ide();
    EXPECT_EQ(Alertas("TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de "
                      "ocorrências maior que o máximo permitido - Máximo 999."),
              n > 999 ? 1 : 0);
    // The loop counts "<NFref>" across the whole XML, showing that every item is written even past
    // the 999 limit.
    size_t grupos = 0;
    for (size_t p = 0; (p = w.Gerador.ArquivoFormatoXML.find("<NFref>", p)) != std::string::npos;
         ++p)
      ++grupos;
    EXPECT_EQ(grupos, static_cast<size_t>(n));
  }
}

}  // namespace
}  // namespace nfe
