// Stored documents can be damaged: every input must end in the documented
// error or a partial model, never a crash or a read outside the text. Run
// under the sanitizer build as well.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formats/nfe_reader.h"
#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace nfe {
namespace {

// Reads the text into a fresh model; true when it got to the end. Any
// exception other than the component's own fails the test.
bool LerSemQuebrar(const std::string& xml, TNFe& nfe) {
  TNFeR r(nfe);
  r.Leitor.SetArquivo(xml);
  try {
    return r.LerXml();
  } catch (const EVEVuException&) {
    return false;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return false;
  }
}

std::string Completa() {
  return LerArquivo(std::string(NFE_TEST_DATA_DIR) + "/nfe_proc_completa.xml");
}

std::string AutorizadaDoEscritor() {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  testing::PreencherNFCeConsumidorNaoIdentificado(nfe, 10);
  TNFeW w(nfe);
  w.GerarXml();
  testing::PreencherAssinaturaEQrCode(nfe);
  nfe.procNFe.nProt = "135260000012345";
  nfe.procNFe.cStat = 100;
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

TEST(TNFeREntradaRuim, TruncatedDocumentsGiveAnErrorOrAPartialModel) {
  for (const std::string& xml : {Completa(), AutorizadaDoEscritor()}) {
    int completos = 0;
    for (size_t n = 0; n <= xml.size(); n += 3) {
      TNFe nfe;
      if (LerSemQuebrar(xml.substr(0, n), nfe)) ++completos;
      ASSERT_LE(nfe.Det.Count(), 10) << n;
    }
    EXPECT_GT(completos, 0);
  }
}

TEST(TNFeREntradaRuim, UnknownCodesAndWrongNamespacesAreReadSilently) {
  std::string xml = Completa();
  // Unknown codes: the conversions' value for them, no error.
  for (const char* de : {"<tpNF>1</tpNF>", "<CST>10</CST>", "<tBand>01</tBand>", "<CRT>3</CRT>"}) {
    std::string para = de;
    para.replace(para.find('>') + 1, para.find("</") - para.find('>') - 1, "ZZ");
    xml.replace(xml.find(de), std::string(de).size(), para);
  }
  TNFe nfe;
  EXPECT_TRUE(LerSemQuebrar(xml, nfe));
  EXPECT_EQ(nfe.Det.Count(), 3);

  // Another namespace or prefixed names: the groups are not found as such.
  std::string outro = Completa();
  for (size_t p; (p = outro.find("portalfiscal")) != std::string::npos;)
    outro.replace(p, 12, "example.org/");
  TNFe n2;
  EXPECT_TRUE(LerSemQuebrar(outro, n2));
  EXPECT_EQ(n2.Det.Count(), 3);

  TNFe n3;
  EXPECT_TRUE(LerSemQuebrar(
      "<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:infNFe versao=\"4.00\" "
      "Id=\"NFe1\"><nfe:ide><nfe:cUF>35</nfe:cUF></nfe:ide></nfe:infNFe></nfe:NFe>",
      n3));
  EXPECT_EQ(n3.Ide.cUF, 0);
}

// A figure beyond what an amount holds is refused, never read as another.
TEST(TNFeREntradaRuim, AmountsBeyondTheTypeAreRefusedByName) {
  for (const char* valor : {"1e30", "-922337203685478"}) {
    std::string xml = Completa();
    xml.replace(xml.find("<vNF>171.37"), 11, std::string("<vNF>") + valor);
    TNFe nfe;
    TNFeR r(nfe);
    r.Leitor.SetArquivo(xml);
    try {
      r.LerXml();
      ADD_FAILURE() << valor;
    } catch (const EVEVuException& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Valor fora do intervalo aceito em <vNF>: ") + valor);
    }
  }
}

TEST(TNFeREntradaRuim, FiveMegabyteTextsAreReadToTheEnd) {
  const std::string grande(5 * 1024 * 1024, 'x');
  const std::string base = Completa();

  std::string valorGrande = base;
  valorGrande.insert(valorGrande.find("Obrigado"), grande);
  TNFe n1;
  EXPECT_TRUE(LerSemQuebrar(valorGrande, n1));
  EXPECT_EQ(n1.InfAdic.infCpl.size(), grande.size() + std::string("Obrigado & volte").size());
  EXPECT_EQ(n1.procNFe.cStat, 100);

  // Openings that never close, inside and between the items.
  std::string aberturas;
  while (aberturas.size() < grande.size()) aberturas += "<det nItem=\"1\"><ICMS><vol><";
  std::string n2xml = base;
  n2xml.insert(n2xml.find("<det nItem=\"3\""), aberturas);
  TNFe n2;
  LerSemQuebrar(n2xml, n2);
  EXPECT_GE(n2.Det.Count(), 1);

  TNFe n3;
  EXPECT_FALSE(LerSemQuebrar(aberturas, n3));
}

TEST(TNFeREntradaRuim, BinaryGarbageNeverCrashes) {
  std::mt19937 gerador(20260307);  // fixed: a failure must be repeatable
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string cabecalho = "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\">";
  const std::string base = Completa();
  for (int rodada = 0; rodada < 40; ++rodada) {
    std::string lixo(static_cast<size_t>(1000 + rodada * 1500), '\0');
    for (char& c : lixo) c = static_cast<char>(byte(gerador));
    TNFe n1, n2, n3;
    LerSemQuebrar(lixo, n1);
    LerSemQuebrar(cabecalho + lixo, n2);
    // Garbage spliced into a real document.
    std::string misturado = base;
    const size_t pos = static_cast<size_t>(rodada) * 241 % misturado.size();
    misturado.replace(pos, std::min<size_t>(lixo.size() / 8, misturado.size() - pos),
                      lixo.substr(0, lixo.size() / 8));
    LerSemQuebrar(misturado, n3);
  }
}

}  // namespace
}  // namespace nfe
