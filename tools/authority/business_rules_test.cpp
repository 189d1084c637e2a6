// The authority's business rules on invoices of our own writer, read as the
// authority reads them: each case changes one thing of a valid invoice and
// the rules answer the first one broken; a rule switched off lets it by. A
// case that breaks a rule is also sent, signed, to the authorisation
// service, whose reply must carry the code with its text and be valid
// against the official schema: between them the cases walk every rule.
#include "tools/authority/business_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "client/vevu_nfe.h"
#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/dfe_ssl.h"
#include "security/libxml2_context.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/soap_message.h"
#include "tools/authority/testing_client.h"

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

// The documents the cases start from: an NFC-e of the Simples Nacional with
// one item, one of the normal regime with ten, and an NF-e (model 55).
enum class TDoc { NFCe, NFCeDezItens, NFe };

class BusinessRulesTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
  nfe::testing::TZonaDeBrasilia zona_;

  static void Preencher(TNFe& nfe, TDoc doc, const TAjuste& ajuste, int itens = 1) {
    if (doc == TDoc::NFCe)
      nfe::testing::PreencherNFCeConsumidorNaoIdentificado(nfe, itens);
    else if (doc == TDoc::NFCeDezItens)
      nfe::testing::PreencherNFCeDezItens(nfe);
    else
      nfe::testing::PreencherNFeComTransporte(nfe);
    // Emitted by the authority's clock, leaving an hour later.
    nfe.Ide.dEmi = nfe::testing::DataEmissaoDeTeste();
    if (doc == TDoc::NFe) nfe.Ide.dSaiEnt = nfe.Ide.dEmi + 1.0 / 24;
    if (ajuste) ajuste(nfe);
  }

  // The invoice as our writer writes it.
  static std::string Xml(TDoc doc, const TAjuste& ajuste = {}, int itens = 1) {
    TNFe nfe;
    Preencher(nfe, doc, ajuste, itens);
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

  // The invoice signed by the merchant and sent alone, synchronously, to
  // the authorisation service at the invoice's emission: the code of its
  // protocol. The reply must be valid against its schema.
  static std::string PeloServico(const std::string& xml) {
    const auto& pki = nfe::testing::CertificadosDeTeste();
    TDFeSSL ssl;
    ssl.SSLLib(TSSLLib::libWinCrypt);
    ssl.Senha(pki.senha);
    ssl.ArquivoPFX(pki.a1.pfx);
    const std::string lote =
        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"
        "</idLote><indSinc>1</indSinc>" +
        XmlSemDeclaracao(ssl.Assinar(xml, "NFe", "infNFe")) + "</enviNFe>";
    TAuthorityOptions o;
    o.clock = [] { return nfe::testing::DataEmissaoDeTeste(); };
    TAuthorityServices servicos(o, pki.caPem);
    TSoapRequest pedido;
    pedido.service = &Services().at("NFeAutorizacao4");
    pedido.body = RequestEnvelope("NFeAutorizacao4", lote);
    const std::string ret =
        nfe::testing::TrechoXml(servicos.Answer(pedido, TFaultKind::None).body, "retEnviNFe");
    std::string erro;
    EXPECT_TRUE(ValidarEsquema("", ret, "retEnviNFe_v4.00.xsd", erro)) << erro << "\n" << ret;
    return ConteudoDaTag(ConteudoDaTag(ret, "protNFe"), "cStat");
  }

  // The codes of the client's own business rules for the same invoice.
  static std::set<int> NoCliente(TDoc doc, const TAjuste& ajuste) {
    TVEVuNFe componente;
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    NotaFiscal& nota = componente.NotasFiscais().Add();
    Preencher(nota.NFe(), doc, ajuste);
    nota.GerarXML();
    nota.ValidarRegrasdeNegocios();
    std::set<int> codigos;
    for (const std::string& linha : SplitLines(nota.ErroRegrasdeNegocios()))
      codigos.insert(static_cast<int>(StrToIntDef(linha.substr(0, 3), 0)));
    return codigos;
  }

  struct TCaso {
    std::string motivo;
    TDoc doc;
    TAjuste ajuste;
    TEdicao edicao;
    int cStat;  // 0: passes every rule
    // The service refuses the batch by its schema before any rule (an
    // invoice of an earlier layout): the rules alone are asked.
    bool soRegras = false;
  };
  // Each case answers its code, through the rules and through the service;
  // one that breaks a rule passes it once that rule is switched off.
  static void Conferir(const std::vector<TCaso>& casos) {
    for (const TCaso& c : casos) {
      std::string xml = Xml(c.doc, c.ajuste);
      if (c.edicao) c.edicao(xml);
      EXPECT_EQ(Resposta(xml), c.cStat) << c.motivo;
      if (c.cStat == 0) continue;
      EXPECT_NE(Resposta(xml, {c.cStat}), c.cStat) << c.motivo << " (leniente)";
      if (!c.soRegras) {
        EXPECT_EQ(PeloServico(xml), std::to_string(c.cStat)) << c.motivo;
      }
    }
  }
  // The client's own rules refuse, under the same code, every case the
  // stand-in refuses.
  static void ConferirNoCliente(const std::vector<TCaso>& casos) {
    for (const TCaso& c : casos) {
      if (c.cStat != 0) {
        EXPECT_EQ(NoCliente(c.doc, c.ajuste).count(c.cStat), 1u) << c.motivo;
      }
    }
  }
};

constexpr TDoc kNFCe = TDoc::NFCe;
constexpr TDoc kNFe = TDoc::NFe;

TEST_F(BusinessRulesTest, OurOwnInvoicesPassEveryRule) {
  EXPECT_EQ(Resposta(Xml(kNFCe)), 0);
  EXPECT_EQ(Resposta(Xml(kNFCe, {}, 10)), 0);
  EXPECT_EQ(Resposta(Xml(TDoc::NFCeDezItens)), 0);
  EXPECT_EQ(Resposta(Xml(kNFe)), 0);
  EXPECT_EQ(PeloServico(Xml(kNFe)), "100");
}

TEST_F(BusinessRulesTest, DocumentsTimesAndWhatAnNFCeMayNotCarry) {
  const TDateTime emissao = nfe::testing::DataEmissaoDeTeste();
  const double minuto = 1.0 / 1440;
  auto destinatario = [](const std::string& documento) {
    return [documento](TNFe& f) {
      f.Dest.CNPJCPF = documento;
      f.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    };
  };
  auto emitente = [](const std::string& documento) {
    return [documento](TNFe& f) { f.Emit.CNPJCPF = documento; };
  };
  auto emitida = [emissao](double dias) { return [=](TNFe& f) { f.Ide.dEmi = emissao + dias; }; };
  auto saida = [emissao](double dias) { return [=](TNFe& f) { f.Ide.dSaiEnt = emissao + dias; }; };
  auto offline = [emissao](const std::string& xJust, double dhCont = 0) {
    return [=](TNFe& f) {
      f.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
      f.Ide.dhCont = xJust.empty() ? 0 : emissao + dhCont;
      f.Ide.xJust = xJust;
    };
  };
  const std::string justificativa = "Sem acesso a internet no momento da venda";
  // A place of pick-up or delivery, or a party authorised to download, of
  // an NF-e, named by `documento` ("<CNPJ>...</CNPJ>").
  auto lugar = [](const std::string& grupo, const std::string& documento) {
    return [=](std::string& x) {
      Trocar(
          x, "</dest>",
          "</dest><" + grupo + ">" + documento +
              (grupo == "autXML" ? std::string()
                                 : "<xLgr>Rua Direita</xLgr><nro>10</nro><xBairro>Centro</xBairro>"
                                   "<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>") +
              "</" + grupo + ">");
    };
  };
  auto transportador = [](const std::string& documento) {
    return [=](std::string& x) { Trocar(x, "<CNPJ>60701190000104</CNPJ>", documento); };
  };
  const std::string cnpjErrado = "<CNPJ>11222333000182</CNPJ>";
  const std::string cpfErrado = "<CPF>11111111111</CPF>";
  Conferir({
      {"emitida adiante do relógio", kNFCe, emitida(10 * minuto), {}, 703},
      {"emitida dentro da tolerância do relógio", kNFCe, emitida(4 * minuto), {}, 0},
      {"NF-e emitida há mais de 30 dias", kNFe, emitida(-31), {}, 228},
      {"NFC-e emitida há 10 minutos", kNFCe, emitida(-10 * minuto), {}, 704},
      {"NFC-e offline emitida há 10 minutos",
       kNFCe,
       [&](TNFe& f) {
         offline(justificativa)(f);
         f.Ide.dEmi = emissao - 10 * minuto;
       },
       {},
       0},
      {"contingência adiante do relógio", kNFCe, offline(justificativa, 10 * minuto), {}, 558},
      {"contingência há mais de 30 dias", kNFCe, offline(justificativa, -31), {}, 569},
      {"CNPJ do emitente", kNFCe, emitente("11222333000182"), {}, 207},
      {"CPF do emitente", kNFCe, emitente("11111111111"), {}, 401},
      {"CNPJ do destinatário", kNFCe, destinatario("11222333000182"), {}, 208},
      {"CPF de um só algarismo repetido", kNFCe, destinatario("11111111111"), {}, 237},
      {"CPF válido", kNFCe, destinatario("11144477735"), {}, 0},
      {"CNPJ da retirada", kNFe, {}, lugar("retirada", cnpjErrado), 512},
      {"CPF da retirada", kNFe, {}, lugar("retirada", cpfErrado), 540},
      {"CNPJ da entrega", kNFe, {}, lugar("entrega", cnpjErrado), 514},
      {"CPF da entrega", kNFe, {}, lugar("entrega", cpfErrado), 541},
      {"CNPJ autorizado a baixar", kNFe, {}, lugar("autXML", cnpjErrado), 323},
      {"CPF autorizado a baixar", kNFe, {}, lugar("autXML", cpfErrado), 325},
      {"CNPJ do transportador", kNFe, {}, transportador(cnpjErrado), 542},
      {"CPF do transportador", kNFe, {}, transportador(cpfErrado), 543},
      {"NF-e que sai antes de emitida", kNFe, saida(-1.0 / 24), {}, 506},
      {"NF-e que sai depois de emitida", kNFe, saida(1.0 / 24), {}, 0},
      {"NFC-e com data de saída",
       kNFCe,
       {},
       [](std::string& x) {
         Trocar(x, "</dhEmi>", "</dhEmi><dhSaiEnt>2026-03-07T16:13:00-03:00</dhSaiEnt>");
       },
       705},
      {"NFC-e impressa como DANFE retrato",
       kNFCe,
       [](TNFe& f) { f.Ide.tpImp = TpcnTipoImpressao::tiRetrato; },
       {},
       709},
      {"NFC-e em mensagem eletrônica",
       kNFCe,
       [](TNFe& f) { f.Ide.tpImp = TpcnTipoImpressao::tiMsgEletronica; },
       {},
       0},
      {"NFC-e com CFOP interestadual",
       kNFCe,
       [](TNFe& f) { f.Det[0].Prod.CFOP = "6102"; },
       {},
       725},
      {"NFC-e com CFOP de substituição tributária",
       kNFCe,
       [](TNFe& f) { f.Det[0].Prod.CFOP = "5405"; },
       {},
       0},
      {"NFC-e offline sem hora nem justificativa", kNFCe, offline(""), {}, 557},
      {"NFC-e offline com hora e justificativa", kNFCe, offline(justificativa), {}, 0},
  });
}

TEST_F(BusinessRulesTest, ItemsAndTotalsAddUp) {
  const Currency centavo(0.01);
  // One total a cent off; the invoice's value follows where it counts.
  auto total = [centavo](Currency TICMSTot::*campo, bool noValor = false) {
    return [=](TNFe& f) {
      f.Total.ICMSTot.*campo += centavo;
      if (noValor) f.Total.ICMSTot.vNF += centavo;
    };
  };
  Conferir({
      {"item: quantidade vezes preço",
       kNFCe,
       [](TNFe& f) { f.Det[0].Prod.qCom += Currency(1); },
       {},
       629},
      {"item: quantidade tributável vezes preço",
       kNFCe,
       [](TNFe& f) { f.Det[0].Prod.qTrib += Currency(1); },
       {},
       630},
      {"base do ICMS", kNFCe, total(&TICMSTot::vBC), {}, 531},
      {"ICMS", kNFCe, total(&TICMSTot::vICMS), {}, 532},
      {"ICMS desonerado", kNFCe, total(&TICMSTot::vICMSDeson), {}, 795},
      {"base do ICMS ST", kNFCe, total(&TICMSTot::vBCST), {}, 533},
      {"ICMS ST", kNFCe, total(&TICMSTot::vST, true), {}, 534},
      {"produtos", kNFCe, total(&TICMSTot::vProd, true), {}, 564},
      {"frete", kNFCe, total(&TICMSTot::vFrete, true), {}, 535},
      {"seguro", kNFCe, total(&TICMSTot::vSeg, true), {}, 536},
      {"desconto", kNFCe, total(&TICMSTot::vDesc), {}, 537},
      {"imposto de importação", kNFCe, total(&TICMSTot::vII, true), {}, 601},
      {"IPI", kNFCe, total(&TICMSTot::vIPI, true), {}, 538},
      {"PIS", kNFCe, total(&TICMSTot::vPIS), {}, 602},
      {"COFINS", kNFCe, total(&TICMSTot::vCOFINS), {}, 603},
      {"outras despesas", kNFCe, total(&TICMSTot::vOutro, true), {}, 604},
      {"valor da nota", kNFCe, total(&TICMSTot::vNF), {}, 610},
      {"tributos aproximados", kNFCe, total(&TICMSTot::vTotTrib), {}, 685},
  });
}

// Each item carries `porItem` of the amount that `cStat` adds up: the
// poverty fund of the ICMS itself, of tax substitution, the one withheld
// before by substitution, or the IPI of a return. The total says the
// items' sum plus `diferenca`; the invoice's value and its payment follow.
TAjuste Somado(int cStat, Currency porItem, Currency diferenca) {
  return [=](TNFe& f) {
    const Currency vNF = f.Total.ICMSTot.vNF;
    Currency soma(0);
    for (int i = 0; i < f.Det.Count(); ++i) {
      TDetCollectionItem& d = f.Det[i];
      TICMS& icms = d.Imposto.ICMS;
      switch (cStat) {
        case 861:
          icms.CST = TpcnCSTIcms::cst00;
          icms.pFCP = Currency(2);
          icms.vFCP = porItem;
          break;
        case 862:
          icms.CST = TpcnCSTIcms::cst10;
          icms.vBCST = Currency(10);
          icms.pICMSST = Currency(18);
          icms.vICMSST = Currency(1.8);
          icms.vBCFCPST = Currency(10);
          icms.pFCPST = Currency(2);
          icms.vFCPST = porItem;
          break;
        case 859:
          icms.CST = TpcnCSTIcms::cst60;
          icms.vBC = icms.vICMS = Currency(0);
          icms.vBCFCPSTRet = Currency(10);
          icms.pFCPSTRet = Currency(2);
          icms.vFCPSTRet = porItem;
          break;
        default:
          d.pDevol = Currency(100);
          d.vIPIDevol = porItem;
      }
      soma += porItem;
    }
    nfe::testing::Totalizar(f);
    TICMSTot& t = f.Total.ICMSTot;
    const Currency dito = soma + diferenca;
    if (cStat == 861) t.vFCP = dito;
    if (cStat == 862) t.vFCPST = dito;
    if (cStat == 859) t.vFCPSTRet = dito;
    if (cStat == 863) t.vIPIDevol = dito;
    if (cStat == 862 || cStat == 863) t.vNF += dito;
    f.pag[0].vPag += t.vNF - vNF;
  };
}

// The poverty fund's totals and the returned IPI's may be a cent off the
// items' sum either way; those of tax substitution and of a return are an
// NF-e's only: an NFC-e is never refused for them.
TEST_F(BusinessRulesTest, PovertyFundAndReturnedIpiTotalsWithinACentOfTheItems) {
  const Currency centavo(0.01), meio(0.5);
  std::vector<TCaso> casos;
  for (const int cStat : {861, 862, 859, 863})
    for (const TDoc doc : {TDoc::NFCeDezItens, kNFe})
      for (const int centavos : {1, -1, 2, -2}) {
        const bool aplica = cStat == 861 || doc == kNFe;
        casos.push_back({std::to_string(cStat) + (doc == kNFe ? " NF-e " : " NFC-e ") +
                             std::to_string(centavos) + " centavo(s)",
                         doc,
                         Somado(cStat, meio, centavo * centavos),
                         {},
                         aplica && std::abs(centavos) > 1 ? cStat : 0});
      }
  Conferir(casos);
  ConferirNoCliente(casos);
}

// From layout 4.00 an NFC-e is paid in full, what was handed over beyond
// its value comes back as change and the change is exactly that; an NF-e
// may be paid later, but not beyond its value without change. Only a sale
// and its complement are checked. Before 4.00 an NFC-e's payments added up
// to its value.
TEST_F(BusinessRulesTest, PaymentsAndChangeOfLayout400) {
  const Currency centavo(0.01), dez(10);
  auto pago = [](Currency aMais, Currency vTroco) {
    return [=](TNFe& f) {
      f.pag[0].vPag = f.Total.ICMSTot.vNF + aMais;
      f.pag.vTroco = vTroco;
    };
  };
  const Currency zero(0), menosUm = zero - centavo;
  auto devolucao = [&](TNFe& f) {
    pago(menosUm, zero)(f);
    f.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
  };
  auto layout310 = [](TAjuste ajuste) {
    return [=](TNFe& f) {
      ajuste(f);
      f.infNFe.SetVersao(3.10);
    };
  };
  const std::vector<TCaso> casos = {
      {"NFC-e: falta um centavo", kNFCe, pago(menosUm, zero), {}, 865},
      {"NF-e: falta um centavo", kNFe, pago(menosUm, zero), {}, 0},
      {"NFC-e: pago a mais sem troco", kNFCe, pago(centavo, zero), {}, 866},
      {"NF-e: pago a mais sem troco", kNFe, pago(centavo, zero), {}, 866},
      {"NFC-e: troco um centavo menor", kNFCe, pago(dez, dez - centavo), {}, 869},
      {"NFC-e: troco um centavo maior", kNFCe, pago(dez, dez + centavo), {}, 869},
      {"NF-e: troco um centavo menor", kNFe, pago(dez, dez - centavo), {}, 869},
      {"NFC-e: troco sem nada pago a mais", kNFCe, pago(zero, centavo), {}, 869},
      {"NFC-e: pago a mais com o troco certo", kNFCe, pago(dez, dez), {}, 0},
      {"NF-e: pago a mais com o troco certo", kNFe, pago(dez, dez), {}, 0},
      {"NFC-e: pago em duas formas",
       kNFCe,
       [](TNFe& f) {
         const Currency metade = Currency(ArredondarABNT(f.Total.ICMSTot.vNF.ToDouble() / 2, 2));
         f.pag[0].vPag = metade;
         TpagCollectionItem& cartao = f.pag.New();
         cartao.tPag = TpcnFormaPagamento::fpCartaoDebito;
         cartao.vPag = f.Total.ICMSTot.vNF - metade;
       },
       {},
       0},
      {"NF-e de devolução paga a menos", kNFe, devolucao, {}, 0},
      {"NFC-e 3.10 pago a mais com troco", kNFCe, layout310(pago(dez, dez)), {}, 767, true},
      {"NFC-e 3.10 pago o valor", kNFCe, layout310(pago(zero, zero)), {}, 0, true},
      {"NF-e 3.10 pago a menos", kNFe, layout310(pago(menosUm, zero)), {}, 0, true},
  };
  Conferir(casos);
  ConferirNoCliente(casos);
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
    std::string x = Xml(kNFCe, {}, 2);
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
  std::string x = Xml(kNFCe);
  Trocar(x, "<vFrete>0.00</vFrete>", "<vFrete>90000000000000000.00</vFrete>");
  Trocar(x, "<vOutro>0.00</vOutro>", "<vOutro>90000000000000000.00</vOutro>");
  EXPECT_EQ(Resposta(x, {535, 604}), 610);
}

}  // namespace
}  // namespace nfe::authority
