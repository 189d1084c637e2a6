/*
 * Tests for the local rejection rules. Each test builds a fixture invoice through the TVEVuNFe
 * component, writes its XML so the access key is set, breaks one field, and reads the rejection
 * codes back from the text that ValidarRegrasdeNegocios leaves in ErroRegrasdeNegocios. The
 * fixture class shares one component, a fixed time zone and the clock value `agora` among its
 * helpers. SetUp points the global clock at `agora`, and Nota moves it one minute past each issue,
 * so any test that needs another moment must set `agora` after calling Nota. The table tests go
 * through ConferirCasos; the others check line order, duplicates, overflowing sums, the access key
 * and the state's time.
 */
#include "client/regras_de_negocio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/document_validator.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {
namespace {

using testing::PreencherNFCeCombustivel;
using testing::PreencherNFCeDezItens;
using testing::PreencherNFCeUmItem;
using Preencher = void (*)(TNFe&);
using Quebra = std::function<void(TNFe&, TConfiguracoesNFe&)>;

// TDateTime counts in days, so one minute is 1/1440 of a day. The tests shift issue, contingency
// and clock times by multiples of it.
constexpr double UmMinuto = 1.0 / (24 * 60);

// Wraps the transport fixture in a plain function so it fits the Preencher pointer type alongside
// the other fixtures.
void PreencherNFe(TNFe& n) { testing::PreencherNFeComTransporte(n); }

// A GTIN-13 with the given 12-digit body and a right or a wrong check digit.
std::string GTIN(const std::string& corpo, bool valido = true) {
  // DigitoVerificadorGTIN returns the digit as text; subtracting '0' from its first character
  // turns it into a number from 0 to 9.
  const int digito = DigitoVerificadorGTIN(corpo)[0] - '0';
  // The wrong digit is the right one plus one, modulo 10, so it always differs from the right one:
  // a right digit of 7 gives 8, and 9 wraps to 0.
  return corpo + std::to_string(valido ? digito : (digito + 1) % 10);
}

class RegrasDeNegocioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts in SP under homologation; ConferirCasos restores the state again because
    // one case switches it to RJ.
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    // The closure captures `this` and reads `agora` on each call, so a later assignment to `agora`
    // moves the clock for the whole component.
    SetClock([this] { return agora; });
  }
  // Resetting the clock keeps the closure, which points at this fixture, from being called after
  // the fixture is gone.
  void TearDown() override { SetClock({}); }

  // A fixture written once (so that its access key is set), the clock one
  // minute after its issue.
  NotaFiscal& Nota(Preencher preencher) {
    NotaFiscal& nota = componente.NotasFiscais().Add();
    preencher(nota.NFe());
    nota.GerarXML();
    // One minute after issue lies inside the window that TimeLimitsCountFromFiveMinutesAfterNow
    // pins down, so a good fixture raises neither 703 nor 704.
    agora = nota.NFe().Ide.dEmi + UmMinuto;
    return nota;
  }

  // The rejection codes of the lines the last run wrote, in order.
  static std::vector<int> Codigos(NotaFiscal& nota) {
    // The boolean result is ignored here; only the text is parsed.
    nota.ValidarRegrasdeNegocios();
    std::vector<int> codigos;
    const std::vector<std::string> linhas = SplitLines(nota.ErroRegrasdeNegocios());
    for (size_t i = 1; i < linhas.size(); ++i)
      codigos.push_back(static_cast<int>(StrToIntDef(linhas[i].substr(0, 3), -1)));
    return codigos;
  }
  // This is a linear search for presence only; tests that count repeats use std::count on the same
  // vector.
  static bool Contem(const std::vector<int>& codigos, int codigo) {
    return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end();
  }

  // Each table entry pairs the expected rejection code with the fixture to start from and the
  // change that should raise that code. The change may touch the invoice, the configuration or
  // both.
  struct Caso {
    int codigo;
    Preencher base;
    Quebra quebrar;
  };
  // Each case breaks one field of a good fixture: the fixture raises no
  // line, the broken document raises the case's code.
  void ConferirCasos(const std::vector<Caso>& casos) {
    // For each case, the first expectation shows that the good fixture does not raise the code, so
    // the second one proves the code comes from the break. The streamed text prints every line
    // when an expectation fails.
    for (const Caso& caso : casos) {
      SCOPED_TRACE("regra " + std::to_string(caso.codigo));
      // Clearing the collection means each case starts from exactly one freshly written invoice.
      componente.NotasFiscais().Clear();
      TConfiguracoesNFe& c = componente.Configuracoes();
      c.WebServices().UF("SP");
      // The emission form is reset because the 571 and 713 cases change it in the configuration,
      // not in the invoice.
      c.Geral().FormaEmissao(TpcnTipoEmissao::teNormal);
      NotaFiscal& nota = Nota(caso.base);
      EXPECT_FALSE(Contem(Codigos(nota), caso.codigo)) << nota.ErroRegrasdeNegocios();
      // The break is applied after the XML was written, so infNFe.ID still holds the key of the
      // unbroken invoice.
      caso.quebrar(nota.NFe(), c);
      EXPECT_TRUE(Contem(Codigos(nota), caso.codigo)) << nota.ErroRegrasdeNegocios();
    }
  }

  // Members are built in declaration order and destroyed in reverse, so the fixed time zone is in
  // place before the component exists and outlasts it.
  testing::TFusoHorarioFixo fuso;
  TVEVuNFe componente;
  // The clock reads 0 until Nota sets it.
  TDateTime agora = 0;
};

TEST_F(RegrasDeNegocioTest, FixturesTheAuthorityAcceptsPassEveryRule) {
  for (Preencher p :
       {PreencherNFCeUmItem, PreencherNFCeDezItens, PreencherNFCeCombustivel, PreencherNFe}) {
    NotaFiscal& nota = Nota(p);
    // A clean run returns true and leaves the error text empty, with no heading line either.
    EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
  }
  // The same documents as the authority reads them back from their XML.
  for (Preencher p : {PreencherNFCeUmItem, PreencherNFe}) {
    NotaFiscal& escrita = Nota(p);
    // The second invoice is filled only from the first one's XML, so the rules see the fields as
    // parsed rather than as filled in memory.
    NotaFiscal& lida = componente.NotasFiscais().Add();
    lida.LerXML(escrita.XMLOriginal());
    EXPECT_TRUE(lida.ValidarRegrasdeNegocios()) << lida.ErroRegrasdeNegocios();
  }
}

TEST_F(RegrasDeNegocioTest, GeneralRules) {
  const Preencher n1 = PreencherNFCeUmItem;
  // These cases use the one-item consumer fixture unless they name PreencherNFe. Times move by the
  // margins that other tests pin down: ten minutes ahead raises 703, and 31 days back raises 228.
  // Flipping only the last ID character between '0' and '1' changes the key's final character
  // without touching the fields that ChaveConfereComCampos compares.
  ConferirCasos({
      {701, n1, [](TNFe& n, auto&) { n.infNFe.SetVersao(3.00); }},
      {502, n1, [](TNFe& n, auto&) { n.Ide.nNF = 999; }},
      {897, n1, [](TNFe& n, auto&) { n.Ide.cNF = n.Ide.nNF; }},
      {226, n1, [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().UF("RJ"); }},
      {703, n1, [](TNFe& n, auto&) { n.Ide.dEmi += 10 * UmMinuto; }},
      {228, n1, [](TNFe& n, auto&) { n.Ide.dEmi -= 31; }},
      {253, n1, [](TNFe& n, auto&) { n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0'; }},
      {270, n1, [](TNFe& n, auto&) { n.Ide.cMunFG = 3550309; }},
      {271, n1, [](TNFe& n, auto&) { n.Ide.cMunFG = 3304557; }},
      {570, n1, [](TNFe& n, auto&) { n.Ide.tpEmis = TpcnTipoEmissao::teSVCAN; }},
      {571, n1,
       [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao(TpcnTipoEmissao::teSCAN); }},
      {713, n1,
       [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao(TpcnTipoEmissao::teSVCRS); }},
      {252, n1, [](TNFe& n, auto&) { n.Ide.tpAmb = TpcnTipoAmbiente::taProducao; }},
      {370, n1,
       [](TNFe& n, auto&) {
         // Issue by the tax office's own process, combined with a contingency emission type, is
         // the combination that raises 370.
         n.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
         n.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
       }},
      {556, n1, [](TNFe& n, auto&) { n.Ide.xJust = "Sem comunicação com a SEFAZ"; }},
      {557, n1, [](TNFe& n, auto&) { n.Ide.tpEmis = TpcnTipoEmissao::teOffLine; }},
      {558, n1, [](TNFe& n, auto&) { n.Ide.dhCont = n.Ide.dEmi + 1; }},
      {569, n1, [](TNFe& n, auto&) { n.Ide.dhCont = n.Ide.dEmi - 31; }},
      {207, n1, [](TNFe& n, auto&) { n.Emit.CNPJCPF = "11222333000182"; }},
      {272, n1, [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = 3550309; }},
      {273, n1, [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = 3304557; }},
      {229, n1, [](TNFe& n, auto&) { n.Emit.IE = ""; }},
      {209, n1, [](TNFe& n, auto&) { n.Emit.IE = "110042490115"; }},
      {208, n1, [](TNFe& n, auto&) { n.Dest.CNPJCPF = "11222333000182"; }},
      {513, n1,
       [](TNFe& n, auto&) {
         // A pickup place whose state is "EX" but that still carries a municipality code raises
         // 513.
         n.Retirada.UF = "EX";
         n.Retirada.cMun = 3550308;
       }},
      {276, n1,
       [](TNFe& n, auto&) {
         // A pickup in SP whose name and code are set to these values raises 276.
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "São Paulo";
         n.Retirada.cMun = 3550309;
       }},
      {277, n1,
       [](TNFe& n, auto&) {
         // A pickup in SP carrying this other municipality code raises 277. The three delivery
         // cases that follow mirror these pickup cases with 515, 278 and 279.
         n.Retirada.UF = "SP";
         n.Retirada.cMun = 3304557;
       }},
      {515, n1,
       [](TNFe& n, auto&) {
         n.Entrega.UF = "EX";
         n.Entrega.cMun = 3550308;
       }},
      {278, n1,
       [](TNFe& n, auto&) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "São Paulo";
         n.Entrega.cMun = 3550309;
       }},
      {279, n1,
       [](TNFe& n, auto&) {
         n.Entrega.UF = "SP";
         n.Entrega.cMun = 3304557;
       }},
      {542, PreencherNFe, [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = "60701190000105"; }},
      {543, PreencherNFe, [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = "12345678900"; }},
      {559, PreencherNFe, [](TNFe& n, auto&) { n.Transp.Transporta.UF = " "; }},
      {544, PreencherNFe, [](TNFe& n, auto&) { n.Transp.Transporta.IE = "110042490115"; }},
  });
}

TEST_F(RegrasDeNegocioTest, ConsumerInvoiceRules) {
  const Preencher n1 = PreencherNFCeUmItem;
  using P = TpcnPresencaComprador;
  // Consumer-invoice rules, all starting from the one-item fixture. Most cases set a single field
  // that this invoice type must leave empty or at a fixed value, such as the exit date, entry
  // type, interstate destination, a portrait print format, instalments, purchase contract or
  // sugar-cane deductions.
  ConferirCasos({
      {704, n1, [](TNFe& n, auto&) { n.Ide.dEmi -= 7 * UmMinuto; }},
      {705, n1, [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi; }},
      {706, n1, [](TNFe& n, auto&) { n.Ide.tpNF = TpcnTipoNFe::tnEntrada; }},
      {707, n1, [](TNFe& n, auto&) { n.Ide.idDest = TpcnDestinoOperacao::doInterestadual; }},
      {709, n1, [](TNFe& n, auto&) { n.Ide.tpImp = TpcnTipoImpressao::tiRetrato; }},
      {712, n1,
       [](TNFe& n, auto&) {
         // Offline emission with a justification text set raises 712 on this fixture. In the
         // general table, offline emission alone was the case for 557.
         n.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
         n.Ide.xJust = "Sem comunicação com a SEFAZ";
       }},
      {782, n1, [](TNFe& n, auto&) { n.Ide.tpEmis = TpcnTipoEmissao::teSCAN; }},
      {783, n1, [](TNFe& n, auto&) { n.Ide.tpEmis = TpcnTipoEmissao::teSVCRS; }},
      {715, n1, [](TNFe& n, auto&) { n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao; }},
      {716, n1, [](TNFe& n, auto&) { n.Ide.indFinal = TpcnConsumidorFinal::cfNao; }},
      {717, n1, [](TNFe& n, auto&) { n.Ide.indPres = P::pcInternet; }},
      {785, n1,
       [](TNFe& n, auto&) {
         // Home delivery combined with an emitter state of "XX" raises 785, while home delivery
         // alone is the case for 787.
         n.Ide.indPres = P::pcEntregaDomicilio;
         n.Emit.EnderEmit.UF = "XX";
       }},
      {708, n1, [](TNFe& n, auto&) { n.Ide.NFref.New().refNFe = SoDigitos(n.infNFe.ID); }},
      {718, n1, [](TNFe& n, auto&) { n.Emit.IEST = "110042490114"; }},
      {787, n1, [](TNFe& n, auto&) { n.Ide.indPres = P::pcEntregaDomicilio; }},
      {789, n1, [](TNFe& n, auto&) { n.Dest.CNPJCPF = "12345678909"; }},
      {729, n1, [](TNFe& n, auto&) { n.Dest.IE = "110042490114"; }},
      {730, n1, [](TNFe& n, auto&) { n.Dest.ISUF = "123456789"; }},
      {753, n1,
       [](TNFe& n, auto&) { n.Transp.modFrete = TpcnModalidadeFrete::mfContaDestinatario; }},
      {754, n1, [](TNFe& n, auto&) { n.Transp.Transporta.xMun = "Campinas"; }},
      {786, n1,
       [](TNFe& n, auto&) {
         // Home delivery combined with a carrier CNPJ set raises 786.
         n.Ide.indPres = P::pcEntregaDomicilio;
         n.Transp.Transporta.CNPJCPF = "60701190000104";
       }},
      {755, n1, [](TNFe& n, auto&) { n.Transp.retTransp.CFOP = "5352"; }},
      {756, n1, [](TNFe& n, auto&) { n.Transp.veicTransp.RNTC = "12345678"; }},
      {757, n1, [](TNFe& n, auto&) { n.Transp.Reboque.New(); }},
      {758, n1, [](TNFe& n, auto&) { n.Transp.vagao = "VAG-1"; }},
      {759, n1, [](TNFe& n, auto&) { n.Transp.balsa = "BALSA-1"; }},
      {760, n1, [](TNFe& n, auto&) { n.Cobr.Dup.New(); }},
      {769, n1, [](TNFe& n, auto&) { n.pag.Clear(); }},
      {762, n1, [](TNFe& n, auto&) { n.compra.xCont = "CT-1"; }},
      {763, n1, [](TNFe& n, auto&) { n.cana.deduc.New(); }},
  });
}

TEST_F(RegrasDeNegocioTest, InvoiceRules) {
  const Preencher nfe = PreencherNFe;
  using F = TpcnFinalidadeNFe;
  using D = TpcnDestinoOperacao;
  // Rules for the full invoice model, all starting from the fixture that has transport and
  // instalments. The exit date is tried at 31 days after issue (504), 31 days before (505) and one
  // minute before (506).
  ConferirCasos({
      {504, nfe, [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi + 31; }},
      {505, nfe, [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi - 31; }},
      {506, nfe, [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi - UmMinuto; }},
      {710, nfe, [](TNFe& n, auto&) { n.Ide.tpImp = TpcnTipoImpressao::tiNFCe; }},
      {711, nfe, [](TNFe& n, auto&) { n.Ide.tpEmis = TpcnTipoEmissao::teOffLine; }},
      {254, nfe, [](TNFe& n, auto&) { n.Ide.finNFe = F::fnComplementar; }},
      {255, nfe,
       [](TNFe& n, auto&) {
         // A complementary invoice with two references raises 255, whereas one with no reference
         // is the 254 case just above.
         n.Ide.finNFe = F::fnComplementar;
         n.Ide.NFref.New();
         n.Ide.NFref.New();
       }},
      {269, nfe,
       [](TNFe& n, auto&) {
         // A complementary invoice that references a model-1 invoice by CNPJ raises 269.
         n.Ide.finNFe = F::fnComplementar;
         n.Ide.NFref.New().RefNF.CNPJ = "60701190000104";
       }},
      {678, nfe,
       [](TNFe& n, auto&) {
         n.Ide.finNFe = F::fnComplementar;
         // A producer-invoice reference with cUF 33 and number 10 raises 678.
         TRefNFP& ref = n.Ide.NFref.New().RefNFP;
         ref.nNF = 10;
         ref.cUF = 33;
       }},
      {321, nfe, [](TNFe& n, auto&) { n.Ide.finNFe = F::fnDevolucao; }},
      {794, nfe, [](TNFe& n, auto&) { n.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; }},
      {237, nfe, [](TNFe& n, auto&) { n.Dest.CNPJCPF = "12345678900"; }},
      {721, nfe,
       [](TNFe& n, auto&) {
         // An interstate operation with no recipient CNPJ or CPF raises 721.
         n.Ide.idDest = D::doInterestadual;
         n.Dest.CNPJCPF = "";
       }},
      {723, nfe, [](TNFe& n, auto&) { n.Dest.idEstrangeiro = "AB123"; }},
      {724, nfe, [](TNFe& n, auto&) { n.Dest.xNome = " "; }},
      {726, nfe, [](TNFe& n, auto&) { n.Dest.EnderDest.xLgr = ""; }},
      {509, nfe, [](TNFe& n, auto&) { n.Dest.EnderDest.UF = "EX"; }},
      {727, nfe, [](TNFe& n, auto&) { n.Ide.idDest = D::doExterior; }},
      {771, nfe,
       [](TNFe& n, auto&) {
         // An interstate destination paired with a foreign recipient state raises 771; with the
         // state left alone, the interstate flag raises 868 further down.
         n.Ide.idDest = D::doInterestadual;
         n.Dest.EnderDest.UF = "EX";
       }},
      {773, nfe, [](TNFe& n, auto&) { n.Dest.EnderDest.UF = "RJ"; }},
      {790, nfe,
       [](TNFe& n, auto&) {
         // An exterior destination paired with state "EX" raises 790, while the exterior flag
         // alone raises 727.
         n.Ide.idDest = D::doExterior;
         n.Dest.EnderDest.UF = "EX";
       }},
      {769, nfe, [](TNFe& n, auto&) { n.pag.Clear(); }},
      {768, nfe, [](TNFe& n, auto&) { n.infNFe.SetVersao(3.10); }},
      {864, nfe,
       [](TNFe& n, auto&) {
         // Presence outside the establishment raises 864 on the full invoice. The next cases break
         // the bill: discount, net value, instalment number, due dates, and instalment amounts
         // against the bill.
         n.Ide.indPres = TpcnPresencaComprador::pcPresencialForaEstabelecimento;
       }},
      {868, nfe, [](TNFe& n, auto&) { n.Ide.idDest = D::doInterestadual; }},
      {895, nfe, [](TNFe& n, auto&) { n.Cobr.Fat.vDesc = n.Cobr.Fat.vOrig + Currency(1); }},
      {896, nfe, [](TNFe& n, auto&) { n.Cobr.Fat.vLiq -= Currency(0.01); }},
      {857, nfe, [](TNFe& n, auto&) { n.Cobr.Dup[1].nDup = ""; }},
      {894, nfe, [](TNFe& n, auto&) { n.Cobr.Dup[0].dVenc = DateOf(n.Ide.dEmi) - 1; }},
      {867, nfe, [](TNFe& n, auto&) { n.Cobr.Dup[2].dVenc = n.Cobr.Dup[1].dVenc - 1; }},
      {872, nfe, [](TNFe& n, auto&) { n.Cobr.Dup[0].vDup -= Currency(0.01); }},
      {325, nfe, [](TNFe& n, auto&) { n.autXML.New().CNPJCPF = "12345678900"; }},
      {323, nfe, [](TNFe& n, auto&) { n.autXML.New().CNPJCPF = "34028316000104"; }},
  });
}

TEST_F(RegrasDeNegocioTest, ItemRules) {
  const Preencher n1 = PreencherNFCeUmItem;
  const Preencher comb = PreencherNFCeCombustivel;
  const Preencher nfe = PreencherNFe;
  // These helpers return references to the first item, so the cases change it in place; the table
  // lambdas capture them by reference with [&].
  auto prod = [](TNFe& n) -> TProd& { return n.Det[0].Prod; };
  auto imp = [](TNFe& n) -> TImposto& { return n.Det[0].Imposto; };
  // Item rule lines carry "[nItem: N]", so Codigos reads them the same way as header rules. The
  // GTIN cases use three kinds of code: one with a wrong check digit (611/612), a valid code with
  // another body (882/884), and a valid code from the second body (885/886).
  ConferirCasos({
      {777, n1, [&](TNFe& n, auto&) { prod(n).NCM = "0901"; }},
      {725, n1, [&](TNFe& n, auto&) { prod(n).CFOP = "5949"; }},
      {774, n1, [&](TNFe& n, auto&) { prod(n).IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe; }},
      {736, n1, [&](TNFe& n, auto&) { prod(n).veicProd.chassi = "9BWZZZ377VT004251"; }},
      {737, n1, [&](TNFe& n, auto&) { prod(n).med.New(); }},
      {738, n1, [&](TNFe& n, auto&) { prod(n).arma.New(); }},
      {348, n1, [&](TNFe& n, auto&) { prod(n).nRECOPI = "20261212123456789012"; }},
      {766, n1, [&](TNFe& n, auto&) { imp(n).ICMS.CST = TpcnCSTIcms::cst50; }},
      {740, n1, [&](TNFe& n, auto&) { imp(n).ICMS.CST = TpcnCSTIcms::cst51; }},
      {741, n1, [&](TNFe& n, auto&) { imp(n).ICMS.CST = TpcnCSTIcms::cstPart90; }},
      {742, n1, [&](TNFe& n, auto&) { imp(n).IPI.cEnq = "999"; }},
      {743, n1, [&](TNFe& n, auto&) { imp(n).II.vIOF = Currency(1); }},
      {746, n1, [&](TNFe& n, auto&) { imp(n).PISST.qBCProd = Currency(1); }},
      {749, n1, [&](TNFe& n, auto&) { imp(n).COFINSST.pCOFINS = Currency(1); }},
      {856, nfe, [&](TNFe& n, auto&) { prod(n).comb.cProdANP = 210203001; }},
      {528, PreencherNFCeDezItens, [&](TNFe& n, auto&) { imp(n).ICMS.vICMS += Currency(0.02); }},
      {625, n1,
       [&](TNFe& n, auto&) { imp(n).ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa; }},
      {530, n1, [&](TNFe& n, auto&) { imp(n).ISSQN.cListServ = "14.01"; }},
      {287, n1, [&](TNFe& n, auto&) { imp(n).ISSQN.cMunFG = 3550309; }},
      {611, n1, [&](TNFe& n, auto&) { prod(n).cEAN = GTIN("789100031550", false); }},
      {882, n1, [&](TNFe& n, auto&) { prod(n).cEAN = GTIN("150100031550"); }},
      {885, n1, [&](TNFe& n, auto&) { prod(n).cEAN = GTIN("789100031550"); }},
      {612, n1, [&](TNFe& n, auto&) { prod(n).cEANTrib = GTIN("789100031550", false); }},
      {884, n1, [&](TNFe& n, auto&) { prod(n).cEANTrib = GTIN("150100031550"); }},
      {886, n1, [&](TNFe& n, auto&) { prod(n).cEANTrib = GTIN("789100031550"); }},
      {889, n1, [&](TNFe& n, auto&) { prod(n).cEAN = " "; }},
      {879, n1, [&](TNFe& n, auto&) { prod(n).indEscala = TpcnIndEscala::ieNaoRelevante; }},
      {489, n1, [&](TNFe& n, auto&) { prod(n).CNPJFab = "11222333000182"; }},
      {854, comb, [&](TNFe& n, auto&) { prod(n).comb.cProdANP = 210203001; }},
      {877, n1, [&](TNFe& n, auto&) { prod(n).rastro.New().dFab = n.Ide.dEmi + 1; }},
      {870, n1,
       [&](TNFe& n, auto&) {
         // A batch whose validity date comes before its manufacture date raises 870; a manufacture
         // date after issue is the 877 case above.
         TRastroCollectionItem& r = prod(n).rastro.New();
         r.dFab = n.Ide.dEmi - 10;
         r.dVal = n.Ide.dEmi - 20;
       }},
      {873, nfe, [&](TNFe& n, auto&) { prod(n).med.New().cProdANVISA = "1234567890123"; }},
      {461, comb, [&](TNFe& n, auto&) { prod(n).comb.pGLP = Currency(10); }},
      {855, comb,
       [&](TNFe& n, auto&) {
         // A fuel product with this ANP code and GLP and GNn percentages of 60 and 30 raises 855.
         // A GLP percentage alone, on the original product, is the 461 case.
         prod(n).comb.cProdANP = 210203001;
         prod(n).comb.pGLP = Currency(60);
         prod(n).comb.pGNn = Currency(30);
       }},
  });
}

TEST_F(RegrasDeNegocioTest, TotalAndPaymentRules) {
  const Preencher n1 = PreencherNFCeUmItem;
  const Preencher n10 = PreencherNFCeDezItens;
  const Preencher nfe = PreencherNFe;
  // Each total case moves one field of ICMSTot by a single cent away from the items' sum, or sets
  // a field that the items leave at zero. So, unlike the per-item ICMS product, these total checks
  // allow no cent of slack.
  auto tot = [](TNFe& n) -> TICMSTot& { return n.Total.ICMSTot; };
  const Currency umCentavo(0.01);
  ConferirCasos({
      {772, nfe,
       [](TNFe& n, auto&) {
         // An interstate operation whose delivery place is in SP raises 772.
         n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
         n.Entrega.UF = "SP";
       }},
      {531, n10, [&](TNFe& n, auto&) { tot(n).vBC += umCentavo; }},
      {532, n10, [&](TNFe& n, auto&) { tot(n).vICMS += umCentavo; }},
      {795, n10, [&](TNFe& n, auto&) { tot(n).vICMSDeson = umCentavo; }},
      {533, n10, [&](TNFe& n, auto&) { tot(n).vBCST = umCentavo; }},
      {534, n10, [&](TNFe& n, auto&) { tot(n).vST = umCentavo; }},
      {564, n10, [&](TNFe& n, auto&) { tot(n).vProd += umCentavo; }},
      {535, n10, [&](TNFe& n, auto&) { tot(n).vFrete = umCentavo; }},
      {536, n10, [&](TNFe& n, auto&) { tot(n).vSeg = umCentavo; }},
      {537, n10, [&](TNFe& n, auto&) { tot(n).vDesc += umCentavo; }},
      {601, n10, [&](TNFe& n, auto&) { tot(n).vII = umCentavo; }},
      {538, n10, [&](TNFe& n, auto&) { tot(n).vIPI = umCentavo; }},
      {602, n10, [&](TNFe& n, auto&) { tot(n).vPIS += umCentavo; }},
      {603, n10, [&](TNFe& n, auto&) { tot(n).vCOFINS += umCentavo; }},
      {604, n10, [&](TNFe& n, auto&) { tot(n).vOutro = umCentavo; }},
      {608, n10, [&](TNFe& n, auto&) { n.Total.ISSQNtot.vPIS = umCentavo; }},
      {609, n10, [&](TNFe& n, auto&) { n.Total.ISSQNtot.vCOFINS = umCentavo; }},
      {861, n10, [&](TNFe& n, auto&) { tot(n).vFCP = umCentavo; }},
      {862, nfe, [&](TNFe& n, auto&) { tot(n).vFCPST = umCentavo; }},
      {859, nfe, [&](TNFe& n, auto&) { tot(n).vFCPSTRet = umCentavo; }},
      {863, nfe, [&](TNFe& n, auto&) { tot(n).vIPIDevol = umCentavo; }},
      {610, n10, [&](TNFe& n, auto&) { tot(n).vNF += umCentavo; }},
      {685, n10, [&](TNFe& n, auto&) { tot(n).vTotTrib += umCentavo; }},
      {767, n1,
       [](TNFe& n, auto&) {
         // Under layout 3.10 a payment with no change given raises 767, the older layout's payment
         // rule.
         n.infNFe.SetVersao(3.10);
         n.pag.vTroco = 0;
       }},
      {899, n1, [](TNFe& n, auto&) { n.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento; }},
      {865, n1,
       [](TNFe& n, auto&) {
         // A payment of 10 with no change raises 865, and setting the change to 0 on the fixture's
         // own payment raises 866.
         n.pag[0].vPag = Currency(10);
         n.pag.vTroco = 0;
       }},
      {866, n1, [](TNFe& n, auto&) { n.pag.vTroco = 0; }},
      {869, n1, [](TNFe& n, auto&) { n.pag.vTroco = Currency(4); }},
      {871, nfe,
       [](TNFe& n, auto&) {
         // A return invoice that references its own key and keeps the fixture's payment raises
         // 871.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
         n.Ide.NFref.New().refNFe = SoDigitos(n.infNFe.ID);
       }},
  });
}

TEST_F(RegrasDeNegocioTest, TimeLimitsCountFromFiveMinutesAfterNow) {
  struct {
    double minutosAntesDeAgora;  // negative: in the future
    bool atrasada;               // 704
    bool posterior;              // 703
  } const casos[] = {{6, true, false}, {4, false, false}, {-4, false, false}, {-6, false, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.minutosAntesDeAgora);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(PreencherNFCeUmItem);
    // The clock is set here, after Nota has already moved it, so that the issue lies exactly the
    // case's minutes before the clock.
    agora = nota.NFe().Ide.dEmi + caso.minutosAntesDeAgora * UmMinuto;
    const std::vector<int> codigos = Codigos(nota);
    EXPECT_EQ(Contem(codigos, 704), caso.atrasada);
    EXPECT_EQ(Contem(codigos, 703), caso.posterior);
  }
}

TEST_F(RegrasDeNegocioTest, IcmsProductToleratesOneCent) {
  // With a base of 100 at 18%, the product is 18.00. Stating 18.01 is one cent off and passes,
  // while 18.02 is two cents off and raises 528.
  for (const auto& [vICMS, rejeita] : {std::pair{18.01, false}, std::pair{18.02, true}}) {
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(PreencherNFCeDezItens);
    TICMS& icms = nota.NFe().Det[0].Imposto.ICMS;
    icms.vBC = Currency(100);
    icms.pICMS = Currency(18);
    icms.vICMS = Currency(vICMS);
    EXPECT_EQ(Contem(Codigos(nota), 528), rejeita) << vICMS;
  }
}

TEST_F(RegrasDeNegocioTest, InvoiceTotalAcceptsUnsubtractedExemptionAndSkipsImports) {
  NotaFiscal& nota = Nota(PreencherNFe);
  TNFe& n = nota.NFe();
  // An exemption of 5 on the item and on the total passes even though vNF was not reduced by it.
  n.Det[0].Imposto.ICMS.vICMSDeson = Currency(5);
  n.Total.ICMSTot.vICMSDeson = Currency(5);
  EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();

  // Adding 1 to vNF alone raises 610.
  n.Total.ICMSTot.vNF += Currency(1);
  EXPECT_TRUE(Contem(Codigos(nota), 610));
  // Once the second item's CFOP is 3102, the same wrong vNF no longer raises 610; this is the
  // imports case named by the test.
  n.Det[1].Prod.CFOP = "3102";
  EXPECT_FALSE(Contem(Codigos(nota), 610));
}

TEST_F(RegrasDeNegocioTest, RepeatedFindingsGiveOneLineOrOnePerEntry) {
  NotaFiscal& nfce = Nota(PreencherNFCeUmItem);
  // Two payments that both declare no payment still give a single 899 line.
  nfce.NFe().pag[0].tPag = TpcnFormaPagamento::fpSemPagamento;
  nfce.NFe().pag.New().tPag = TpcnFormaPagamento::fpSemPagamento;
  const std::vector<int> codigosNFCe = Codigos(nfce);
  EXPECT_EQ(std::count(codigosNFCe.begin(), codigosNFCe.end(), 899), 1);

  NotaFiscal& devolucao = Nota(PreencherNFe);
  devolucao.NFe().Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
  // The return fixture's payment plus one more cash payment give two 871 lines, one per payment
  // entry.
  devolucao.NFe().pag.New().tPag = TpcnFormaPagamento::fpDinheiro;
  const std::vector<int> codigosNFe = Codigos(devolucao);
  EXPECT_EQ(std::count(codigosNFe.begin(), codigosNFe.end(), 871), 2);

  // Each installment is checked whole before the next one.
  NotaFiscal& parcelas = Nota(PreencherNFe);
  // Every instalment loses its number and falls due five days before issue.
  for (TDupCollectionItem& dup : parcelas.NFe().Cobr.Dup) {
    dup.nDup = "";
    dup.dVenc = parcelas.NFe().Ide.dEmi - 5;
  }
  const std::vector<int> codigosParcelas = Codigos(parcelas);
  // Each of the three instalments yields 857 then 894, and a single 867 comes right after the
  // first pair.
  EXPECT_EQ(codigosParcelas, (std::vector<int>{857, 894, 867, 857, 894, 857, 894}));
}

TEST_F(RegrasDeNegocioTest, UnsetVersionCountsAsTwoAndSkipsLaterRules) {
  NotaFiscal& nota = Nota(PreencherNFCeUmItem);
  // A version of 0 is treated as 2. It raises 701, as 3.00 did in the general table.
  nota.NFe().infNFe.SetVersao(0);
  nota.NFe().Det[0].Prod.cEAN = "";  // 889 is a rule of 4.00
  const std::vector<int> codigos = Codigos(nota);
  EXPECT_TRUE(Contem(codigos, 701));
  EXPECT_FALSE(Contem(codigos, 889));
  // The payments are checked by the rule of the older layouts.
  EXPECT_TRUE(Contem(codigos, 767));
  EXPECT_FALSE(Contem(codigos, 869));
}

// A sum that no amount holds would wrap round into another amount: the
// document is refused, naming what could not be summed, and the rules that
// would compare against the sum are not run.
TEST_F(RegrasDeNegocioTest, SumsBeyondWhatAnAmountHoldsRefuseTheDocument) {
  const Currency maiorVProd(9999999999999.99);  // the largest vProd the schema allows
  // Two of these add up to more than an amount holds, while each one fits on its own.
  const Currency metade(500000000000000.0);     // two of them overflow
  const struct {
    const char* nome;
    Preencher base;
    Quebra quebrar;
    std::string linha;
  } casos[] = {
      {"93 items at the largest vProd", PreencherNFCeUmItem,
       [&](TNFe& n, auto&) {
         n.Det[0].Prod.vProd = maiorVProd;
         // Each copy of item 0 gets the next nItem. Ninety-two copies still sum, and the 93rd
         // addition leaves the range, so the line names item 93.
         for (int i = 2; i <= 93; ++i) n.Det.Add(n.Det[0]).Prod.nItem = i;
       },
       "Valor fora do intervalo aceito na soma de <vProd> dos itens [nItem: 93]"},
      {"an item's tax base", PreencherNFCeDezItens,
       [&](TNFe& n, auto&) {
         // These are items 4 and 8; the line names nItem 8, the item whose addition overflowed.
         n.Det[3].Imposto.ICMS.vBC = metade;
         n.Det[7].Imposto.ICMS.vBC = metade;
       },
       "Valor fora do intervalo aceito na soma de <vBC> dos itens [nItem: 8]"},
      {"a discount taken away", PreencherNFCeDezItens,
       [&](TNFe& n, auto&) {
         // Negative discounts push the sum below the range, and the line names the second item,
         // where the sum first fell outside it.
         n.Det[0].Prod.vDesc = -metade;
         n.Det[1].Prod.vDesc = -metade;
       },
       "Valor fora do intervalo aceito na soma de <vDesc> dos itens [nItem: 2]"},
      {"each sum fits, the invoice total does not", PreencherNFCeDezItens,
       [&](TNFe& n, auto&) {
         // The vProd and vFrete sums each fit, but adding them into the invoice total does not, so
         // the line names the vNF sum instead of an item.
         n.Det[0].Prod.vProd = metade;
         n.Det[1].Prod.vFrete = metade;
       },
       "Valor fora do intervalo aceito na soma dos valores que compõem o total da NF (<vNF>)"},
      {"instalments", PreencherNFe,
       [&](TNFe& n, auto&) {
         n.Cobr.Dup[0].vDup = metade;
         n.Cobr.Dup[1].vDup = metade;
       },
       "Valor fora do intervalo aceito na soma de <vDup> das parcelas"},
      {"payments", PreencherNFCeUmItem,
       [&](TNFe& n, auto&) {
         n.pag[0].vPag = metade;
         n.pag.New().vPag = metade;
       },
       "Valor fora do intervalo aceito na soma de <vPag> dos pagamentos"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(caso.base);
    caso.quebrar(nota.NFe(), componente.Configuracoes());
    // The overflow line is always the last one, since the checks stop there. The heading still
    // names the invoice number.
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    const std::vector<std::string> linhas = SplitLines(nota.ErroRegrasdeNegocios());
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas[0], "Erro(s) nas Regras de negócios da nota: " +
                             std::to_string(nota.NFe().Ide.nNF));
    EXPECT_EQ(linhas.back(), caso.linha) << nota.ErroRegrasdeNegocios();
  }
  // One cent less than the overflow still sums.
  componente.NotasFiscais().Clear();
  NotaFiscal& nota = Nota(PreencherNFCeUmItem);
  // Adding 100 raw units to INT64_MAX - 100 lands exactly on INT64_MAX, the largest raw value, so
  // it sums without an overflow line.
  nota.NFe().pag[0].vPag = Currency::FromRaw(INT64_MAX - 100);
  nota.NFe().pag.New().vPag = Currency::FromRaw(100);
  nota.ValidarRegrasdeNegocios();
  EXPECT_EQ(nota.ErroRegrasdeNegocios().find("Valor fora do intervalo"), std::string::npos)
      << nota.ErroRegrasdeNegocios();
}

TEST_F(RegrasDeNegocioTest, ReportsHeadingAndItemLinesAndClearsOnAGoodRun) {
  NotaFiscal& nota = Nota(PreencherNFCeDezItens);
  nota.NFe().Det[2].Prod.NCM = "1507";
  nota.NFe().Emit.IE = "";
  EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
  // The heading uses the fixture's number, 102. Every line ends with CRLF, the last one included,
  // and the 209 text keeps its trailing space. Header rules come before item rules, and Det[2] is
  // reported as nItem 3.
  EXPECT_EQ(nota.ErroRegrasdeNegocios(),
            "Erro(s) nas Regras de negócios da nota: 102\r\n"
            "229-Rejeição: IE do emitente não informada\r\n"
            "209-Rejeição: IE do emitente inválida \r\n"
            "777-Rejeição: Obrigatória a informação do NCM completo [nItem: 3]\r\n");

  // Once both fields are fixed, a new run returns true and empties the earlier text.
  nota.NFe().Det[2].Prod.NCM = "15079011";
  nota.NFe().Emit.IE = "110042490114";
  EXPECT_TRUE(nota.ValidarRegrasdeNegocios());
  EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
}

TEST_F(RegrasDeNegocioTest, CollectionGathersEachDistinctFailureOnce) {
  NotaFiscal& boa = Nota(PreencherNFCeUmItem);
  NotaFiscal& ruim = Nota(PreencherNFCeUmItem);
  NotaFiscal& igual = Nota(PreencherNFCeUmItem);
  ruim.NFe().Emit.IE = "";
  igual.NFe().Emit.IE = "";
  std::string erros = "texto anterior";
  // The previous text in `erros` is replaced, not appended to. Two invoices with identical
  // failures add that text only once, followed by CRLF, and the good invoice adds nothing.
  EXPECT_FALSE(componente.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, ruim.ErroRegrasdeNegocios() + "\r\n");
  EXPECT_EQ(boa.ErroRegrasdeNegocios(), "");
  EXPECT_EQ(igual.ErroRegrasdeNegocios(), ruim.ErroRegrasdeNegocios());

  componente.NotasFiscais().Clear();
  Nota(PreencherNFCeUmItem);
  // A run in which every invoice passes sets the output to an empty string.
  EXPECT_TRUE(componente.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, "");
}

TEST_F(RegrasDeNegocioTest, AccessKeyMustCarryEachField) {
  const std::vector<std::pair<const char*, std::function<void(TNFe&)>>> campos = {
      {"cUF", [](TNFe& n) { n.Ide.cUF = 33; }},
      {"ano", [](TNFe& n) { n.Ide.dEmi = EncodeDate(2025, 12, 12); }},
      {"mês", [](TNFe& n) { n.Ide.dEmi = EncodeDate(2026, 11, 12); }},
      {"CNPJ", [](TNFe& n) { n.Emit.CNPJCPF = "34028316000103"; }},
      {"modelo", [](TNFe& n) { n.Ide.modelo = 55; }},
      {"série", [](TNFe& n) { n.Ide.serie = 2; }},
      {"número", [](TNFe& n) { n.Ide.nNF = 1; }},
      {"tpEmis", [](TNFe& n) { n.Ide.tpEmis = TpcnTipoEmissao::teOffLine; }},
      {"cNF", [](TNFe& n) { n.Ide.cNF = 1; }},
      {"Id curto", [](TNFe& n) { n.infNFe.ID.resize(30); }},
  };
  NotaFiscal& nota = Nota(PreencherNFCeUmItem);
  // A freshly written fixture matches its own key.
  EXPECT_TRUE(nota.ChaveConfereComCampos());
  for (const auto& [nome, mudar] : campos) {
    TNFe copia;
    // Each mutation works on a copy, so the key stays the one written for the original and the
    // original invoice is left untouched for the next field.
    copia.Assign(nota.NFe());
    mudar(copia);
    EXPECT_FALSE(ChaveConfereComCampos(copia)) << nome;
  }
  // The CNPJ compares by its digits, a formatted one included.
  nota.NFe().Emit.CNPJCPF = CNPJComMascara(nota.NFe().Emit.CNPJCPF);
  EXPECT_TRUE(nota.ChaveConfereComCampos());
}

TEST_F(RegrasDeNegocioTest, StateTimeFollowsTheConfiguredOffset) {
  agora = EncodeDateTime(2026, 12, 12, 10, 0, 0, 0);
  // Under the default detection mode, the state's time equals the clock.
  EXPECT_DOUBLE_EQ(DataHoraDaUF(componente), agora);

  // Under a fixed "-05:00" the state's time is five hours behind UTC,
  // whatever this machine's own offset.
  TTimeZoneConf& fuso = componente.Configuracoes().WebServices().TimeZoneConf();
  fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  fuso.SetTimeZoneStr("-05:00");
  // The clock is converted to UTC with this machine's own offset at that moment, and the state's
  // time is then expected 300 minutes behind UTC.
  const TDateTime utc = IncMinute(agora, -DeslocamentoLocalMinutosEm(agora));
  EXPECT_NEAR(DataHoraDaUF(componente), IncMinute(utc, -300), 1e-9);
}

}  // namespace
}  // namespace nfe
