// Whole documents, written by every group writer together, must be clean
// and valid against the official schemas, alone and wrapped with a protocol.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "formats/testing/xml_schema_check.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/text.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// The shared fixtures plus one variant built from the transport fixture. That variant drops the
// vehicle and the trailers and sets a barge, so the balsa group also reaches the schema and
// coverage checks.
const std::vector<TDocumentoDeTeste> kFixtures = [] {
  std::vector<TDocumentoDeTeste> r = DocumentosDeTeste();
  r.push_back({"NFeBalsa", [](TNFe& n) {
                 PreencherNFeComTransporte(n, 2);
                 n.Transp.veicTransp = TveicTransp();
                 n.Transp.Reboque.Clear();
                 n.Transp.balsa = "BALSA-12";
               }});
  return r;
}();

// The technical responsible's code as the configuration gives it.
void ConfigurarCSRT(TNFeW& writer) {
  writer.IdCSRT = 1;
  writer.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
}

// Joining with newlines prints one alert per line, and an empty list joins to "", which is what
// EXPECT_EQ compares against.
std::string Juntar(const std::vector<std::string>& linhas) { return JoinLines(linhas, "\n"); }

class DocumentoCompleto : public ::testing::TestWithParam<TDocumentoDeTeste> {
 protected:
  // Holds the fixed time zone for the whole life of each parameterised test.
  nfe::testing::TFusoHorarioFixo fuso_;
};

TEST_P(DocumentoCompleto, SaiSemAlertasEValidoNoEsquema) {
  TNFe nfe;
  GetParam().preencher(nfe);
  TNFeW writer(nfe);
  ConfigurarCSRT(writer);
  const std::string xml = GerarAssinado(writer);
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Juntar(writer.Gerador.ListaDeAlertas);
  EXPECT_EQ(Juntar(ValidarContraEsquema(xml, "nfe_v4.00.xsd")), "") << xml;
}

TEST_P(DocumentoCompleto, ComProtocoloEhNfeProcValido) {
  TNFe nfe;
  GetParam().preencher(nfe);
  TNFeW writer(nfe);
  ConfigurarCSRT(writer);
  GerarAssinado(writer);
  // After the authorisation is simulated from the key's digits, a second GerarXml call must wrap
  // the document as nfeProc, which the next assertions check.
  SimularAutorizacao(nfe, SoDigitos(nfe.infNFe.ID));
  EXPECT_TRUE(writer.GerarXml()) << Juntar(writer.Gerador.ListaDeAlertas);
  // This is a reference into the writer's buffer, so it is valid only while the writer lives and
  // until the writer generates again.
  const std::string& xml = writer.Gerador.ArquivoFormatoXML;
  ASSERT_TRUE(xml.starts_with("<nfeProc ")) << xml.substr(0, 80);
  EXPECT_EQ(Juntar(ValidarContraEsquema(xml, "procNFe_v4.00.xsd")), "") << xml;
}

// Each fixture's nome becomes the test name, so every nome must be unique and valid as a gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentoCompleto, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.nome); });

// Every group the writer knows shows up in at least one of the valid
// documents above, so that none escapes the schema check.
TEST(DocumentoCompletoCobertura, CadaGrupoApareceEmAlgumDocumento) {
  // A plain TEST has no fixture member, so the fixed time zone is held locally instead.
  const nfe::testing::TFusoHorarioFixo fuso;
  std::string todos;
  for (const TDocumentoDeTeste& f : kFixtures) {
    TNFe nfe;
    f.preencher(nfe);
    TNFeW writer(nfe);
    ConfigurarCSRT(writer);
    // The signed output of every fixture is joined into one string, so a group only has to appear
    // in one of them.
    todos += GerarAssinado(writer);
  }
  const char* const kGrupos[] = {
      "ide",         "emit",      "enderEmit",  "dest",       "enderDest",  "det",
      "prod",        "comb",      "encerrante", "imposto",    "ICMS00",     "ICMS40",
      "ICMS60",      "ICMSSN102", "IPI",        "IPINT",      "PIS",        "PISAliq",
      "PISNT",       "PISOutr",   "COFINS",     "COFINSAliq", "COFINSNT",   "total",
      "ICMSTot",     "ISSQNtot",  "retTrib",    "transp",     "transporta", "retTransp",
      "veicTransp",  "reboque",   "vagao",      "vol",        "lacres",     "cobr",
      "fat",         "dup",       "pag",        "detPag",     "card",       "vTroco",
      "infIntermed", "infAdic",   "obsCont",    "obsFisco",   "procRef",    "exporta",
      "compra",      "cana",      "forDia",     "deduc",      "infRespTec", "infNFeSupl",
      "Signature",   "NFref",     "refNFe",     "retirada",   "entrega",    "autXML",
      "DI",          "adi",       "rastro",     "med",        "arma",       "veicProd",
      "detExport",   "infAdProd", "obsItem",    "ICMSUFDest", "balsa",      "idCSRT",
      "hashCSRT",
  };
  std::set<std::string> ausentes;
  // A match must be followed by '>' or ' ', which accepts tags with attributes but not longer
  // names with the same start: "<det>" and "<det nItem" count for det, while "<detPag>" does not.
  for (const char* g : kGrupos)
    if (todos.find("<" + std::string(g) + ">") == std::string::npos &&
        todos.find("<" + std::string(g) + " ") == std::string::npos)
      ausentes.insert(g);
  // Lists the missing group names separated by spaces.
  EXPECT_TRUE(ausentes.empty()) << [&] {
    std::string s;
    for (const auto& a : ausentes) s += a + " ";
    return s;
  }();
}

}  // namespace
}  // namespace nfe

namespace nfe {
namespace {

// Without any payment the 4.00 pag group would be empty, which the schema
// refuses; the writer must not call such a document clean.
TEST(DocumentoCompletoSemPagamento, AlertaEEsquemaRecusam) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  nfe::testing::PreencherNFCeUmItem(nfe);
  // With the payments cleared and the change at zero, pag has nothing to hold. The test expects
  // exactly one alert, naming detPag, and an empty <pag></pag> that the schema rejects.
  nfe.pag.Clear();
  nfe.pag.vTroco = Currency(0);
  TNFeW writer(nfe);
  const std::string xml = nfe::testing::GerarAssinado(writer);
  ASSERT_EQ(writer.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_NE(writer.Gerador.ListaDeAlertas[0].find("detPag"), std::string::npos);
  EXPECT_NE(writer.Gerador.ListaDeAlertas[0].find("Nenhum valor informado"), std::string::npos);
  EXPECT_NE(xml.find("<pag></pag>"), std::string::npos);
  EXPECT_FALSE(nfe::testing::ValidarContraEsquema(xml, "nfe_v4.00.xsd").empty());
}

}  // namespace
}  // namespace nfe
