// The INI form of a whole document: round trips of realistic documents,
// hand-written texts with the older names, defaults, the export error, and
// the safety of values and file names.
#include "formats/nfe_ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "formats/testing/xml_schema_check.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {
namespace {

using namespace nfe::testing;

// What the invoice object does after reading: generate the XML, which also
// computes the access key back into the document.
void LerEGerar(TNFe& nfe, std::string_view ini, TNFeIniConfiguracao cfg = {}) {
  // The writer is built only after reading, so it generates from the filled document; the tests
  // rely on this generation to put the access key back into infNFe.ID.
  TNFeIni(nfe, cfg).LerArqIni(ini);
  TNFeW writer(nfe);
  writer.GerarXml();
}

// Export with the default configuration; it raises EVEVuNFeException when the document has no
// valid access key, so callers generate the XML first.
std::string Exportar(TNFe& nfe) { return TNFeIni(nfe).GerarNFeIni(); }

// Cuts from the header through the CRLF before the next "[", or to the end for the last section;
// empty when the header is absent. Example: for "[A]\r\nx=1\r\n[B]\r\n" and "A", p is 0, fim is 8
// and the result is the first 10 characters, "[A]\r\nx=1\r\n".
std::string Secao(const std::string& ini, const std::string& nome) {
  const size_t p = ini.find("[" + nome + "]\r\n");
  if (p == std::string::npos) return {};
  const size_t fim = ini.find("\r\n[", p + 1);
  return ini.substr(p, fim == std::string::npos ? std::string::npos : fim + 2 - p);
}

// The first differing line of two texts, for short failure messages.
std::string PrimeiraDiferenca(const std::string& a, const std::string& b) {
  // Lines are compared by index, and past its end the shorter text reads as "<fim>". The last
  // header seen in a prefixes the message, and the line number counts from 1. An empty result
  // means both texts have the same lines.
  const std::vector<std::string> la = SplitLines(a), lb = SplitLines(b);
  std::string secao;
  for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "<fim>";
    const std::string y = i < lb.size() ? lb[i] : "<fim>";
    if (x.starts_with("[")) secao = x;
    if (x != y) return secao + " linha " + std::to_string(i + 1) + ": " + x + " | " + y;
  }
  return "";
}

// Built once, before the parameterized suite below expands one test per document.
const std::vector<TDocumentoDeTeste> kFixtures = DocumentosDeTeste();

// The fixture keeps a TFusoHorarioFixo alive for the whole of each parameterized test, as the
// other tests do with a local one, so it exists across the export, the reading and the generation.
class IniIdaEVolta : public ::testing::TestWithParam<TDocumentoDeTeste> {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
};

// Export, import into a fresh document, export again: the same text.
TEST_P(IniIdaEVolta, ExportarImportarExportarDaOMesmoTexto) {
  TNFe original;
  // The fixture fills the document and GerarAssinado generates its signed XML, which also fills
  // the access key that Exportar requires.
  GetParam().preencher(original);
  TNFeW writer(original);
  GerarAssinado(writer);
  const std::string ini1 = Exportar(original);

  // The text must have no empty line, end with exactly one CRLF and open with the infNFe section
  // carrying the key and version 4.
  EXPECT_EQ(ini1.find("\r\n\r\n"), std::string::npos);
  EXPECT_TRUE(ini1.ends_with("\r\n") && !ini1.ends_with("\r\n\r\n"));
  EXPECT_TRUE(ini1.starts_with("[infNFe]\r\nID=" + original.infNFe.ID + "\r\nVersao=4\r\n"));

  TNFe lido;
  // A fresh document read from the text must get the same key back and the same item count, and
  // then export exactly the same text.
  LerEGerar(lido, ini1);
  EXPECT_EQ(lido.infNFe.ID, original.infNFe.ID);
  EXPECT_EQ(lido.Det.Count(), original.Det.Count());
  EXPECT_EQ(PrimeiraDiferenca(Exportar(lido), ini1), "");

  // The document read back writes the same XML (the signature, QR code and
  // protocol are not part of the INI form).
  TNFeW writerLido(lido);
  // The signature is simulated from the key's digits and the supplementary group is copied, so
  // only fields of the INI form can still differ between the two XML texts.
  SimularAssinatura(lido, SoDigitos(lido.infNFe.ID));
  lido.infNFeSupl = original.infNFeSupl;
  // A purchase without a commitment note is not part of the form.
  if (original.compra.xNEmp.empty()) lido.compra = original.compra;
  writerLido.GerarXml();
  // Breaking the XML between every pair of tags makes PrimeiraDiferenca report the first differing
  // element instead of one single long line.
  EXPECT_EQ(PrimeiraDiferenca(StringReplace(writerLido.Gerador.ArquivoFormatoXML, "><", ">\n<"),
                              StringReplace(writer.Gerador.ArquivoFormatoXML, "><", ">\n<")),
            "");
}

// Each instance is named by the fixture's nome, which therefore has to be a valid GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Fixtures, IniIdaEVolta, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(IniExportacao, ChaveInvalidaLevantaErroComONomeDoModelo) {
  TNFe nfe;
  PreencherNFCeUmItem(nfe);  // never generated: no access key yet
  TNFeIniConfiguracao cfg;
  // With the NFC-e model set, the message names NFCe; the second check below uses the default
  // configuration and a key whose check digit is wrong.
  cfg.ModeloDF = TpcnModeloDF::moNFCe;
  try {
    TNFeIni(nfe, cfg).GerarNFeIni();
    FAIL() << "sem erro";
  } catch (const EVEVuNFeException& e) {
    EXPECT_STREQ(e.what(), "NFCe Inconsistente para gerar INI. Chave Inválida.");
  }
  nfe.infNFe.ID = "NFe35261211222333000181650010000001011202612129";  // wrong check digit
  EXPECT_THROW(TNFeIni(nfe).GerarNFeIni(), EVEVuNFeException);
}

// PIS and COFINS write the values their CST uses, under their own names; the
// ST groups only when they have a base, and all of them read back.
TEST(IniExportacao, PISECOFINSPorCST) {
  const nfe::testing::TFusoHorarioFixo fuso;
  // Every case sets all the PIS and COFINS values, so only the CST chooses which keys appear.
  // Example: CST 03 writes qBCProd, vAliqProd and the tax value but leaves out vBC and the rate,
  // while CST 04 writes nothing after CST.
  const struct {
    TpcnCstPis pis;
    TpcnCstCofins cofins;
    const char* chaves;  // after "CST=xx\r\n", with N for the tax's name
  } casos[] = {
      {TpcnCstPis::pis01, TpcnCstCofins::cof01, "vBC=10\r\npN=1,65\r\nvN=0,17\r\n"},
      {TpcnCstPis::pis03, TpcnCstCofins::cof03, "qBCProd=2\r\nvAliqProd=0,5\r\nvN=0,17\r\n"},
      {TpcnCstPis::pis99, TpcnCstCofins::cof99,
       "vBC=10\r\npN=1,65\r\nqBCProd=2\r\nvAliqProd=0,5\r\nvN=0,17\r\n"},
      {TpcnCstPis::pis04, TpcnCstCofins::cof04, ""},
  };
  for (const auto& c : casos) {
    TNFe nfe;
    PreencherNFCeUmItem(nfe);
    TImposto& imp = nfe.Det[0].Imposto;
    imp.PIS.CST = c.pis;
    imp.COFINS.CST = c.cofins;
    // Amounts are written with a comma as the decimal separator and without trailing zeros, so
    // 1.65 becomes "1,65" and 10 becomes "10".
    imp.PIS.vBC = imp.COFINS.vBC = Currency(10);
    imp.PIS.pPIS = imp.COFINS.pCOFINS = Currency(1.65);
    imp.PIS.qBCProd = imp.COFINS.qBCProd = Currency(2);
    imp.PIS.vAliqProd = imp.COFINS.vAliqProd = Currency(0.5);
    imp.PIS.vPIS = imp.COFINS.vCOFINS = Currency(0.17);
    imp.PISST.vBc = Currency(3);
    imp.PISST.vPIS = Currency(0.1);
    TNFeW(nfe).GerarXml();
    const std::string ini = Exportar(nfe);
    for (const std::string nome : {"PIS", "COFINS"}) {
      const std::string cst = nome == "PIS" ? CstPisToCode(c.pis) : CstCofinsToCode(c.cofins);
      // The placeholder N in each expected key is replaced by the section's own name, which turns
      // "pN=" into "pPIS=" or "pCOFINS=".
      EXPECT_EQ(Secao(ini, nome + "001"), "[" + nome + "001]\r\nCST=" + cst + "\r\n" +
                                              StringReplace(c.chaves, "N=", nome + "="))
          << cst;
    }
    // PISST has a base of 3 here, so its section appears with its zero keys and an empty
    // indSomaPISST; COFINSST has no base and is not written.
    EXPECT_EQ(Secao(ini, "PISST001"),
              "[PISST001]\r\nvBc=3\r\npPis=0\r\nqBCProd=0\r\nvAliqProd=0\r\nvPIS=0,1\r\n"
              "indSomaPISST=\r\n");
    EXPECT_EQ(Secao(ini, "COFINSST001"), "");

    TNFe lido;
    TNFeIni(lido).LerArqIni(ini);
    const TImposto& volta = lido.Det[0].Imposto;
    EXPECT_EQ(volta.PIS.CST, c.pis);
    // With CST 04 no COFINS value was written, so the document read back holds zero; every other
    // case reads 0.17 back.
    EXPECT_EQ(volta.COFINS.vCOFINS,
              c.cofins == TpcnCstCofins::cof04 ? Currency(0) : Currency(0.17));
    EXPECT_EQ(volta.PISST.vPIS, Currency(0.1));
  }
}

TEST(IniExportacao, FormasDeValoresESecoesDeLista) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  PreencherNFCeDezItens(nfe);
  nfe.Ide.dSaiEnt = EncodeDate(2026, 12, 13);  // no time: the date alone
  nfe.autXML.New().CNPJCPF = "12345678000195";
  nfe.Det[0].Prod.NVE.New().NVE = "AA0001";
  nfe.Det[0].Prod.NVE.New().NVE = "";
  nfe.Det[0].Prod.NVE.New().NVE = "AA0003";  // after an empty code: not written
  TNFeW(nfe).GerarXml();
  const std::string ini = Exportar(nfe);

  // Date-times are written day first with the time, a date without a time alone, and the unset
  // contingency date as 30/12/1899, the zero date-time; the emission type key is lower case.
  const std::string ide = Secao(ini, "Identificacao");
  EXPECT_NE(ide.find("\r\ndhEmi=12/12/2026 10:30:15\r\n"), std::string::npos) << ide;
  EXPECT_NE(ide.find("\r\ndhSaiEnt=13/12/2026\r\n"), std::string::npos) << ide;
  EXPECT_NE(ide.find("\r\ndhCont=30/12/1899\r\n"), std::string::npos) << ide;
  EXPECT_NE(ide.find("\r\ntpemis=1\r\n"), std::string::npos) << ide;
  const std::string prod = Secao(ini, "Produto006");
  // Quantities and unit values keep their own decimals after a comma, and a zero amount is written
  // as a plain 0.
  EXPECT_NE(prod.find("\r\nqCom=1,235\r\n"), std::string::npos) << prod;
  EXPECT_NE(prod.find("\r\nvUnCom=6,98\r\n"), std::string::npos) << prod;
  EXPECT_NE(prod.find("\r\nvFrete=0\r\n"), std::string::npos) << prod;
  // The NVE list stops at its first empty code, so item 1 has only NVE001001 even though a third
  // code follows the empty one.
  EXPECT_NE(ini.find("[NVE001001]\r\nNVE=AA0001\r\n"), std::string::npos);
  EXPECT_EQ(ini.find("[NVE001002]"), std::string::npos);
  EXPECT_EQ(ini.find("[NVE001003]"), std::string::npos);
  EXPECT_NE(ini.find("[autXML01]\r\nCNPJCPF=12345678000195\r\n"), std::string::npos);
  // The change goes into the last payment's section.
  EXPECT_NE(Secao(ini, "pag003").find("\r\nvTroco="), std::string::npos);
  EXPECT_EQ(Secao(ini, "pag001").find("vTroco"), std::string::npos);
  // Sections in the order of the form.
  const char* const kOrdem[] = {"[infNFe]", "[Identificacao]", "[Emitente]", "[Destinatario]",
                                "[Produto001]", "[NVE001001]", "[ICMS001]", "[ICMSUFDEST001]",
                                "[PIS001]", "[COFINS001]", "[Produto002]", "[Total]",
                                "[ISSQNtot]", "[retTrib]", "[Transportador]", "[autXML01]",
                                "[Fatura]", "[pag001]", "[infIntermed]", "[DadosAdicionais]",
                                "[cana]", "[infRespTec]", "[procNFe]"};
  // Each header must occur after the previous one. Comparing p + 1 lets the first header sit at
  // position 0 while ultima starts at 0. Only the first occurrence of each header is looked at.
  size_t ultima = 0;
  for (const char* s : kOrdem) {
    const size_t p = ini.find(s);
    ASSERT_NE(p, std::string::npos) << s;
    EXPECT_GT(p + 1, ultima) << s;
    ultima = p + 1;
  }
}

// A value holding a line break must not open a section or add a key on
// reading; a "\x" sequence in a value must not be decoded into one either.
TEST(IniExportacao, ValoresNaoInjetamSecoesNemChaves) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  PreencherNFCeUmItem(nfe);
  // Both CRLF and a lone LF inside the value become ";" in the exported line, so the text cannot
  // start a new line with a header or a key.
  nfe.InfAdic.infCpl = "linha 1\r\n[Emitente]\r\nCNPJCPF=99999999000191\nfim";
  // These are literal backslash sequences, not control characters, and the reader must keep them
  // as they are.
  nfe.Emit.xFant = "Loja\\x0D\\x0A[Destinatario]\\x0D\\x0AxNome=Intruso";
  nfe.Det[0].Prod.xProd = "Item [promo] a=b";
  TNFeW(nfe).GerarXml();
  const std::string ini = Exportar(nfe);

  EXPECT_NE(ini.find("\r\ninfCpl=linha 1;[Emitente];CNPJCPF=99999999000191;fim\r\n"),
            std::string::npos);
  TNFe lido;
  LerEGerar(lido, ini);
  // The issuer keeps the fixture's CNPJ and the recipient name stays empty, so neither the header
  // nor the key inside the values took effect on reading.
  EXPECT_EQ(lido.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(lido.InfAdic.infCpl, "linha 1;[Emitente];CNPJCPF=99999999000191;fim");
  EXPECT_EQ(lido.Emit.xFant, nfe.Emit.xFant);  // read back as written, not decoded
  EXPECT_EQ(lido.Dest.xNome, "");
  // Brackets and an equals sign inside a value are read back whole.
  EXPECT_EQ(lido.Det[0].Prod.xProd, "Item [promo] a=b");
  // The export after reading is identical, so replacing line breaks with ";" happens once and
  // stays stable.
  EXPECT_EQ(Exportar(lido), ini);
}

// A hand-written text with the older long keys and short section names.
constexpr std::string_view kIniAntigo =
    "; exported by an older program\r\n"
    "[ide]\r\n"
    "Codigo=12345678\r\n"
    "NaturezaOperacao=VENDA\r\n"
    "Modelo=65\r\n"
    "Numero=77\r\n"
    "Emissao=12/12/2026 09:15:00\r\n"
    "Finalidade=1\r\n"
    "tpImp=4\r\n"
    "indFinal=1\r\n"
    "indPres=1\r\n"
    "indIntermed=0\r\n"
    "verProc=Caixa 2\r\n"
    "[emit]\r\n"
    "CNPJ=11222333000181\r\n"
    "Razao=Mercado Boa Compra Ltda\r\n"
    "Fantasia=Boa Compra\r\n"
    "IE=110042490114\r\n"
    "CRT=1\r\n"
    "Logradouro=Rua das Flores\r\n"
    "Numero=120\r\n"
    "Bairro=Centro\r\n"
    "CidadeCod=3550308\r\n"
    "Cidade=Sao Paulo\r\n"
    "UF=SP\r\n"
    "CEP=1001000\r\n"
    "[NFref001]\r\n"
    "refNFe=35261211222333000181650010000000991000000997\r\n"
    "[NFref002]\r\n"
    "cUF=35\r\n"
    "CNPJ=11222333000181\r\n"
    "AAMM=2612\r\n"
    "mod=1\r\n"
    "Serie=2\r\n"
    "nNF=5\r\n"
    "[det001]\r\n"
    "Codigo=7891\r\n"
    "Descricao=Cafe torrado 500 g\r\n"
    "NCM=09012100\r\n"
    "CFOP=5102\r\n"
    "Unidade=UN\r\n"
    "Quantidade=2\r\n"
    "ValorUnitario=15,50\r\n"
    "ValorTotal=31,00\r\n"
    "EAN=SEM GTIN\r\n"
    "cEANTrib=SEM GTIN\r\n"
    "[Produto002]\r\n"
    "cProd=7892\r\n"
    "xProd=Acucar 1 kg\r\n"
    "NCM=17019900\r\n"
    "CFOP=5102\r\n"
    "uCom=UN\r\n"
    "qCom=1\r\n"
    "vUnCom=4.79\r\n"
    "vProd=4.79\r\n"
    "cEAN=SEM GTIN\r\n"
    "cEANTrib=SEM GTIN\r\n"
    "[ICMS001]\r\n"
    "Origem=0\r\n"
    "CSOSN=102\r\n"
    "[ICMS002]\r\n"
    "CSOSN=102\r\n"
    "[PIS001]\r\n"
    "CST=49\r\n"
    "[PIS002]\r\n"
    "CST=49\r\n"
    "[COFINS001]\r\n"
    "CST=49\r\n"
    "[COFINS002]\r\n"
    "CST=49\r\n"
    "[Total]\r\n"
    "ValorProduto=35,79\r\n"
    "ValorNota=35,79\r\n"
    "[transp]\r\n"
    "FretePorConta=9\r\n"
    "[vol001]\r\n"
    "Marca=ACME\r\n"
    "[lacres001001]\r\n"
    "nLacre=L-1\r\n"
    "[pag001]\r\n"
    "tpag=01\r\n"
    "vPag=40\r\n"
    "vTroco=4,21\r\n"
    "[pag002]\r\n"
    "tPag=03\r\n"
    "vPag=0\r\n"
    "vTroco=0\r\n"
    "tBand=01\r\n"
    "[infAdic]\r\n"
    "Complemento=Volte sempre\r\n"
    "[obsCont001]\r\n"
    "Campo=Caixa\r\n"
    "Texto=2\r\n"
    "[autXML001]\r\n"
    "CPF=123.456.789-09\r\n";

// The text has no version, environment or emission type, so these come from the configuration; the
// expectations below show what the older keys and the defaults produce.
TEST(IniImportacao, ChavesAntigasDaoODocumentoEsperado) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  TNFeIniConfiguracao cfg;
  cfg.Ambiente = TpcnTipoAmbiente::taHomologacao;
  // Emission form code 9 gives tpEmis teOffLine, both here and in the defaults test below.
  cfg.FormaEmissaoCodigo = 9;
  LerEGerar(nfe, kIniAntigo, cfg);

  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.0);
  const TIde& ide = nfe.Ide;
  EXPECT_EQ(ide.natOp, "VENDA");
  EXPECT_EQ(ide.modelo, 65);
  // There is no series key, so the series defaults to 1; tpNF also takes its default, since the
  // text has none.
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.nNF, 77);
  EXPECT_EQ(ide.dEmi, EncodeDateTime(2026, 12, 12, 9, 15, 0, 0));
  EXPECT_EQ(ide.finNFe, TpcnFinalidadeNFe::fnNormal);
  EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnSaida);
  EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
  // With no cUF key, cUF and cMunFG match the issuer's UF and CidadeCod values in [emit].
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cMunFG, 3550308);
  EXPECT_EQ(ide.verProc, "Caixa 2");
  ASSERT_EQ(ide.NFref.Count(), 2);
  EXPECT_EQ(ide.NFref[0].refNFe, "35261211222333000181650010000000991000000997");
  EXPECT_EQ(ide.NFref[1].RefNF.CNPJ, "11222333000181");
  EXPECT_EQ(ide.NFref[1].RefNF.modelo, 1);

  EXPECT_EQ(nfe.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Emit.xNome, "Mercado Boa Compra Ltda");
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtSimplesNacional);
  EXPECT_EQ(nfe.Emit.EnderEmit.nro, "120");
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);

  ASSERT_EQ(nfe.Det.Count(), 2);
  const TProd& p1 = nfe.Det[0].Prod;
  EXPECT_EQ(p1.nItem, 1);
  EXPECT_EQ(p1.cProd, "7891");
  EXPECT_EQ(p1.cEAN, "SEM GTIN");
  EXPECT_EQ(p1.qCom, Currency(2));
  // "15,50" with a comma and "4.79" with a point are both read as decimals.
  EXPECT_DOUBLE_EQ(p1.vUnCom, 15.5);
  EXPECT_EQ(p1.qTrib, Currency(2));  // taken from qCom
  EXPECT_DOUBLE_EQ(p1.vUnTrib, 15.5);
  EXPECT_EQ(p1.uTrib, "UN");
  EXPECT_EQ(p1.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
  EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
  EXPECT_EQ(nfe.Det[0].Imposto.PIS.CST, TpcnCstPis::pis49);
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_DOUBLE_EQ(nfe.Det[1].Prod.vUnCom, 4.79);

  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(35.79));
  EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
  ASSERT_EQ(nfe.Transp.Vol.Count(), 1);
  EXPECT_EQ(nfe.Transp.Vol[0].marca, "ACME");
  EXPECT_EQ(nfe.Transp.Vol[0].qVol, 0);
  ASSERT_EQ(nfe.Transp.Vol[0].Lacres.Count(), 1);
  EXPECT_EQ(nfe.Transp.Vol[0].Lacres[0].nLacre, "L-1");
  ASSERT_EQ(nfe.pag.Count(), 2);
  EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
  EXPECT_EQ(nfe.pag[0].tBand, TpcnBandeiraCartao::bcOutros);  // default "99"
  EXPECT_EQ(nfe.pag.vTroco, Currency(4.21));  // a later zero does not reset it
  EXPECT_EQ(nfe.InfAdic.infCpl, "Volte sempre");
  ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
  EXPECT_EQ(nfe.InfAdic.obsCont[0].xTexto, "2");
  ASSERT_EQ(nfe.autXML.Count(), 1);
  // The CPF's punctuation is dropped, leaving only its digits.
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "12345678909");
  EXPECT_TRUE(nfe.infNFe.ID.starts_with("NFe3526121122233300018165001000000077"));

  // The document read writes a valid NFC-e.
  nfe.Ide.tpEmis = TpcnTipoEmissao::teNormal;
  nfe.pag[1].tBand = NaoInformado<TpcnBandeiraCartao>;
  nfe.pag[1].vPag = Currency(0.01);
  nfe.Transp.Vol.Clear();
  TNFeW writer(nfe);
  const std::string xml = GerarAssinado(writer);
  EXPECT_EQ(JoinLines(writer.Gerador.ListaDeAlertas), "");
  EXPECT_EQ(JoinLines(ValidarContraEsquema(xml, "nfe_v4.00.xsd")), "") << xml;
}

// Within one section the tag name wins over the older key whatever their order, and
// [Identificacao] wins over [ide] even though [ide] comes later. An unknown UF together with a
// non-numeric cUF leaves cUF at 0.
TEST(IniImportacao, TagTemPrioridadeSobreChaveAntigaEIdentificacaoSobreIde) {
  TNFe nfe;
  TNFeIni(nfe).LerArqIni(
      "[Identificacao]\r\nnNF=5\r\nNumero=9\r\nmod=55\r\nModelo=65\r\n"
      "[ide]\r\nnNF=7\r\n"
      "[Emitente]\r\nUF=XX\r\ncUF=abc\r\n");
  EXPECT_EQ(nfe.Ide.nNF, 5);
  EXPECT_EQ(nfe.Ide.modelo, 55);
  EXPECT_EQ(nfe.Ide.cUF, 0);  // unlisted letters; the bad cUF gives the default
}

// A text with a single key fills the head with the defaults of the others.
TEST(IniImportacao, PadroesDeUmaSecaoComUmaChave) {
  TNFe nfe;
  TNFeIniConfiguracao cfg;
  cfg.Ambiente = TpcnTipoAmbiente::taProducao;
  cfg.FormaEmissaoCodigo = 9;
  cfg.VersaoDF = TpcnVersaoDF::ve310;
  // Only nNF is given. Version 3.10 comes from VersaoDF, every other field below is the reader's
  // default, and there are no items because no Produto section exists.
  TNFeIni(nfe, cfg).LerArqIni("[Identificacao]\r\nnNF=1\r\n");
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 3.10);
  EXPECT_EQ(nfe.Ide.modelo, 65);
  EXPECT_EQ(nfe.Ide.serie, 1);
  EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnSaida);
  EXPECT_EQ(nfe.Ide.idDest, TpcnDestinoOperacao::doInterna);
  EXPECT_EQ(nfe.Ide.tpImp, TpcnTipoImpressao::tiRetrato);
  EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(nfe.Ide.verProc, "VEVuNFe");
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(IniImportacao, FimDasListas) {
  TNFe nfe;
  // Lists end at the first section that lacks their key field. Produto002 has no cProd, so
  // Produto003 is never read. NFref002, with an unknown Tipo, still counts, while NFref003, with
  // an empty Tipo, ends the list before NFref004.
  TNFeIni(nfe).LerArqIni(
      "[Produto001]\r\ncProd=\r\n"  // present but empty: still an item
      "[NFref001]\r\nIE=123\r\nCNPJ=1\r\n"
      "[NFref002]\r\nTipo=XYZ\r\n"
      "[NFref003]\r\nTipo=\r\n"
      "[NFref004]\r\nrefCTe=1\r\n"
      "[Produto002]\r\nxProd=sem codigo\r\n"
      "[Produto003]\r\ncProd=3\r\n"
      "[PISST001]\r\npPis=1\r\nvPIS=2\r\n"
      "[COFINSST001]\r\nqBCProd=5\r\n"
      "[ISSQN001]\r\nValorBase=0\r\nvBC=10\r\n");
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det[0].Prod.cProd, "");
  ASSERT_EQ(nfe.Ide.NFref.Count(), 2);  // NFref003 has no kind: the list ends
  // NFref001 has an IE, and its CNPJ and IE fill the producer-note reference.
  EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.CNPJCPF, "1");
  EXPECT_EQ(nfe.Ide.NFref[0].RefNFP.IE, "123");
  // The expectations show that PISST001's pPis is not taken, COFINSST001's qBCProd is taken, and
  // the ISSQN base stays at 0.
  EXPECT_EQ(nfe.Det[0].Imposto.PISST.pPis, Currency(0));
  EXPECT_EQ(nfe.Det[0].Imposto.COFINSST.qBCProd, Currency(5));
  EXPECT_EQ(nfe.Det[0].Imposto.ISSQN.vBC, Currency(0));
}

TEST(IniImportacao, ConversoesEstritasLevantamErroEGuardamOQueFoiLido) {
  TNFe nfe;
  // "dez" is not an integer, so the read raises; what was read before the bad key, the item and
  // cana.safra, stays in the document.
  EXPECT_THROW(TNFeIni(nfe).LerArqIni("[Produto001]\r\ncProd=1\r\n[cana]\r\nsafra=2026\r\n"
                                      "[forDia001]\r\ndia=dez\r\n"),
               EVEVuException);
  EXPECT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.cana.safra, "2026");
  EXPECT_THROW(TNFeIni(nfe).LerArqIni("[Produto001]\r\ncProd=1\r\n"
                                      "[ISSQN001]\r\nvBC=10\r\n"),
               EVEVuException);  // cMunFG absent: not an integer
}

// A figure beyond what an amount holds would be undefined as a 64-bit
// integer: it is refused, naming where it stands, never cut to another.
TEST(IniImportacao, ValorAlemDoQueUmMontanteGuardaLevantaErroComAChave) {
  // The amount type keeps four decimals in a 64-bit integer, so its largest figure is
  // 9223372036854775807 / 10000, about 922337203685477.58. The value 922337203685478 just exceeds
  // it, as do 1e30 and -1e300.
  const struct {
    const char* ini;
    const char* chave;
  } casos[] = {
      {"[Total]\r\nvNF=1e30\r\n", "[Total] vNF=1e30"},
      {"[Total]\r\nValorNota=-1e300\r\n", "[Total] ValorNota=-1e300"},
      {"[Produto001]\r\ncProd=1\r\nvProd=922337203685478\r\n",
       "[Produto001] vProd=922337203685478"},
  };
  for (const auto& c : casos) {
    TNFe nfe;
    try {
      TNFeIni(nfe).LerArqIni(c.ini);
      ADD_FAILURE() << c.ini;
    } catch (const EVEVuException& e) {
      // The message names the section, the key and the raw value as written, whether the key is a
      // tag name or an older one.
      EXPECT_EQ(std::string(e.what()), std::string("Valor fora do intervalo aceito em ") + c.chave);
    }
  }
  TNFe nfe;
  // 900000000000000 fits: multiplied by 10000 it gives the raw value 9000000000000000000, which is
  // below the 64-bit limit.
  TNFeIni(nfe).LerArqIni("[Total]\r\nvNF=900000000000000\r\n");
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency::FromRaw(9000000000000000000));
}

// Reading a text again into the same document gives the same document.
TEST(IniImportacao, LerDuasVezesNaoDuplicaAsListas) {
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe original;
  PreencherNFeComTransporte(original);
  TNFeW(original).GerarXml();
  const std::string ini = Exportar(original);

  // Both readings go into the same document, so each list must be cleared before it is filled
  // again for the counts and the export to equal the original's.
  TNFe nfe;
  LerEGerar(nfe, ini);
  LerEGerar(nfe, ini);
  EXPECT_EQ(nfe.Det.Count(), original.Det.Count());
  EXPECT_EQ(nfe.pag.Count(), original.pag.Count());
  EXPECT_EQ(nfe.Transp.Vol.Count(), original.Transp.Vol.Count());
  EXPECT_EQ(nfe.Cobr.Dup.Count(), original.Cobr.Dup.Count());
  EXPECT_EQ(PrimeiraDiferenca(Exportar(nfe), ini), "");
}

TEST(IniImportacao, NomeDeArquivoLeSoArquivoRegular) {
  // The process id in the folder name keeps concurrent runs apart.
  const std::filesystem::path pasta =
      std::filesystem::temp_directory_path() / ("nfe_ini_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  const std::string arquivo = (pasta / "nota.ini").string();
  {
    std::ofstream f(arquivo, std::ios::binary);
    f << "[Identificacao]\r\nnNF=321\r\n";
  }
  TNFe nfe;
  // The same call takes either INI text or a file name, and a regular file's contents are read.
  TNFeIni(nfe).LerArqIni(arquivo);
  EXPECT_EQ(nfe.Ide.nNF, 321);

  try {
    // A folder is refused with the not-found message, which names the path.
    TNFeIni(nfe).LerArqIni(pasta.string());
    FAIL() << "uma pasta foi aceita";
  } catch (const EVEVuException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo: " + pasta.string() + " não encontrado.");
  }
  // A device file is refused as well, as is a text that is neither an INI form nor a file name.
  EXPECT_THROW(TNFeIni(nfe).LerArqIni("/dev/zero"), EVEVuException);
  EXPECT_THROW(TNFeIni(nfe).LerArqIni("<NFe><infNFe/></NFe>"), EVEVuException);
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace nfe
