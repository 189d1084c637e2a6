// The authority's business rules on invoices of our own writer, read as the
// authority reads them: each case changes one thing of a valid invoice and
// the rules answer the first one broken; a rule switched off lets it by.
#include "tools/authority/business_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "security/libxml2_context.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {
namespace {

using TAjuste = std::function<void(TNFe&)>;
using TEdicao = std::function<void(std::string&)>;

// Replaces the first `de` of the text, which must be there.
void Trocar(std::string& xml, const std::string& de, const std::string& para) {
  const size_t p = xml.find(de);
  ASSERT_NE(p, std::string::npos) << de;
  xml.replace(p, de.size(), para);
}

class BusinessRulesTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
  nfe::testing::TZonaDeBrasilia zona_;

  // The invoice as our writer writes it: an NFC-e, or an NF-e (model 55).
  static std::string Xml(bool nfce, const TAjuste& ajuste = {}, int itens = 1) {
    TNFe nfe;
    if (nfce)
      nfe::testing::PreencherNFCeConsumidorNaoIdentificado(nfe, itens);
    else
      nfe::testing::PreencherNFeComTransporte(nfe);
    // Emitted by the authority's clock, leaving an hour later.
    nfe.Ide.dEmi = nfe::testing::DataEmissaoDeTeste();
    if (!nfce) nfe.Ide.dSaiEnt = nfe.Ide.dEmi + 1.0 / 24;
    if (ajuste) ajuste(nfe);
    TNFeW w(nfe);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
  }

  // What the rules answer, with the authority's clock at the invoice's
  // emission and `lenientes` switched off.
  static int Resposta(const std::string& xml, std::set<int> lenientes = {}) {
    TAuthorityOptions o;
    o.lenientRules = std::move(lenientes);
    XmlDocPtr doc = LerXmlSeguro(xml);
    EXPECT_TRUE(doc) << xml;
    if (!doc) return -1;
    return TRegrasDaAutoridade(o, nfe::testing::DataEmissaoDeTeste())
        .NFe(ElementoDe(xmlDocGetRootElement(doc.get()), "infNFe"));
  }

  struct TCaso {
    const char* motivo;
    bool nfce;
    TAjuste ajuste;
    TEdicao edicao;
    int cStat;  // 0: passes every rule
  };
  // Each case answers its code; one that breaks a rule passes it once that
  // rule is switched off.
  static void Conferir(const std::vector<TCaso>& casos) {
    for (const TCaso& c : casos) {
      std::string xml = Xml(c.nfce, c.ajuste);
      if (c.edicao) c.edicao(xml);
      EXPECT_EQ(Resposta(xml), c.cStat) << c.motivo;
      if (c.cStat != 0) {
        EXPECT_NE(Resposta(xml, {c.cStat}), c.cStat) << c.motivo << " (leniente)";
      }
    }
  }
};

TEST_F(BusinessRulesTest, OurOwnInvoicesPassEveryRule) {
  EXPECT_EQ(Resposta(Xml(true)), 0);
  EXPECT_EQ(Resposta(Xml(true, {}, 10)), 0);
  EXPECT_EQ(Resposta(Xml(false)), 0);
}

TEST_F(BusinessRulesTest, DocumentsTimesAndWhatAnNFCeMayNotCarry) {
  const TDateTime emissao = nfe::testing::DataEmissaoDeTeste();
  auto destinatario = [](const std::string& cpf) {
    return [cpf](TNFe& f) {
      f.Dest.CNPJCPF = cpf;
      f.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    };
  };
  auto saida = [emissao](double dias) { return [=](TNFe& f) { f.Ide.dSaiEnt = emissao + dias; }; };
  auto offline = [emissao](const std::string& xJust) {
    return [=](TNFe& f) {
      f.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
      f.Ide.dhCont = emissao;
      f.Ide.xJust = xJust;
    };
  };
  Conferir({
      {"CPF de um só algarismo repetido", true, destinatario("11111111111"), {}, 237},
      {"CPF válido", true, destinatario("11144477735"), {}, 0},
      {"NF-e que sai antes de emitida", false, saida(-1.0 / 24), {}, 506},
      {"NF-e que sai depois de emitida", false, saida(1.0 / 24), {}, 0},
      {"NFC-e com data de saída",
       true,
       {},
       [](std::string& x) {
         Trocar(x, "</dhEmi>", "</dhEmi><dhSaiEnt>2026-03-07T16:13:00-03:00</dhSaiEnt>");
       },
       705},
      {"NFC-e impressa como DANFE retrato",
       true,
       [](TNFe& f) { f.Ide.tpImp = TpcnTipoImpressao::tiRetrato; },
       {},
       709},
      {"NFC-e em mensagem eletrônica",
       true,
       [](TNFe& f) { f.Ide.tpImp = TpcnTipoImpressao::tiMsgEletronica; },
       {},
       0},
      {"NFC-e com CFOP interestadual", true, [](TNFe& f) { f.Det[0].Prod.CFOP = "6102"; }, {}, 725},
      {"NFC-e com CFOP de substituição tributária",
       true,
       [](TNFe& f) { f.Det[0].Prod.CFOP = "5405"; },
       {},
       0},
      {"NFC-e offline sem justificativa",
       true,
       {},
       [](std::string& x) { Trocar(x, "<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"); },
       557},
      {"NFC-e offline com hora e justificativa",
       true,
       offline("Sem acesso a internet no momento da venda"),
       {},
       0},
  });
}

TEST_F(BusinessRulesTest, PaymentsLessTheChangeAreTheInvoicesTotal) {
  const Currency centavo(0.01), dez(10);
  auto pago = [](Currency vPag, Currency vTroco) {
    return [=](TNFe& f) {
      f.pag[0].vPag = f.Total.ICMSTot.vNF + vPag;
      f.pag.vTroco = vTroco;
    };
  };
  Conferir({
      {"falta um centavo", true, pago(Currency(0) - centavo, Currency(0)), {}, 767},
      {"pago a mais sem troco", true, pago(dez, Currency(0)), {}, 767},
      {"troco menor que o pago a mais", true, pago(dez, dez - centavo), {}, 767},
      {"pago a mais com o troco certo", true, pago(dez, dez), {}, 0},
      {"pago em duas formas",
       true,
       [](TNFe& f) {
         const Currency metade = Currency(ArredondarABNT(f.Total.ICMSTot.vNF.ToDouble() / 2, 2));
         f.pag[0].vPag = metade;
         TpagCollectionItem& cartao = f.pag.New();
         cartao.tPag = TpcnFormaPagamento::fpCartaoDebito;
         cartao.vPag = f.Total.ICMSTot.vNF - metade;
       },
       {},
       0},
  });
}

TEST_F(BusinessRulesTest, PovertyFundAndReturnedIpiTotalsAreTheItemsSums) {
  const Currency centavo(0.01);
  Conferir({
      {"FCP", true, [&](TNFe& f) { f.Total.ICMSTot.vFCP += centavo; }, {}, 861},
      {"FCP ST", false, [&](TNFe& f) { f.Total.ICMSTot.vFCPST += centavo; }, {}, 862},
      {"FCP retido antes por ST",
       false,
       [&](TNFe& f) { f.Total.ICMSTot.vFCPSTRet += centavo; },
       {},
       859},
      {"IPI devolvido", false, [&](TNFe& f) { f.Total.ICMSTot.vIPIDevol += centavo; }, {}, 863},
  });
}

TEST_F(BusinessRulesTest, VoidingYearsRunFrom2006ToThisOne) {
  auto resposta = [](const std::string& ano, std::set<int> lenientes = {}) {
    const std::string xml =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID35" +
        ano +
        "1122233300018165001000000010000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
        "<cUF>35</cUF><ano>" +
        ano +
        "</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
        "<nNFFin>10</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut>"
        "</inutNFe>";
    TAuthorityOptions o;
    o.lenientRules = std::move(lenientes);
    XmlDocPtr doc = LerXmlSeguro(xml);
    return TRegrasDaAutoridade(o, nfe::testing::DataEmissaoDeTeste())
        .Inutilizacao(ElementoDe(xmlDocGetRootElement(doc.get()), "infInut"));
  };
  EXPECT_EQ(resposta("27"), 453);
  EXPECT_EQ(resposta("26"), 0);
  EXPECT_EQ(resposta("06"), 0);
  EXPECT_EQ(resposta("05"), 454);
  EXPECT_EQ(resposta("27", {453}), 0);
  EXPECT_EQ(resposta("05", {454}), 0);
}

// Amounts no 64-bit count of hundredths holds, one by one or added up: the
// schema keeps them out of an authorisation, but the rules also run on
// their own, and they answer a broken total instead of a wrapped sum.
TEST_F(BusinessRulesTest, AmountsBeyondAnyIntegerBreakTheTotalsInsteadOfWrappingRound) {
  auto itens = [](const std::string& vProd, const std::string& vNF) {
    std::string x = Xml(true, {}, 2);
    for (int i = 0; i < 2; ++i) {
      const size_t prod = x.find("<prod>", i == 0 ? 0 : x.find("</prod>") + 1);
      const size_t fim = x.find("</prod>", prod);
      std::string p = x.substr(prod, fim - prod);
      auto campo = [&p](const std::string& nome, const std::string& valor) {
        const size_t a = p.find("<" + nome + ">") + nome.size() + 2;
        p.replace(a, p.find("</" + nome + ">") - a, valor);
      };
      campo("qCom", "1.0000");
      campo("vUnCom", vProd);
      campo("vProd", vProd);
      campo("qTrib", "1.0000");
      campo("vUnTrib", vProd);
      x.replace(prod, fim - prod, p);
    }
    const size_t tot = x.find("<ICMSTot>");
    for (const char* nome : {"vProd", "vNF"}) {
      const std::string abre = std::string("<") + nome + ">";
      const size_t a = x.find(abre, tot) + abre.size();
      x.replace(a, x.find("</", a) - a, vNF);
    }
    return x;
  };
  // Two items of 9e16 each fit; their sum does not.
  EXPECT_EQ(Resposta(itens("90000000000000000.00", "180000000000000000.00")), 564);
  EXPECT_EQ(Resposta(itens("1e300", "2e300")), 564);
  // Totals that fit one by one and not added up into the invoice's value.
  std::string x = Xml(true);
  Trocar(x, "<vFrete>0.00</vFrete>", "<vFrete>90000000000000000.00</vFrete>");
  Trocar(x, "<vOutro>0.00</vOutro>", "<vOutro>90000000000000000.00</vOutro>");
  EXPECT_EQ(Resposta(x, {535, 604}), 610);
}

}  // namespace
}  // namespace nfe::authority
