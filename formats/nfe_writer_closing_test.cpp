/*
 * Pins down how the NFe writer renders the closing groups of a document: intermediary, additional
 * information (notes and process references), export, purchase, sugar cane supply and the
 * technical responsible, and which alerts each produces. Each test takes the one-item NFC-e
 * prepared by the fixture, changes fields of nfe, calls Gerar and inspects the returned XML, often
 * only the single group cut out by Trecho, together with writer.Gerador.ListaDeAlertas. Several
 * tests call Gerar more than once on the same writer after changing the model. They therefore rely
 * on every run reflecting the current model and starting with an empty alert list.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "formats/testing/xml_schema_check.h"
#include "model/municipalities.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/text.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// Plain substring test, used where the exact position or the surrounding markup does not matter.
bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

class ClosingWriter : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before nfe and writer and destroyed after them, because
  // members are built in declaration order and destroyed in reverse.
  nfe::testing::TFusoHorarioFixo fuso_;
  // Runs before each test: the fixture fills a one-item NFC-e, then InfAdic is reset so every test
  // starts with empty additional information.
  void SetUp() override {
    PreencherNFCeUmItem(nfe);
    nfe.InfAdic = TInfAdic();
  }
  // Regenerates the whole document from the current state of nfe. The same text stays readable
  // through writer.Gerador.ArquivoFormatoXML until the next run.
  std::string Gerar() {
    writer.GerarXml();
    return writer.Gerador.ArquivoFormatoXML;
  }
  TNFe nfe;
  // nfe must stay declared above writer: members are initialised in declaration order, so writer
  // receives nfe only after nfe has been constructed.
  TNFeW writer{nfe};
};

TEST_F(ClosingWriter, Layout310HasNoIntermediaryNorTechnicalResponsible) {
  nfe.infIntermed.CNPJ = "03007331000141";
  nfe.infIntermed.idCadIntTran = "loja";
  EXPECT_TRUE(Contem(Gerar(), "<infIntermed>"));
  // Reads the buffer left by the Gerar call above instead of generating again.
  EXPECT_TRUE(Contem(writer.Gerador.ArquivoFormatoXML, "<infRespTec>"));
  // Lowering the layout to 3.10 must drop both groups, even though the model still holds their
  // data.
  nfe.infNFe.SetVersao(3.10);
  const std::string xml = Gerar();
  EXPECT_FALSE(Contem(xml, "<infIntermed>"));
  EXPECT_FALSE(Contem(xml, "<infRespTec>"));
}

TEST_F(ClosingWriter, IntermediaryNeedsBothFields) {
  // Only idCadIntTran is set. The group is still written with an empty CNPJ element, and the
  // missing value becomes an alert instead of the group being left out.
  nfe.infIntermed.idCadIntTran = "loja-virtual";
  EXPECT_EQ(Trecho(Gerar(), "infIntermed"),
            "<infIntermed><CNPJ/><idCadIntTran>loja-virtual</idCadIntTran></infIntermed>");
  EXPECT_TRUE(Contem(Alertas(writer), "ID:YB02/CNPJ(CNPJ do Intermediador da Transação) - Nenhum"));
}

TEST_F(ClosingWriter, NotesCarryTheirFieldNameAsAttribute) {
  TobsContCollectionItem& c = nfe.InfAdic.obsCont.New();
  c.xCampo = "Vendedor ";
  c.xTexto = "Ana";
  EXPECT_EQ(Trecho(Gerar(), "infAdic"),
            "<infAdic><obsCont xCampo=\"Vendedor \"><xTexto>Ana</xTexto></obsCont></infAdic>");
  // Clearing obsCont isolates the obsFisco output, so the infAdic fragment holds only that note.
  nfe.InfAdic.obsCont.Clear();
  TobsFiscoCollectionItem& f = nfe.InfAdic.obsFisco.New();
  f.xCampo = "Vendedor ";
  f.xTexto = "Ana";
  EXPECT_EQ(Trecho(Gerar(), "infAdic"),
            "<infAdic><obsFisco xCampo=\"Vendedor\"><xTexto>Ana</xTexto></obsFisco></infAdic>");
  // Neither note form may raise an alert.
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(ClosingWriter, NoteFieldNameSizeAndBlankAlerts) {
  struct Caso {
    std::string xCampo;
    const char* alerta;  // "" when none
  };
  // 20 characters is the longest accepted xCampo, 21 exceeds the limit, and a blank name counts as
  // no value. In every case both notes must still be written.
  const Caso casos[] = {
      {std::string(20, 'a'), ""},
      {std::string(21, 'a'), "Tamanho maior que o máximo permitido"},
      {"   ", "Nenhum valor informado"},
  };
  for (const Caso& c : casos) {
    // Reset on each pass, so notes from earlier cases do not accumulate and push the count past 2.
    nfe.InfAdic = TInfAdic();
    nfe.InfAdic.obsCont.New() = {c.xCampo, "texto"};
    nfe.InfAdic.obsFisco.New() = {c.xCampo, "texto"};
    const std::string xml = Gerar();
    EXPECT_EQ(Ocorrencias(xml, "obsCont") + Ocorrencias(xml, "obsFisco"), 2);
    // An empty alert text marks the case that must produce no alert at all.
    if (*c.alerta == '\0') {
      EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
    } else {
      // One alert per note, in the order the notes are written: obsCont (ZO5) first, then obsFisco
      // (ZO8).
      ASSERT_EQ(writer.Gerador.ListaDeAlertas.size(), 2u) << Alertas(writer);
      EXPECT_TRUE(Contem(writer.Gerador.ListaDeAlertas[0],
                         std::string("ID:ZO5/xCampo(Identificação do Campo) - ") + c.alerta));
      EXPECT_TRUE(Contem(writer.Gerador.ListaDeAlertas[1],
                         std::string("ID:ZO8/xCampo(Identificação do Campo) - ") + c.alerta));
    }
  }
}

// The field name goes into an attribute as given; markup in it must not break
// the document.
TEST_F(ClosingWriter, NoteFieldNameCannotBreakTheMarkup) {
  nfe.InfAdic.obsCont.New() = {"a<b & \"c\"", "x"};
  // The literal is split after \x01 because a hex escape consumes every following hex digit:
  // "\x01f" would be the single character 0x1F, not 0x01 followed by f.
  nfe.InfAdic.obsFisco.New() = {
      "d>e\x01"
      "f",
      "y"};
  const std::string xml = GerarAssinado(writer);
  // The characters <, & and " appear as entity references inside the attribute value.
  EXPECT_TRUE(Contem(xml, "<obsCont xCampo=\"a&lt;b &amp; &quot;c&quot;\">"));
  // The control character comes out as a space, and > as an entity reference.
  EXPECT_TRUE(Contem(xml, "<obsFisco xCampo=\"d&gt;e f\">"));
  // The signed output must validate against the 4.00 schema with no messages at all.
  EXPECT_EQ(JoinLines(ValidarContraEsquema(xml, "nfe_v4.00.xsd")), "");
}

TEST_F(ClosingWriter, ListLimitsOfTheAdditionalInformation) {
  // Eleven notes of each kind and 101 process references: one item over each list's limit.
  for (int i = 0; i < 11; ++i) {
    nfe.InfAdic.obsCont.New() = {"c" + std::to_string(i), "t"};
    nfe.InfAdic.obsFisco.New() = {"f" + std::to_string(i), "t"};
  }
  for (int i = 0; i < 101; ++i) nfe.InfAdic.procRef.New().nProc = std::to_string(i);
  const std::string xml = Gerar();
  // Items beyond a limit are still written. Exceeding the limit only produces an alert.
  EXPECT_EQ(Ocorrencias(xml, "obsCont"), 11);
  EXPECT_EQ(Ocorrencias(xml, "obsFisco"), 11);
  EXPECT_EQ(Ocorrencias(xml, "procRef"), 101);
  const std::string kMax = "Número de ocorrências maior que o máximo permitido - Máximo ";
  // Exactly three alerts, in the order the lists are written. Each starts with the infAdic tag
  // path and ends with the limit followed by a period.
  EXPECT_EQ(
      writer.Gerador.ListaDeAlertas,
      (std::vector<std::string>{
          "TAG:<infAdic> ID:Z04/obsCont(Observações de interesse do contribuite) - " + kMax + "10.",
          "TAG:<infAdic> ID:Z07/obsFisco(Observações de interesse do fisco) - " + kMax + "10.",
          "TAG:<infAdic> ID:Z10/procRef() - " + kMax + "100.",
      }));
}

TEST_F(ClosingWriter, ActTypeOnlyForTaxOfficeProcesses) {
  TprocRefCollectionItem& p = nfe.InfAdic.procRef.New();
  p.nProc = "123";
  p.indProc = TpcnIndicadorProcesso::ipJusticaFederal;
  p.tpAto = TtpAto::taTermoAcordo;
  // With a federal court process, the act type is left out even though tpAto is set.
  EXPECT_EQ(Trecho(Gerar(), "procRef"),
            "<procRef><nProc>123</nProc><indProc>1</indProc></procRef>");
  p.indProc = TpcnIndicadorProcesso::ipSEFAZ;
  // Only a SEFAZ process carries tpAto, written as its two-digit code.
  EXPECT_EQ(Trecho(Gerar(), "procRef"),
            "<procRef><nProc>123</nProc><indProc>0</indProc><tpAto>08</tpAto></procRef>");
  p.tpAto = TtpAto::taNenhum;
  // taNenhum suppresses tpAto even for a SEFAZ process.
  EXPECT_EQ(Trecho(Gerar(), "procRef"),
            "<procRef><nProc>123</nProc><indProc>0</indProc></procRef>");
}

TEST_F(ClosingWriter, ExportShapesAndStateCheck) {
  nfe.exporta.xLocDespacho = "Recinto";
  // A dispatch location alone does not produce the group. Trecho returns an empty string when the
  // tag is absent.
  EXPECT_EQ(Trecho(Gerar(), "exporta"), "");
  nfe.exporta.UFSaidaPais = "XX";
  nfe.exporta.xLocExporta = "Porto";
  // Once the exit state and location are set, the dispatch location is written after them inside
  // the group.
  EXPECT_EQ(Trecho(Gerar(), "exporta"),
            "<exporta><UFSaidaPais>XX</UFSaidaPais><xLocExporta>Porto</xLocExporta>"
            "<xLocDespacho>Recinto</xLocDespacho></exporta>");
  // An unknown state code is still written, but it records an invalid-content alert.
  EXPECT_EQ(Alertas(writer),
            "TAG:<exporta> ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) "
            "- Conteúdo inválido.");

  // Layout 3.00 writes only the older embarkation pair. None of the newer export fields still set
  // in the model appear.
  nfe.infNFe.SetVersao(3.00);
  nfe.exporta.UFembarq = "SP";
  nfe.exporta.xLocEmbarq = "Santos";
  EXPECT_EQ(Trecho(Gerar(), "exporta"),
            "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>Santos</xLocEmbarq></exporta>");
}

TEST_F(ClosingWriter, PurchaseWithContractOnly) {
  nfe.compra.xCont = "CT-1";
  // A purchase with only a contract reference writes that element alone.
  EXPECT_EQ(Trecho(Gerar(), "compra"), "<compra><xCont>CT-1</xCont></compra>");
}

TEST_F(ClosingWriter, SugarCaneTotalsAndDays) {
  nfe.cana.safra = "2026";
  // Setting only safra writes every total as zero: quantities with ten decimals and values with
  // two.
  EXPECT_EQ(Trecho(Gerar(), "cana"),
            "<cana><safra>2026</safra><qTotMes>0.0000000000</qTotMes>"
            "<qTotAnt>0.0000000000</qTotAnt><qTotGer>0.0000000000</qTotGer>"
            "<vFor>0.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>0.00</vLiqFor></cana>");

  TForDiaCollectionItem& d = nfe.cana.fordia.New();
  d.dia = 5;
  d.qtde = Currency(12.5);
  // dia goes out as an attribute, and a qtde of 12.5 becomes 12.5000000000.
  EXPECT_EQ(Trecho(Gerar(), "forDia"), "<forDia dia=\"5\"><qtde>12.5000000000</qtde></forDia>");
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

// The day attribute must not stay on the alert path of later groups, nor
// pile up from run to run.
TEST_F(ClosingWriter, DailySuppliesLeaveTheAlertPathAsFound) {
  nfe.cana.fordia.New() = {1, Currency(10)};
  nfe.infRespTec.xContato = "";
  Gerar();
  Gerar();
  // The single alert must carry only the infRespTec tag in its path.
  EXPECT_EQ(Alertas(writer),
            "TAG:<infRespTec> ID:#083/xContato(Nome do Contato) - Nenhum valor informado.");
}

TEST_F(ClosingWriter, SugarCaneListLimits) {
  // 32 daily entries against a limit of 31 and 11 deductions against a limit of 10. Both lists are
  // still written in full.
  for (int i = 1; i <= 32; ++i) nfe.cana.fordia.New() = {i, Currency(1)};
  for (int i = 0; i < 11; ++i) nfe.cana.deduc.New() = {"Taxa", Currency(1)};
  const std::string xml = Gerar();
  EXPECT_EQ(Ocorrencias(xml, "forDia"), 32);
  EXPECT_EQ(Ocorrencias(xml, "deduc"), 11);
  const std::string alertas = Alertas(writer);
  EXPECT_TRUE(Contem(alertas,
                     "ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de "
                     "ocorrências maior que o máximo permitido - Máximo 31."))
      << alertas;
  EXPECT_TRUE(Contem(alertas,
                     "ID:ZC10/deduc(Grupo de Deduções – Taxas e Contribuições) - Número "
                     "de ocorrências maior que o máximo permitido - Máximo 10."))
      << alertas;
}

TEST_F(ClosingWriter, TechnicalResponsibleWithAndWithoutCsrt) {
  nfe.infRespTec.idCSRT = 7;  // the model's own values are never written
  nfe.infRespTec.hashCSRT = "x";
  EXPECT_EQ(Trecho(Gerar(), "infRespTec"),
            "<infRespTec><CNPJ>12345678000195</CNPJ><xContato>Suporte Tecnico</xContato>"
            "<email>suporte@software.com.br</email><fone>1140028922</fone></infRespTec>");

  // An id without the CSRT text itself writes neither CSRT element.
  writer.IdCSRT = 1;
  EXPECT_FALSE(Contem(Trecho(Gerar(), "infRespTec"), "CSRT"));
  writer.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  const std::string xml = Gerar();
  // The expected hash is rebuilt from the CSRT and the digits of the ID, so the test checks where
  // the hash is placed, not how it is computed.
  const std::string hash = MontarHashCSRT(writer.CSRT, SoDigitos(nfe.infNFe.ID));
  ASSERT_EQ(hash.size(), 28u);
  // The id 1 is padded to "01", and both CSRT elements follow fone at the end of the group.
  EXPECT_TRUE(Contem(
      Trecho(xml, "infRespTec"),
      "<fone>1140028922</fone><idCSRT>01</idCSRT><hashCSRT>" + hash + "</hashCSRT></infRespTec>"));
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(ClosingWriter, TechnicalResponsibleOnlyWithItsCnpj) {
  nfe.infRespTec.CNPJ = "";
  // Without a CNPJ the whole group is left out.
  EXPECT_EQ(Trecho(Gerar(), "infRespTec"), "");
  // A CNPJ the writer rejects records an invalid-content alert under ID #82.
  nfe.infRespTec.CNPJ = "12345678000100";
  Gerar();
  EXPECT_TRUE(Contem(Alertas(writer), "ID:#82/CNPJ(CNPJ(MF)) - Conteúdo inválido"))
      << Alertas(writer);
}

}  // namespace
}  // namespace nfe
