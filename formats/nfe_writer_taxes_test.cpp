// Item taxes and product details of the NF-e writer: expected fragments of
// the main forms, the forcing rules, and one table of tax situations whose
// documents must be valid against the official schema when written clean.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_tax_fixtures.h"
#include "model/nfe.h"

namespace nfe {
namespace {

using namespace taxes_fixtures;

// Returns the first item's ICMS. Det[0] is unchecked, so the document must be filled first.
TICMS& Icms(TNFe& nfe) { return nfe.Det[0].Imposto.ICMS; }


// --- expected fragments of the main forms ------------------------------------

TEST(NFeWriterIcms, ExpectedFragmentsOfTheNormalRegimeGroups) {
  // Each case has a trace name, a function that changes the ICMS after the base fill, and the full
  // ICMS fragment expected.
  struct Caso {
    const char* nome;
    std::function<void(TICMS&)> preparar;
    const char* esperado;
  };
  // The unchanged base gives orig 0, CST 00, modBC 3, vBC 100.00, pICMS 18.0000 and vICMS 18.00.
  // Every other case starts from this and sets only what differs. Values take two decimals and
  // rates take four.
  const std::vector<Caso> casos = {
      {"ICMS00", [](TICMS&) {},
       "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
       "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS></ICMS00></ICMS>"},
      {"ICMS00 with FCP",
       [](TICMS& i) {
         // FCP is written after vICMS only when set. Here pFCP 2 becomes 2.0000 and vFCP becomes
         // 2.00.
         i.pFCP = 2;
         i.vFCP = 2;
       },
       "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
       "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>"
       "</ICMS00></ICMS>"},
      {"ICMS10",
       [](TICMS& i) {
         i.CST = TpcnCSTIcms::cst10;
         // dbisMargemValorAgregado is written as modBCST 4. The ST and FCP-ST values follow the
         // base's own block in the order shown.
         i.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
         i.pMVAST = 40;
         i.vBCST = 140;
         i.pICMSST = 18;
         i.vICMSST = 7.2;
         i.vBCFCPST = 140;
         i.pFCPST = 2;
         i.vFCPST = 2.8;
         i.pRedBC = 10;  // never written for cst10
       },
       "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
       "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
       "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
       "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.80</vFCPST></ICMS10></ICMS>"},
      {"ICMS20",
       [](TICMS& i) {
         i.CST = TpcnCSTIcms::cst20;
         // ICMS20 writes pRedBC before vBC. The given vBC 66.67 and vICMS 12 replace the base's
         // values as they are.
         i.pRedBC = 33.33;
         i.vBC = 66.67;
         i.vICMS = 12;
         i.vICMSDeson = 6;
         // mdiOutros is written as motDesICMS 9.
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
       },
       "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC>"
       "<vBC>66.67</vBC><pICMS>18.0000</pICMS><vICMS>12.00</vICMS><vICMSDeson>6.00</vICMSDeson>"
       "<motDesICMS>9</motDesICMS></ICMS20></ICMS>"},
      {"ICMS40 of cst41 with relief",
       [](TICMS& i) {
         // CST 41 is written in the ICMS40 group. The relief value and its reason, mdiSuframa
         // written as 7, follow the CST.
         i.CST = TpcnCSTIcms::cst41;
         i.vICMSDeson = 18;
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
       },
       "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>18.00</vICMSDeson>"
       "<motDesICMS>7</motDesICMS></ICMS40></ICMS>"},
      {"ICMS40 of cst50 without relief", [](TICMS& i) { i.CST = TpcnCSTIcms::cst50; },
       "<ICMS><ICMS40><orig>0</orig><CST>50</CST></ICMS40></ICMS>"},
      {"ICMS60 with retained values",
       [](TICMS& i) {
         // Only the retained values that are set appear, with pST between the base and the
         // retained tax.
         i.CST = TpcnCSTIcms::cst60;
         i.vBCSTRet = 100;
         i.pST = 18;
         i.vICMSSTRet = 18;
       },
       "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><pST>18.0000</pST>"
       "<vICMSSTRet>18.00</vICMSSTRet></ICMS60></ICMS>"},
      {"ICMS60 without values", [](TICMS& i) { i.CST = TpcnCSTIcms::cst60; },
       "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
      {"ICMS90 with every value zero",
       [](TICMS& i) {
         // With vBC, pICMS and vICMS all zero, ICMS90 leaves out its whole own block, including
         // modBC.
         i.CST = TpcnCSTIcms::cst90;
         i.vBC = 0;
         i.pICMS = 0;
         i.vICMS = 0;
       },
       "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
      {"ICMS90 with own and ST blocks",
       [](TICMS& i) {
         i.CST = TpcnCSTIcms::cst90;
         // This origin is written as orig 1. Both the own block and the ST block are present
         // because both carry values.
         i.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
         i.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
         i.pMVAST = 40;
         i.vBCST = 140;
         i.pICMSST = 18;
         i.vICMSST = 7.2;
       },
       "<ICMS><ICMS90><orig>1</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
       "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST>"
       "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST></ICMS90></ICMS>"},
      {"ICMS53 in the schema's order",
       [](TICMS& i) {
         // The fields are set in a different order from the schema. The writer must still put
         // vICMSMonoDif before adRemICMSDif.
         i.CST = TpcnCSTIcms::cst53;
         i.adRemICMSDif = 1.2;
         i.vICMSMonoDif = 12;
       },
       "<ICMS><ICMS53><orig>0</orig><CST>53</CST><vICMSMonoDif>12.00</vICMSMonoDif>"
       "<adRemICMSDif>1.2000</adRemICMSDif></ICMS53></ICMS>"},
  };
  // A fresh document per case keeps one case's changes from leaking into the next.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nfe;
    PreencherDocumento(nfe);
    caso.preparar(Icms(nfe));
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "ICMS"), caso.esperado);
    EXPECT_EQ(Alertas(r.alertas), "");
  }
}

TEST(NFeWriterIcms, RatesTakeTwoDecimalsBeforeLayout310) {
  TNFe nfe;
  PreencherDocumento(nfe);
  // Under layout 3.00, the rate pICMS takes two decimals (18.00) instead of the four used from
  // 3.10.
  nfe.infNFe.SetVersao(3.0);
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "ICMS00"),
            "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
            "<pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00>");
}

TEST(NFeWriterIcms, OlderLayoutsKeepTheirForms) {
  // grupo names the tag that Fragmento extracts, because these expectations start at the inner
  // group and not at ICMS.
  struct Caso {
    const char* nome;
    double versao;
    std::function<void(TICMS&)> preparar;
    const char* grupo;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"cstRep60 below 4.00 is tagged ICMS60", 3.10,
       [](TICMS& i) {
         // Below 4.00, cstRep60 is written as an ICMS60 group with CST 60. Its four retained and
         // destination values appear as 0.00 even though none is set.
         i.CST = TpcnCSTIcms::cstRep60;
         i.pST = 18;  // no pST before 4.00
       },
       "ICMS60",
       "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
       "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60>"},
      {"ICMS40 below 3.10 carries vICMS and its reason", 3.0,
       [](TICMS& i) {
         // Under 3.00, ICMS40 carries the base's vICMS of 18.00 together with the reason.
         i.CST = TpcnCSTIcms::cst40;
         i.vICMSDeson = 5;  // not before 3.10
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
       },
       "ICMS40",
       "<ICMS40><orig>0</orig><CST>40</CST><vICMS>18.00</vICMS><motDesICMS>7</motDesICMS></ICMS40>"},
      {"ICMS70 relief from 3.00", 3.0,
       [](TICMS& i) {
         // Under 3.00, ICMS70 writes its required fields even when they are zero: pRedBC 0.00,
         // modBCST 0 and the ST values. The relief and its reason are kept.
         i.CST = TpcnCSTIcms::cst70;
         i.vICMSDeson = 5;
         i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
       },
       "ICMS70",
       "<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>0.00</pRedBC><vBC>100.00</vBC>"
       "<pICMS>18.00</pICMS><vICMS>18.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST>"
       "<pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST><vICMSDeson>5.00</vICMSDeson>"
       "<motDesICMS>9</motDesICMS></ICMS70>"},
      {"ICMS20 relief not before 3.10", 3.0,
       [](TICMS& i) {
         // Under 3.00, ICMS20 leaves out the relief value but still writes pRedBC as 0.00.
         i.CST = TpcnCSTIcms::cst20;
         i.vICMSDeson = 5;
       },
       "ICMS20",
       "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>0.00</pRedBC><vBC>100.00</vBC>"
       "<pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS20>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    PreencherDocumento(nfe);
    nfe.infNFe.SetVersao(c.versao);
    c.preparar(Icms(nfe));
    // Only the fragment is compared; these older forms are not checked for alerts.
    EXPECT_EQ(Fragmento(Escrever(nfe).xml, c.grupo), c.esperado);
  }
}

TEST(NFeWriterIcms, ExpectedFragmentsOfTheSimplesNacionalGroups) {
  struct Caso {
    const char* nome;
    std::function<void(TICMS&)> preparar;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"ICMSSN102", [](TICMS& i) { i.CSOSN = TpcnCSOSNIcms::csosn102; },
       "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
      {"ICMSSN102 of csosn400", [](TICMS& i) { i.CSOSN = TpcnCSOSNIcms::csosn400; },
       "<ICMS><ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
      {"ICMSSN101",
       [](TICMS& i) {
         // The credit rate takes four decimals (1.2500) and the credit value two (1.25).
         i.CSOSN = TpcnCSOSNIcms::csosn101;
         i.pCredSN = 1.25;
         i.vCredICMSSN = 1.25;
       },
       "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN>"
       "<vCredICMSSN>1.25</vCredICMSSN></ICMSSN101></ICMS>"},
      {"ICMSSN500 with retained values",
       [](TICMS& i) {
         // vICMSSubstituto sits between pST and vICMSSTRet.
         i.CSOSN = TpcnCSOSNIcms::csosn500;
         i.vBCSTRet = 100;
         i.pST = 18;
         i.vICMSSubstituto = 5;
         i.vICMSSTRet = 13;
       },
       "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>100.00</vBCSTRet>"
       "<pST>18.0000</pST><vICMSSubstituto>5.00</vICMSSubstituto><vICMSSTRet>13.00</vICMSSTRet>"
       "</ICMSSN500></ICMS>"},
      {"ICMSSN500 without values", [](TICMS& i) { i.CSOSN = TpcnCSOSNIcms::csosn500; },
       "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500></ICMS>"},
      {"ICMSSN900 with own block, credit alone not written",
       [](TICMS& i) {
         // A credit value without its rate is not written. The own block comes from the base's vBC
         // and vICMS.
         i.CSOSN = TpcnCSOSNIcms::csosn900;
         i.vCredICMSSN = 3;
       },
       "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
       "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS></ICMSSN900></ICMS>"},
      {"ICMSSN900 with credit",
       [](TICMS& i) {
         // Zeroing vBC and vICMS drops the own block, leaving only the credit pair.
         i.CSOSN = TpcnCSOSNIcms::csosn900;
         i.vBC = 0;
         i.vICMS = 0;
         i.pCredSN = 2;
         i.vCredICMSSN = 2;
       },
       "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><pCredSN>2.0000</pCredSN>"
       "<vCredICMSSN>2.00</vCredICMSSN></ICMSSN900></ICMS>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nfe;
    PreencherDocumento(nfe);
    // CRT is set before the case runs, so the CSOSN, not the CST, selects the group.
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    caso.preparar(Icms(nfe));
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "ICMS"), caso.esperado);
    EXPECT_EQ(Alertas(r.alertas), "");
  }
}

// --- forcing rules -------------------------------------------------------------

TEST(NFeWriterIcms, ForcingRulesFollowTheEnvironmentAndTheFinalConsumer) {
  using F = TForcarGeracaoTag;
  using A = TpcnTipoAmbiente;
  // Each row gives a forcing option, an environment, a final-consumer flag, and whether the
  // retained block is expected to be forced.
  struct Caso {
    F opcao;
    A ambiente;
    TpcnConsumidorFinal indFinal;
    bool forca;
  };
  // The rows cover each option in both environments. The last row keeps forcing on while the buyer
  // is not a final consumer.
  const Caso casos[] = {
      {F::fgtNunca, A::taProducao, TpcnConsumidorFinal::cfConsumidorFinal, false},
      {F::fgtNunca, A::taHomologacao, TpcnConsumidorFinal::cfConsumidorFinal, false},
      {F::fgtSempre, A::taProducao, TpcnConsumidorFinal::cfConsumidorFinal, true},
      {F::fgtSempre, A::taHomologacao, TpcnConsumidorFinal::cfConsumidorFinal, true},
      {F::fgtSomenteProducao, A::taProducao, TpcnConsumidorFinal::cfConsumidorFinal, true},
      {F::fgtSomenteProducao, A::taHomologacao, TpcnConsumidorFinal::cfConsumidorFinal, false},
      {F::fgtSomenteHomologacao, A::taHomologacao, TpcnConsumidorFinal::cfConsumidorFinal, true},
      {F::fgtSomenteHomologacao, A::taProducao, TpcnConsumidorFinal::cfConsumidorFinal, false},
      {F::fgtSempre, A::taProducao, TpcnConsumidorFinal::cfNao, true},  // 906 stays off
  };
  for (const Caso& c : casos) {
    // The enum values are printed as integers so that a failure identifies its row.
    SCOPED_TRACE(testing::Message() << "opcao " << static_cast<int>(c.opcao) << " ambiente "
                                    << static_cast<int>(c.ambiente) << " indFinal "
                                    << static_cast<int>(c.indFinal));
    // Each row runs for both regimes. No retained values are set, so anything beyond orig and CST
    // can only come from forcing.
    for (bool simples : {false, true}) {
      TNFe nfe;
      PreencherDocumento(nfe);
      nfe.Ide.tpAmb = c.ambiente;
      nfe.Ide.indFinal = c.indFinal;
      if (simples) {
        nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
        Icms(nfe).CSOSN = TpcnCSOSNIcms::csosn500;
      } else {
        Icms(nfe).CST = TpcnCSTIcms::cst60;
      }
      TNFeW::TGeradorOpcoes opcoes;
      // Both options get the same value. The expected output shows the retained block following
      // the option alone, while the effective block also needs a final consumer.
      opcoes.ForcarGerarTagRejeicao938 = c.opcao;
      opcoes.ForcarGerarTagRejeicao906 = c.opcao;
      const TResultado r = Escrever(nfe, opcoes);
      const std::string grupo = Fragmento(r.xml, simples ? "ICMSSN500" : "ICMS60");
      const std::string corpo = simples ? "<orig>0</orig><CSOSN>500</CSOSN>"
                                        : "<orig>0</orig><CST>60</CST>";
      // The retained block written when forced: four fields, all zero.
      const std::string retido =
          "<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
          "<vICMSSTRet>0.00</vICMSSTRet>";
      const std::string efetivo =
          "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
          "<vICMSEfet>0.00</vICMSEfet>";
      // The effective block is expected only when forcing is on and the buyer is a final consumer.
      // With cfNao it stays out even under fgtSempre.
      const bool forca906 = c.forca && c.indFinal == TpcnConsumidorFinal::cfConsumidorFinal;
      const std::string tag = simples ? "ICMSSN500" : "ICMS60";
      // Expected order: the body, then the retained block, then the effective block.
      EXPECT_EQ(grupo, "<" + tag + ">" + corpo + (c.forca ? retido : "") +
                           (forca906 ? efetivo : "") + "</" + tag + ">");
    }
  }
}

TEST(NFeWriterIcms, ForcedRuleTurnsSubstituteValueOfICMSSTIntoARequiredTag) {
  for (bool forca : {false, true}) {
    TNFe nfe;
    PreencherDocumento(nfe);
    // With no version set, cstRep60 produces an ICMSST group, unlike the ICMS60 form seen under
    // 3.10 above.
    Icms(nfe).CST = TpcnCSTIcms::cstRep60;
    Icms(nfe).vBCSTRet = 100;
    Icms(nfe).vICMSSTRet = 18;
    TNFeW::TGeradorOpcoes opcoes;
    if (forca) opcoes.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre;
    const TResultado r = Escrever(nfe, opcoes);
    // Forcing inserts a zero pST and a zero vICMSSubstituto between vBCSTRet and vICMSSTRet.
    // vBCSTDest and vICMSSTDest appear as 0.00 in both runs.
    EXPECT_EQ(Fragmento(r.xml, "ICMSST"),
              std::string("<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet>") +
                  (forca ? "<pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>" : "") +
                  "<vICMSSTRet>18.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
                  "<vICMSSTDest>0.00</vICMSSTDest></ICMSST>");
  }
}

// --- situations without a group of the layout ----------------------------------

TEST(NFeWriterIcms, SituationsWithoutAGroupAreNotReportedClean) {
  // None of these CSTs has a group of its own in the layout. Each must raise the N12/CST alert.
  for (TpcnCSTIcms cst : {TpcnCSTIcms::cst45, TpcnCSTIcms::cst80, TpcnCSTIcms::cst81,
                          TpcnCSTIcms::cstICMSOutraUF, TpcnCSTIcms::cstICMSSN}) {
    SCOPED_TRACE(static_cast<int>(cst));
    TNFe nfe;
    PreencherDocumento(nfe);
    Icms(nfe).CST = cst;
    const TResultado r = Escrever(nfe);
    // ASSERT stops this case before Alertas reads an empty list.
    ASSERT_FALSE(r.alertas.empty());
    EXPECT_NE(Alertas(r.alertas).find("ID:N12/CST"), std::string::npos);
    // The alert is deserved: no schema group takes this output.
    TNFe assinada;
    // A separate signed document is written so that the schema check can confirm the alert.
    PreencherDocumento(assinada);
    Icms(assinada).CST = cst;
    assinada.signature.DigestValue = "AAAA";
    assinada.signature.SignatureValue = "AAAA";
    assinada.signature.X509Certificate = "AAAA";
    EXPECT_NE(ErrosDeSchema(Escrever(assinada).xml), "");
  }
  // ICMSPart needs the share's state: an empty one is alerted, not dropped;
  // so are the own and ST blocks that its schema group requires.
  TNFe nfe;
  PreencherDocumento(nfe);
  // cstPart90 with nothing set must still write pBCOp as 0.0000 and an empty UFST. It must alert
  // UFST and the missing ST base.
  Icms(nfe).CST = TpcnCSTIcms::cstPart90;
  const TResultado r = Escrever(nfe);
  EXPECT_NE(Fragmento(r.xml, "ICMSPart").find("<pBCOp>0.0000</pBCOp><UFST/>"), std::string::npos);
  EXPECT_NE(Alertas(r.alertas).find("ID:N24/UFST"), std::string::npos);
  EXPECT_NE(Alertas(r.alertas).find("ID:N21/vBCST"), std::string::npos);
  // No vBC alert is expected, because the base fill already gives the own block a vBC of 100.
  EXPECT_EQ(Alertas(r.alertas).find("ID:N15/vBC"), std::string::npos);
}

TEST(NFeWriterIcms, ServiceItemGetsNoICMSAndNoImportTax) {
  TNFe nfe;
  PreencherDocumento(nfe);
  TISSQN& iss = nfe.Det[0].Imposto.ISSQN;
  iss.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
  iss.vBC = 100;
  iss.vAliq = 5;
  iss.vISSQN = 5;
  iss.cMunFG = 3550308;
  iss.cListServ = "14.01";
  // A CFOP starting with 3 brings an II group in the import test below. Here the service tax must
  // keep both II and ICMS out.
  nfe.Det[0].Prod.CFOP = "3102";
  const TResultado r = Escrever(nfe);
  const std::string imposto = Fragmento(r.xml, "imposto");
  EXPECT_EQ(imposto.find("<ICMS>"), std::string::npos);
  EXPECT_EQ(imposto.find("<II>"), std::string::npos);
  // indISS and indIncentivo are written as 1 even though this test sets neither.
  EXPECT_NE(imposto.find("<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>"
                         "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><indISS>1</indISS>"
                         "<indIncentivo>1</indIncentivo></ISSQN>"),
            std::string::npos)
      << imposto;
}

// --- PIS and COFINS -------------------------------------------------------------

TEST(NFeWriterPisCofins, ExpectedFragmentsOfTheForms) {
  // Each case has a trace name, one function that prepares both taxes, and the expected PIS and
  // COFINS fragments. An empty string means the group is absent.
  struct Caso {
    const char* nome;
    std::function<void(TPIS&, TCOFINS&)> preparar;
    const char* pis;
    const char* cofins;
  };
  const std::vector<Caso> casos = {
      {"Aliq",
       [](TPIS& p, TCOFINS& c) {
         p.CST = TpcnCstPis::pis01;
         p.vBC = 100;
         p.pPIS = 1.65;
         p.vPIS = 1.65;
         c.CST = TpcnCstCofins::cof01;
         c.vBC = 100;
         c.pCOFINS = 7.6;
         c.vCOFINS = 7.6;
       },
       "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS>"
       "</PISAliq></PIS>",
       "<COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.6000</pCOFINS>"
       "<vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS>"},
      {"Qtde",
       [](TPIS& p, TCOFINS& c) {
         // A CST of 03 selects the quantity form. qBCProd and vAliqProd take four decimals.
         p.CST = TpcnCstPis::pis03;
         p.qBCProd = 10;
         p.vAliqProd = 0.1;
         p.vPIS = 1;
         c.CST = TpcnCstCofins::cof03;
         c.qBCProd = 10;
         c.vBCProd = 99;  // never written
         c.vAliqProd = 0.5;
         c.vCOFINS = 5;
       },
       "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
       "<vPIS>1.00</vPIS></PISQtde></PIS>",
       "<COFINS><COFINSQtde><CST>03</CST><qBCProd>10.0000</qBCProd>"
       "<vAliqProd>0.5000</vAliqProd><vCOFINS>5.00</vCOFINS></COFINSQtde></COFINS>"},
      {"NT",
       [](TPIS& p, TCOFINS& c) {
         // These CSTs select the non-taxed form, which carries only the CST.
         p.CST = TpcnCstPis::pis07;
         c.CST = TpcnCstCofins::cof06;
       },
       "<PIS><PISNT><CST>07</CST></PISNT></PIS>",
       "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>"},
      {"Outr zero",
       [](TPIS& p, TCOFINS& c) {
         // The Outr form with no values falls back to the rate form, with every value zero.
         p.CST = TpcnCstPis::pis99;
         c.CST = TpcnCstCofins::cof49;
       },
       "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
       "</PISOutr></PIS>",
       "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
       "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"},
      {"Outr by quantity",
       [](TPIS& p, TCOFINS& c) {
         // With a quantity set, Outr uses the quantity form instead of the rate form.
         p.CST = TpcnCstPis::pis99;
         p.qBCProd = 2;
         p.vAliqProd = 1;
         p.vPIS = 2;
         c.CST = TpcnCstCofins::cof99;
         c.qBCProd = 2;
         c.vAliqProd = 3;
         c.vCOFINS = 6;
       },
       "<PIS><PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>1.0000</vAliqProd>"
       "<vPIS>2.00</vPIS></PISOutr></PIS>",
       "<COFINS><COFINSOutr><CST>99</CST><qBCProd>2.0000</qBCProd>"
       "<vAliqProd>3.0000</vAliqProd><vCOFINS>6.00</vCOFINS></COFINSOutr></COFINS>"},
      {"rate CST without values in a consumer invoice",
       [](TPIS& p, TCOFINS& c) {
         // In the default document, a rate CST with no values writes neither group and raises no
         // alert.
         p.CST = TpcnCstPis::pis01;
         c.CST = TpcnCstCofins::cof50;
       },
       "", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nfe;
    PreencherDocumento(nfe);
    caso.preparar(nfe.Det[0].Imposto.PIS, nfe.Det[0].Imposto.COFINS);
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "PIS"), caso.pis);
    EXPECT_EQ(Fragmento(r.xml, "COFINS"), caso.cofins);
    EXPECT_EQ(Alertas(r.alertas), "");
  }
}

TEST(NFeWriterPisCofins, ModelFiftyFiveAlwaysWritesPISAndCOFINS) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  // The same empty rate CST that wrote nothing in the default document writes a zero-valued
  // PISAliq under model 55.
  nfe.Det[0].Imposto.PIS.CST = TpcnCstPis::pis01;
  nfe.Det[0].Imposto.COFINS.CST = TpcnCstCofins::cof01;
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "PIS"),
            "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
            "</PISAliq></PIS>");
}

TEST(NFeWriterPisCofins, ExclusiveValuePairsAreAlertedAndOneFormWritten) {
  TNFe nfe;
  PreencherDocumento(nfe);
  TImposto& imp = nfe.Det[0].Imposto;
  // PISOutr gets both a base value and a quantity. The quantity form is expected to win.
  imp.PIS.CST = TpcnCstPis::pis99;
  imp.PIS.vBC = 100;
  imp.PIS.qBCProd = 1;
  // PISST gets both a rate base and a quantity. Here the rate form is expected instead, dropping
  // qBCProd. The model member is vBc, with a lowercase c.
  imp.PISST.vBc = 100;
  imp.PISST.pPis = 1;
  imp.PISST.qBCProd = 2;
  imp.PISST.vPIS = 1;
  const TResultado r = Escrever(nfe);
  EXPECT_NE(Fragmento(r.xml, "PISOutr").find("<qBCProd>"), std::string::npos);
  EXPECT_EQ(Fragmento(r.xml, "PISST"),
            "<PISST><vBC>100.00</vBC><pPIS>1.0000</pPIS><vPIS>1.00</vPIS></PISST>");
  // Each conflicting pair raises one alert, PIS before PISST.
  ASSERT_EQ(r.alertas.size(), 2u) << Alertas(r.alertas);
  EXPECT_NE(r.alertas[0].find("ID:Q05/PISOutr"), std::string::npos);
  EXPECT_NE(r.alertas[1].find("ID:R01/PISST"), std::string::npos);
}

TEST(NFeWriterPisCofins, SubstitutionValueWithoutItsBaseIsAlertedNotDropped) {
  TNFe nfe;
  PreencherDocumento(nfe);
  // A substitution value without a base writes no group. Each tax still raises its own alert.
  nfe.Det[0].Imposto.PISST.vPIS = 1;
  nfe.Det[0].Imposto.COFINSST.vCOFINS = 2;
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "PISST"), "");
  ASSERT_EQ(r.alertas.size(), 2u) << Alertas(r.alertas);
  EXPECT_NE(r.alertas[0].find("ID:R01/PISST"), std::string::npos);
  EXPECT_NE(r.alertas[1].find("ID:T01/COFINSST"), std::string::npos);
}

TEST(NFeWriterPisCofins, IndicatorOfTheSubstitutionSumFromLayout400Only) {
  for (double versao : {3.10, 4.0}) {
    TNFe nfe;
    PreencherDocumento(nfe);
    nfe.infNFe.SetVersao(versao);
    TCOFINSST& st = nfe.Det[0].Imposto.COFINSST;
    // COFINSST in the quantity form, with the sum indicator set.
    st.qBCProd = 1;
    st.vAliqProd = 2;
    st.vCOFINS = 2;
    st.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTCompoe;
    const TResultado r = Escrever(nfe);
    // indSomaCOFINSST is written only from 4.00 on. Under 3.10 it is silently left out.
    EXPECT_EQ(Fragmento(r.xml, "COFINSST"),
              std::string("<COFINSST><qBCProd>1.0000</qBCProd><vAliqProd>2.0000</vAliqProd>"
                          "<vCOFINS>2.00</vCOFINS>") +
                  (versao >= 4.0 ? "<indSomaCOFINSST>1</indSomaCOFINSST>" : "") + "</COFINSST>");
  }
}

TEST(NFeWriterPisCofins, ObservationNamesAreEscapedInTheAttribute) {
  TNFe nfe;
  PreencherDocumento(nfe);
  // The double quote, the ampersand and the less-than sign must be escaped inside the xCampo
  // attribute.
  nfe.Det[0].obsCont.xCampo = "a\"b&c<d";
  nfe.Det[0].obsCont.xTexto = "texto";
  // A name of only spaces is written unchanged in the attribute but alerted as having no value.
  nfe.Det[0].obsFisco.xCampo = "   ";
  nfe.Det[0].obsFisco.xTexto = "fisco";
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "obsItem"),
            "<obsItem><obsCont xCampo=\"a&quot;b&amp;c&lt;d\"><xTexto>texto</xTexto></obsCont>"
            "<obsFisco xCampo=\"   \"><xTexto>fisco</xTexto></obsFisco></obsItem>");
  // The whole document must still parse as XML after escaping.
  EXPECT_TRUE(BemFormado(r.xml));
  ASSERT_EQ(r.alertas.size(), 1u) << Alertas(r.alertas);
  EXPECT_NE(r.alertas[0].find("ID:VA06/xCampo"), std::string::npos);
  EXPECT_NE(r.alertas[0].find("Nenhum valor informado"), std::string::npos);
  // An overlong name is alerted and still written as given.
  nfe.Det[0].obsFisco.xCampo = std::string(21, 'x');
  const TResultado longo = Escrever(nfe);
  EXPECT_NE(Fragmento(longo.xml, "obsItem").find("<obsFisco xCampo=\"" + std::string(21, 'x')),
            std::string::npos);
  // Only the length alert remains, because obsCont's name is unchanged.
  ASSERT_EQ(longo.alertas.size(), 1u) << Alertas(longo.alertas);
  EXPECT_NE(longo.alertas[0].find("Tamanho maior que o máximo permitido"), std::string::npos);
}

// --- fuel ----------------------------------------------------------------------

void PrepararCombustivel(TNFe& nfe) {
  // Gasoline setup shared by the fuel tests and the schema table. It includes the meter readings
  // and an NCM for the item.
  TComb& comb = nfe.Det[0].Prod.comb;
  comb.cProdANP = 320102001;
  comb.descANP = "GASOLINA C COMUM";
  comb.UFcons = "SP";
  comb.encerrante.nBico = 3;
  comb.encerrante.nTanque = 1;
  comb.encerrante.vEncIni = 1000.5;
  // The meter readings take three decimals: 1000.5 is written as 1000.500 and 1040.75 as 1040.750.
  comb.encerrante.vEncFin = 1040.75;
  nfe.Det[0].Prod.NCM = "27101259";
}

TEST(NFeWriterFuel, ItemWithPumpMeterReadings) {
  TNFe nfe;
  PreencherDocumento(nfe);
  PrepararCombustivel(nfe);
  const TResultado r = Escrever(nfe);
  EXPECT_EQ(Fragmento(r.xml, "comb"),
            "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>"
            "<UFCons>SP</UFCons><encerrante><nBico>3</nBico><nTanque>1</nTanque>"
            "<vEncIni>1000.500</vEncIni><vEncFin>1040.750</vEncFin></encerrante></comb>");
  EXPECT_EQ(Alertas(r.alertas), "");
}

TEST(NFeWriterFuel, GasBlendPercentagesOnlyForLiquefiedPetroleumGas) {
  struct Caso {
    int produto;
    Currency pGLP, pGNn, pGNi;
    const char* esperado;
  };
  // The blend fields and vPart go between descANP and UFCons only for the product code 210203001.
  // Under the code 320102001 none is written, even though all are set.
  const Caso casos[] = {
      {210203001, 100, 0, 0,
       "<pGLP>100.00</pGLP><pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>4.50</vPart>"},
      {210203001, 60.5, 39.5, 0,
       "<pGLP>60.5000</pGLP><pGNn>39.5000</pGNn><pGNi>0.0000</pGNi><vPart>4.50</vPart>"},
      {210203001, 0, 0, 100,
       "<pGLP>0.0000</pGLP><pGNn>0.0000</pGNn><pGNi>100.00</pGNi><vPart>4.50</vPart>"},
      {320102001, 100, 0, 0, ""},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    PreencherDocumento(nfe);
    PrepararCombustivel(nfe);
    TComb& comb = nfe.Det[0].Prod.comb;
    comb.cProdANP = c.produto;
    comb.descANP = "GLP";
    comb.pGLP = c.pGLP;
    comb.pGNn = c.pGNn;
    comb.pGNi = c.pGNi;
    // vPart is set in every case, including the one where it must not appear.
    comb.vPart = 4.5;
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "comb"),
              "<comb><cProdANP>" + std::to_string(c.produto) + "</cProdANP><descANP>GLP</descANP>" +
                  c.esperado +
                  "<UFCons>SP</UFCons><encerrante><nBico>3</nBico><nTanque>1</nTanque>"
                  "<vEncIni>1000.500</vEncIni><vEncFin>1040.750</vEncFin></encerrante></comb>");
  }
}


// --- IPI, import tax, destination-state share, returned goods ------------------

TEST(NFeWriterIpi, WrittenOnlyInModel55AndOnlyWhenFilled) {
  // Each case has a trace name, the model, the option for non-taxed IPI, a preparer, and the
  // expected IPI fragment.
  struct Caso {
    const char* nome;
    int modelo;
    bool naoTributado;  // GerarTagIPIparaNaoTributado
    std::function<void(TIPI&)> preparar;
    const char* esperado;
  };
  // Model 65 never writes IPI. Under 55, nothing is written when the object is untouched, or for
  // non-taxed IPI when the option is off. A framing code alone writes the taxed form with CST 00
  // and zero values.
  const std::vector<Caso> casos = {
      {"consumer invoice", 65, true, [](TIPI& i) { i.CST = TpcnCstIpi::ipi53; }, ""},
      {"untouched object", 55, true, [](TIPI&) {}, ""},
      {"non-taxed", 55, true, [](TIPI& i) { i.CST = TpcnCstIpi::ipi53; },
       "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
      {"non-taxed left out", 55, false, [](TIPI& i) { i.CST = TpcnCstIpi::ipi53; }, ""},
      {"framing code only", 55, true, [](TIPI& i) { i.cEnq = "123"; },
       "<IPI><cEnq>123</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI>"
       "<vIPI>0.00</vIPI></IPITrib></IPI>"},
      {"value form", 55, true,
       [](TIPI& i) {
         i.CST = TpcnCstIpi::ipi50;
         i.vBC = 100;
         i.pIPI = 10;
         i.vIPI = 10;
       },
       "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI>"
       "<vIPI>10.00</vIPI></IPITrib></IPI>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    PreencherDocumento(nfe, c.modelo);
    c.preparar(nfe.Det[0].Imposto.IPI);
    TNFeW::TGeradorOpcoes opcoes;
    // The option matters only for non-taxed CSTs such as ipi53. The taxed cases ignore it.
    opcoes.GerarTagIPIparaNaoTributado = c.naoTributado;
    const TResultado r = Escrever(nfe, opcoes);
    EXPECT_EQ(Fragmento(r.xml, "IPI"), c.esperado);
    EXPECT_EQ(Alertas(r.alertas), "");
  }
}

TEST(NFeWriterIpi, EmptyFramingCodeBecomes999InTheModel) {
  TNFe nfe;
  PreencherDocumento(nfe, 55);
  // Both a base value and a quantity are given. The quantity form is written and the conflict is
  // alerted as O07.
  nfe.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi99;
  nfe.Det[0].Imposto.IPI.qUnid = 1;
  nfe.Det[0].Imposto.IPI.vUnid = 2;
  nfe.Det[0].Imposto.IPI.vIPI = 2;
  nfe.Det[0].Imposto.IPI.vBC = 100;
  const TResultado r = Escrever(nfe);
  // Writing sets the model's empty framing code to "999", so the caller's document changes.
  EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999");
  EXPECT_EQ(Fragmento(r.xml, "IPITrib"),
            "<IPITrib><CST>99</CST><qUnid>1.0000</qUnid><vUnid>2.0000</vUnid><vIPI>2.00</vIPI>"
            "</IPITrib>");
  ASSERT_EQ(r.alertas.size(), 1u);
  EXPECT_NE(r.alertas[0].find("ID:O07/IPITrib"), std::string::npos);
}

TEST(NFeWriterIpi, ImportTaxForImportOperationsOrValues) {
  for (const char* cfop : {"3102", "5102"}) {
    TNFe nfe;
    PreencherDocumento(nfe, 55);
    nfe.Det[0].Prod.CFOP = cfop;
    const TResultado r = Escrever(nfe);
    // Only a CFOP starting with 3 gets an II group, with all four values zero.
    EXPECT_EQ(Fragmento(r.xml, "II"),
              cfop[0] == '3' ? "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII>"
                               "<vIOF>0.00</vIOF></II>"
                             : "");
  }
}

TEST(NFeWriterOtherTaxes, ServiceTaxChecksMunicipalityAndServiceList) {
  for (bool validar : {false, true}) {
    TNFe nfe;
    PreencherDocumento(nfe);
    TISSQN& iss = nfe.Det[0].Imposto.ISSQN;
    // No municipality is set, so cMunFG is written as 0000000 and alerted as U05. The service code
    // 99.99 is alerted only when ValidarListaServicos is on.
    iss.cListServ = "99.99";
    TNFeW::TGeradorOpcoes opcoes;
    opcoes.ValidarListaServicos = validar;
    const TResultado r = Escrever(nfe, opcoes);
    EXPECT_NE(Fragmento(r.xml, "ISSQN").find("<cMunFG>0000000</cMunFG><cListServ>99.99</cListServ>"),
              std::string::npos);
    const std::string alertas = Alertas(r.alertas);
    EXPECT_NE(alertas.find("ID:U05/cMunFG"), std::string::npos);
    EXPECT_EQ(alertas.find("ID:U06/cListServ") != std::string::npos, validar) << alertas;
  }
}

TEST(NFeWriterOtherTaxes, DestinationShareAndReturnedGoods) {
  for (double versao : {3.10, 4.0}) {
    TNFe nfe;
    PreencherDocumento(nfe, 55);
    nfe.infNFe.SetVersao(versao);
    TDetCollectionItem& det = nfe.Det[0];
    // A full destination-share group. Under 4.00, vBCFCPUFDest is added after vBCUFDest.
    TICMSUFDest& d = det.Imposto.ICMSUFDest;
    d.vBCUFDest = 100;
    d.vBCFCPUFDest = 100;
    d.pFCPUFDest = 2;
    d.pICMSUFDest = 18;
    d.pICMSInter = 12;
    d.pICMSInterPart = 100;
    d.vFCPUFDest = 2;
    d.vICMSUFDest = 6;
    det.pDevol = 100;
    const TResultado r = Escrever(nfe);
    // pICMSInter takes two decimals. vICMSUFRemet is written as 0.00 even though it is never set.
    EXPECT_EQ(Fragmento(r.xml, "ICMSUFDest"),
              std::string("<ICMSUFDest><vBCUFDest>100.00</vBCUFDest>") +
                  (versao >= 4.0 ? "<vBCFCPUFDest>100.00</vBCFCPUFDest>" : "") +
                  "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest>"
                  "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
                  "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
                  "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
    // pDevol brings an impostoDevol group whose IPI value is 0.00 when unset.
    EXPECT_EQ(Fragmento(r.xml, "impostoDevol"),
              "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI>"
              "</impostoDevol>");
  }
  TNFe semPartilha;
  PreencherDocumento(semPartilha, 55);
  // A base alone, with no rates or values, produces no ICMSUFDest group.
  semPartilha.Det[0].Imposto.ICMSUFDest.vBCUFDest = 100;
  EXPECT_EQ(Fragmento(Escrever(semPartilha).xml, "ICMSUFDest"), "");
}

TEST(NFeWriterFuel, LayoutFormsAndChecks) {
  {  // 3.10: pMixGN in place of the description, no blend fields
    TNFe nfe;
    PreencherDocumento(nfe);
    nfe.infNFe.SetVersao(3.10);
    PrepararCombustivel(nfe);
    TComb& comb = nfe.Det[0].Prod.comb;
    // Under 3.10, pMixGN replaces descANP and no blend fields are written.
    comb.pMixGN = 1.5;
    comb.encerrante.nBico = 0;  // meter readings only with a nozzle
    comb.qTemp = 20;
    // A CODIF of only spaces is left out entirely.
    comb.CODIF = "   ";
    const TResultado r = Escrever(nfe);
    EXPECT_EQ(Fragmento(r.xml, "comb"),
              "<comb><cProdANP>320102001</cProdANP><pMixGN>1.5000</pMixGN><qTemp>20.0000</qTemp>"
              "<UFCons>SP</UFCons></comb>");
  }
  {  // a wrong state and too many origins: written, then alerted
    TNFe nfe;
    PreencherDocumento(nfe);
    PrepararCombustivel(nfe);
    TComb& comb = nfe.Det[0].Prod.comb;
    // An unknown state is alerted as L120. The 31 origins, one over the reported limit of 30, are
    // alerted as LA18. The state alert comes first.
    comb.UFcons = "XX";
    for (int i = 0; i < 31; ++i) {
      TorigCombCollectionItem& o = comb.origComb.New();
      o.cUFOrig = 35;
      o.pOrig = 100;
    }
    const TResultado r = Escrever(nfe);
    ASSERT_EQ(r.alertas.size(), 2u) << Alertas(r.alertas);
    EXPECT_NE(r.alertas[0].find("ID:L120/UFcons"), std::string::npos);
    EXPECT_NE(r.alertas[1].find("ID:LA18/origComb"), std::string::npos);
    EXPECT_NE(r.alertas[1].find("Máximo 30"), std::string::npos);
  }
  {  // not a fuel item: nothing at all
    TNFe nfe;
    PreencherDocumento(nfe);
    PrepararCombustivel(nfe);
    // A product code of 0 drops the whole comb group, even with every other fuel field filled.
    nfe.Det[0].Prod.comb.cProdANP = 0;
    EXPECT_EQ(Fragmento(Escrever(nfe).xml, "comb"), "");
  }
}

// --- the schema table: every situation written clean must be valid -------------

struct TSituacao {
  // A trace name and a function that prepares an already filled document.
  const char* nome;
  std::function<void(TNFe&)> preparar;
};

// Builds the table run by the schema test below. Each entry changes only what its situation needs
// on top of the base document.
std::vector<TSituacao> Situacoes() {
  std::vector<TSituacao> s;
  // Wraps a function that changes the ICMS into one that takes the whole document.
  const auto normal = [](const char* nome, std::function<void(TICMS&)> f) {
    return TSituacao{nome, [f](TNFe& nfe) { f(Icms(nfe)); }};
  };
  // Sets the Simples regime and the CSOSN before the wrapped function runs, so that function only
  // adds values.
  const auto simples = [](const char* nome, TpcnCSOSNIcms csosn, std::function<void(TICMS&)> f) {
    return TSituacao{nome, [csosn, f](TNFe& nfe) {
                       nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
                       Icms(nfe).CSOSN = csosn;
                       f(Icms(nfe));
                     }};
  };
  // ST block shared by every group that carries substitution values.
  const auto st = [](TICMS& i) {
    i.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i.pMVAST = 40;
    i.vBCST = 140;
    i.pICMSST = 18;
    i.vICMSST = 7.2;
    i.vBCFCPST = 140;
    i.pFCPST = 2;
    i.vFCPST = 2.8;
  };
  const auto fcp = [](TICMS& i) {
    i.vBCFCP = 100;
    i.pFCP = 2;
    i.vFCP = 2;
  };
  // Retained values plus the effective block, shared by ICMS60, ICMSSN500 and the ICMSST groups.
  const auto retido = [](TICMS& i) {
    i.vBCSTRet = 100;
    i.pST = 18;
    i.vICMSSubstituto = 5;
    i.vICMSSTRet = 13;
    i.vBCFCPSTRet = 100;
    i.pFCPSTRet = 2;
    i.vFCPSTRet = 2;
    i.pRedBCEfet = 10;
    i.vBCEfet = 90;
    i.pICMSEfet = 18;
    i.vICMSEfet = 16.2;
  };
  using C = TpcnCSTIcms;
  s.push_back(normal("ICMS00", [fcp](TICMS& i) { fcp(i); }));
  s.push_back(normal("ICMS02", [](TICMS& i) {
    i.CST = C::cst02;
    i.adRemICMS = 1.2;
    i.vICMSMono = 12;
  }));
  s.push_back(normal("ICMS10", [st, fcp](TICMS& i) {
    i.CST = C::cst10;
    fcp(i);
    st(i);
    i.vICMSSTDeson = 1;
    i.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
  }));
  s.push_back(normal("ICMS15", [](TICMS& i) {
    i.CST = C::cst15;
    i.adRemICMS = 1.2;
    i.vICMSMono = 12;
    i.adRemICMSReten = 1.1;
    i.vICMSMonoReten = 11;
  }));
  s.push_back(normal("ICMS20", [fcp](TICMS& i) {
    i.CST = C::cst20;
    i.pRedBC = 10;
    fcp(i);
    i.vICMSDeson = 2;
    i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
  }));
  s.push_back(normal("ICMS30", [st](TICMS& i) {
    i.CST = C::cst30;
    st(i);
    i.vICMSDeson = 2;
    i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
  }));
  // The three CSTs share the ICMS40 trace name, so a failure names the group rather than the CST.
  for (C cst : {C::cst40, C::cst41, C::cst50})
    s.push_back(normal("ICMS40", [cst](TICMS& i) {
      i.CST = cst;
      i.vICMSDeson = 18;
      i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    }));
  s.push_back(normal("ICMS51", [fcp](TICMS& i) {
    i.CST = C::cst51;
    i.vICMSOp = 18;
    i.pDif = 50;
    i.vICMSDif = 9;
    i.vICMS = 9;
    fcp(i);
    i.pFCPDif = 1;
    i.vFCPDif = 1;
    i.vFCPEfet = 1;
  }));
  s.push_back(normal("ICMS53", [](TICMS& i) {
    i.CST = C::cst53;
    i.adRemICMSDif = 1.2;
    i.vICMSMonoDif = 12;
  }));
  s.push_back(normal("ICMS60", [retido](TICMS& i) {
    i.CST = C::cst60;
    retido(i);
  }));
  // The empty variants check that the minimal form of a group also passes the schema.
  s.push_back(normal("ICMS60 empty", [](TICMS& i) { i.CST = C::cst60; }));
  s.push_back(normal("ICMS61", [](TICMS& i) {
    i.CST = C::cst61;
    i.adRemICMSRet = 1.2;
    i.vICMSMonoRet = 12;
  }));
  s.push_back(normal("ICMS70", [st, fcp](TICMS& i) {
    i.CST = C::cst70;
    i.pRedBC = 10;
    fcp(i);
    st(i);
    i.vICMSDeson = 2;
    i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    i.vICMSSTDeson = 1;
    i.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
  }));
  s.push_back(normal("ICMS90", [st, fcp](TICMS& i) {
    i.CST = C::cst90;
    i.pRedBC = 10;
    fcp(i);
    st(i);
    i.vICMSDeson = 2;
    i.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
  }));
  s.push_back(normal("ICMS90 empty", [](TICMS& i) {
    i.CST = C::cst90;
    i.vBC = 0;
    i.vICMS = 0;
  }));
  // Unlike the alerted empty case above, both share CSTs here get a state and pBCOp.
  for (C cst : {C::cstPart10, C::cstPart90})
    s.push_back(normal("ICMSPart", [st, cst](TICMS& i) {
      i.CST = cst;
      st(i);
      i.pBCOp = 100;
      i.UFST = "RJ";
    }));
  for (C cst : {C::cstRep41, C::cstRep60})
    s.push_back(normal("ICMSST", [retido, cst](TICMS& i) {
      i.CST = cst;
      retido(i);
      i.vBCSTDest = 100;
      i.vICMSSTDest = 12;
    }));

  using S = TpcnCSOSNIcms;
  s.push_back(simples("ICMSSN101", S::csosn101, [](TICMS& i) {
    i.pCredSN = 1.25;
    i.vCredICMSSN = 1.25;
  }));
  // The four CSOSNs all share the ICMSSN102 trace name.
  for (S csosn : {S::csosn102, S::csosn103, S::csosn300, S::csosn400})
    s.push_back(simples("ICMSSN102", csosn, [](TICMS&) {}));
  s.push_back(simples("ICMSSN201", S::csosn201, [st](TICMS& i) {
    st(i);
    i.pCredSN = 1.25;
    i.vCredICMSSN = 1.25;
  }));
  for (S csosn : {S::csosn202, S::csosn203})
    s.push_back(simples("ICMSSN202", csosn, [st](TICMS& i) { st(i); }));
  s.push_back(simples("ICMSSN500", S::csosn500, [retido](TICMS& i) { retido(i); }));
  s.push_back(simples("ICMSSN500 empty", S::csosn500, [](TICMS&) {}));
  s.push_back(simples("ICMSSN900", S::csosn900, [st](TICMS& i) {
    i.pRedBC = 10;
    st(i);
    i.pCredSN = 1.25;
    i.vCredICMSSN = 1.25;
  }));
  s.push_back(simples("ICMSSN900 empty", S::csosn900, [](TICMS& i) {
    i.vBC = 0;
    i.vICMS = 0;
  }));
  // The excess-revenue regime keeps the base's CST, so the item goes through the normal ICMS
  // groups.
  s.push_back({"excess revenue written by CST", [](TNFe& nfe) {
                 nfe.Emit.CRT = TpcnCRT::crtSimplesExcessoReceita;
               }});

  // PIS and COFINS forms, with the substitution twins.
  s.push_back({"PISAliq", [](TNFe& nfe) {
                 TImposto& imp = nfe.Det[0].Imposto;
                 // Resetting PIS and COFINS to default objects discards whatever the base fill put
                 // there before the rate values are set.
                 imp.PIS = {};
                 imp.PIS.CST = TpcnCstPis::pis02;
                 imp.PIS.vBC = 100;
                 imp.PIS.pPIS = 1.65;
                 imp.PIS.vPIS = 1.65;
                 imp.COFINS = {};
                 imp.COFINS.CST = TpcnCstCofins::cof01;
                 imp.COFINS.vBC = 100;
                 imp.COFINS.pCOFINS = 7.6;
                 imp.COFINS.vCOFINS = 7.6;
               }});
  s.push_back({"PISQtde", [](TNFe& nfe) {
                 TImposto& imp = nfe.Det[0].Imposto;
                 imp.PIS.CST = TpcnCstPis::pis03;
                 imp.PIS.qBCProd = 10;
                 imp.PIS.vAliqProd = 0.1;
                 imp.PIS.vPIS = 1;
                 imp.COFINS.CST = TpcnCstCofins::cof03;
                 imp.COFINS.qBCProd = 10;
                 imp.COFINS.vAliqProd = 0.5;
                 imp.COFINS.vCOFINS = 5;
               }});
  for (TpcnCstPis cst : {TpcnCstPis::pis04, TpcnCstPis::pis05, TpcnCstPis::pis06,
                         TpcnCstPis::pis07, TpcnCstPis::pis08, TpcnCstPis::pis09})
    s.push_back({"PISNT", [cst](TNFe& nfe) {
                   TImposto& imp = nfe.Det[0].Imposto;
                   imp.PIS.CST = cst;
                   // The COFINS CST is made from the PIS CST's integer value. This relies on both
                   // enums using the same value for codes 04 to 09.
                   imp.COFINS.CST = static_cast<TpcnCstCofins>(static_cast<int>(cst));
                 }});
  s.push_back({"PISOutr by rate", [](TNFe& nfe) {
                 TImposto& imp = nfe.Det[0].Imposto;
                 imp.PIS.CST = TpcnCstPis::pis49;
                 imp.PIS.vBC = 100;
                 imp.PIS.pPIS = 1;
                 imp.PIS.vPIS = 1;
                 // COFINS cof99 with no values takes the zero Outr form.
                 imp.COFINS.CST = TpcnCstCofins::cof99;
               }});
  s.push_back({"PISOutr by quantity", [](TNFe& nfe) {
                 TImposto& imp = nfe.Det[0].Imposto;
                 imp.PIS.CST = TpcnCstPis::pis75;
                 imp.PIS.qBCProd = 2;
                 imp.PIS.vAliqProd = 1;
                 imp.PIS.vPIS = 2;
                 imp.COFINS.CST = TpcnCstCofins::cof98;
                 imp.COFINS.qBCProd = 2;
                 imp.COFINS.vAliqProd = 1;
                 imp.COFINS.vCOFINS = 2;
               }});
  // PISST uses the rate form and COFINSST the quantity form, each with its sum indicator.
  s.push_back({"PISST and COFINSST", [](TNFe& nfe) {
                 TImposto& imp = nfe.Det[0].Imposto;
                 imp.PISST.vBc = 100;
                 imp.PISST.pPis = 1;
                 imp.PISST.vPIS = 1;
                 imp.PISST.indSomaPISST = TIndSomaPISST::ispPISSTNaoCompoe;
                 imp.COFINSST.qBCProd = 1;
                 imp.COFINSST.vAliqProd = 2;
                 imp.COFINSST.vCOFINS = 2;
                 imp.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTCompoe;
               }});
  s.push_back({"fuel with origin", [](TNFe& nfe) {
                 PrepararCombustivel(nfe);
                 TComb& comb = nfe.Det[0].Prod.comb;
                 comb.pBio = 14;
                 TorigCombCollectionItem& o = comb.origComb.New();
                 o.cUFOrig = 35;
                 o.pOrig = 100;
               }});
  s.push_back({"LPG", [](TNFe& nfe) {
                 PrepararCombustivel(nfe);
                 TComb& comb = nfe.Det[0].Prod.comb;
                 comb.cProdANP = 210203001;
                 comb.descANP = "GLP";
                 comb.pGLP = 100;
                 comb.vPart = 4.5;
               }});
  s.push_back({"NF-e with IPI, import tax and destination share", [](TNFe& nfe) {
                 // Starts over from a new document under model 55, with an interstate destination
                 // in RJ.
                 nfe = TNFe();
                 PreencherDocumento(nfe, 55);
                 nfe.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
                 nfe.Dest.EnderDest.UF = "RJ";
                 nfe.Dest.EnderDest.cMun = 3304557;
                 nfe.Dest.EnderDest.xMun = "RIO DE JANEIRO";
                 TDetCollectionItem& det = nfe.Det[0];
                 // A CFOP starting with 3 brings the II group, here with values.
                 det.Prod.CFOP = "3102";
                 det.Imposto.IPI.CST = TpcnCstIpi::ipi50;
                 det.Imposto.IPI.vBC = 100;
                 det.Imposto.IPI.pIPI = 10;
                 det.Imposto.IPI.vIPI = 10;
                 det.Imposto.II.vBc = 100;
                 det.Imposto.II.vII = 10;
                 det.Imposto.ICMSUFDest.vBCUFDest = 100;
                 det.Imposto.ICMSUFDest.pICMSUFDest = 18;
                 det.Imposto.ICMSUFDest.pICMSInter = 12;
                 det.Imposto.ICMSUFDest.pICMSInterPart = 100;
                 det.Imposto.ICMSUFDest.vICMSUFDest = 6;
                 det.Imposto.PIS.CST = TpcnCstPis::pis01;
                 det.Imposto.COFINS.CST = TpcnCstCofins::cof01;
               }});
  s.push_back({"NF-e with non-taxed IPI and returned goods", [](TNFe& nfe) {
                 nfe = TNFe();
                 PreencherDocumento(nfe, 55);
                 // A return document with non-taxed IPI. pDevol and vIPIDevol produce the
                 // impostoDevol group.
                 nfe.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
                 TDetCollectionItem& det = nfe.Det[0];
                 det.Imposto.IPI.CST = TpcnCstIpi::ipi53;
                 det.pDevol = 100;
                 det.vIPIDevol = 1;
               }});
  return s;
}

TEST(NFeWriterTaxesSchema, EverySituationWrittenCleanIsValid) {
  for (const TSituacao& situacao : Situacoes()) {
    SCOPED_TRACE(situacao.nome);
    TNFe nfe;
    // The base fill runs first. Some preparers then replace the whole document.
    PreencherDocumento(nfe);
    situacao.preparar(nfe);
    // The schema requires a signature; its values need only be Base64.
    nfe.signature.DigestValue = "AAAA";
    nfe.signature.SignatureValue = "AAAA";
    nfe.signature.X509Certificate = "AAAA";
    const TResultado r = Escrever(nfe);
    // ASSERT limits the validity claim to documents written without alerts.
    ASSERT_EQ(Alertas(r.alertas), "");
    // On failure, the item's det fragment is printed to show what the schema rejected.
    EXPECT_EQ(ErrosDeSchema(r.xml), "") << Fragmento(r.xml, "det");
  }
}

}  // namespace
}  // namespace nfe
