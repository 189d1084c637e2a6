/*
 * Tests the totals writer by generating the whole document from the PreencherNFCeUmItem fixture
 * and inspecting the total, ICMSTot, ISSQNtot and retTrib fragments. Each test edits the model and
 * calls Gerar, which reruns GerarXml over the whole document. It then compares either the exact
 * fragment text or the ordered list of leaf element names. The cases cover zero totals, where
 * optional amounts land, the version gates, the service-group triggers, the required dCompet and a
 * lone withheld amount.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"

namespace nfe {
namespace {

using namespace nfe::testing;

class TotalsWriter : public ::testing::Test {
 protected:
  // Declared first, so it is built before nfe and writer and outlives both.
  nfe::testing::TFusoHorarioFixo fuso_;
  void SetUp() override { PreencherNFCeUmItem(nfe); }
  std::string Gerar() {
    writer.GerarXml();
    return writer.Gerador.ArquivoFormatoXML;
  }
  // The element names directly inside the first `grupo`, in order.
  std::vector<std::string> Campos(const std::string& grupo) {
    const std::string trecho = Trecho(Gerar(), grupo);
    std::vector<std::string> nomes;
    // The backreference matches only an element whose opening and closing names agree and whose
    // text holds no tag. Group elements are therefore skipped, and self-closing ones such as
    // <dCompet/> are not listed.
    static const std::regex campo("<([A-Za-z0-9]+)>[^<]*</\\1>");
    for (std::sregex_iterator it(trecho.begin(), trecho.end(), campo), fim; it != fim; ++it)
      nomes.push_back((*it)[1]);
    return nomes;
  }

  TNFe nfe;
  // Declared after nfe because the writer is constructed from it.
  TNFeW writer{nfe};
};

TEST_F(TotalsWriter, ZeroTotalsOf400WriteEveryRequiredAmount) {
  // Resetting all totals shows the split: required amounts come out as 0.00, optional ones vanish,
  // and neither ISSQNtot nor retTrib is opened.
  nfe.Total = TTotal();
  const std::string xml = Gerar();
  EXPECT_EQ(Trecho(xml, "total"),
            "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
            "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
            "<vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd><vFrete>0.00</vFrete>"
            "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
            "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
            "<vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot></total>");
}

TEST_F(TotalsWriter, OptionalAmountsSitInTheirPlaces) {
  TICMSTot& t = nfe.Total.ICMSTot;
  t.vFCPUFDest = Currency(1);
  t.vICMSUFDest = Currency(2);
  t.vICMSUFRemet = Currency(3);
  t.vICMSMono = Currency(4);
  t.vICMSMonoReten = Currency(5);
  t.vICMSMonoRet = Currency(6);
  // Making the optional amounts nonzero makes them visible, so the list checks where each one
  // falls among the required ones.
  EXPECT_EQ(Campos("ICMSTot"),
            (std::vector<std::string>{
                "vBC",          "vICMS",     "vICMSDeson",     "vFCPUFDest",   "vICMSUFDest",
                "vICMSUFRemet", "vFCP",      "vBCST",          "vST",          "vFCPST",
                "vFCPSTRet",    "vICMSMono", "vICMSMonoReten", "vICMSMonoRet", "vProd",
                "vFrete",       "vSeg",      "vDesc",          "vII",          "vIPI",
                "vIPIDevol",    "vPIS",      "vCOFINS",        "vOutro",       "vNF",
                "vTotTrib"}));
}

TEST_F(TotalsWriter, OlderLayoutsDropTheNewerAmounts) {
  TICMSTot& t = nfe.Total.ICMSTot;
  t.vFCPUFDest = Currency(1);
  t.vICMSMono = Currency(4);
  nfe.Total.ISSQNtot.vServ = Currency(10);
  nfe.Total.ISSQNtot.vDeducao = Currency(1);

  // The same model and writer are reused; only the version changes between the two checks.
  nfe.infNFe.SetVersao(3.10);
  EXPECT_EQ(Campos("ICMSTot"),
            (std::vector<std::string>{"vBC", "vICMS", "vICMSDeson", "vFCPUFDest", "vBCST", "vST",
                                      "vProd", "vFrete", "vSeg", "vDesc", "vII", "vIPI", "vPIS",
                                      "vCOFINS", "vOutro", "vNF", "vTotTrib"}));

  nfe.infNFe.SetVersao(0);  // reads as 2.00
  EXPECT_EQ(
      Campos("ICMSTot"),
      (std::vector<std::string>{"vBC", "vICMS", "vBCST", "vST", "vProd", "vFrete", "vSeg", "vDesc",
                                "vII", "vIPI", "vPIS", "vCOFINS", "vOutro", "vNF", "vTotTrib"}));
  // At 2.00 the 3.10 block is skipped, so vDeducao is not written and no empty dCompet is forced.
  EXPECT_EQ(Trecho(Gerar(), "ISSQNtot"), "<ISSQNtot><vServ>10.00</vServ></ISSQNtot>");
}

TEST_F(TotalsWriter, ServiceTotalsOnlyForTheirTriggerAmounts) {
  struct Caso {
    const char* nome;
    void (*preencher)(TISSQNtot&);
    bool escrito;
  };
  // Each case starts from an empty ISSQNtot. Only a positive trigger amount opens the group, so a
  // deduction, a date or a negative vServ alone leaves it out.
  const Caso casos[] = {
      {"só vDeducao", [](TISSQNtot& t) { t.vDeducao = Currency(5); }, false},
      {"só dCompet", [](TISSQNtot& t) { t.dCompet = 46000; }, false},
      {"vServ negativo", [](TISSQNtot& t) { t.vServ = Currency(-5); }, false},
      {"só vCOFINS", [](TISSQNtot& t) { t.vCOFINS = Currency(1); }, true},
      {"vServ", [](TISSQNtot& t) { t.vServ = Currency(100); }, true},
  };
  for (const Caso& c : casos) {
    nfe.Total.ISSQNtot = TISSQNtot();
    c.preencher(nfe.Total.ISSQNtot);
    EXPECT_EQ(Trecho(Gerar(), "ISSQNtot").empty(), !c.escrito) << c.nome;
  }
}

TEST_F(TotalsWriter, ServiceTotalsRequireTheDateAndSkipNoRegime) {
  TISSQNtot& t = nfe.Total.ISSQNtot;
  t.vServ = Currency(100);
  t.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
  // A cRegTrib of RTISSNenhum writes nothing, and the missing date gives an empty dCompet plus an
  // alert.
  EXPECT_EQ(Trecho(Gerar(), "ISSQNtot"), "<ISSQNtot><vServ>100.00</vServ><dCompet/></ISSQNtot>");
  EXPECT_NE(Alertas(writer).find("ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor"),
            std::string::npos)
      << Alertas(writer);

  t.dCompet = 46368;  // 2026-12-12
  t.vISSRet = Currency(2);
  t.cRegTrib = TpcnRegTribISSQN::RTISSCooperativa;
  EXPECT_EQ(Trecho(Gerar(), "ISSQNtot"),
            "<ISSQNtot><vServ>100.00</vServ><dCompet>2026-12-12</dCompet>"
            "<vISSRet>2.00</vISSRet><cRegTrib>4</cRegTrib></ISSQNtot>");
  // This checks for an empty alert list after a second generation, so it relies on each GerarXml
  // starting without the previous run's alerts.
  EXPECT_TRUE(writer.Gerador.ListaDeAlertas.empty()) << Alertas(writer);
}

TEST_F(TotalsWriter, WithheldTaxesWithOneAmount) {
  nfe.Total.retTrib.vRetPrev = Currency(11);
  EXPECT_EQ(Trecho(Gerar(), "retTrib"), "<retTrib><vRetPrev>11.00</vRetPrev></retTrib>");
}

}  // namespace
}  // namespace nfe
