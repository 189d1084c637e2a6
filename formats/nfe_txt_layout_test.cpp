// The TXT record templates by layout version, and the records they give for
// an NFC-e through the generator.
#include "formats/nfe_txt_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/gerador.h"
#include "model/nfe.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/text.h"

namespace nfe {
namespace {

// The mark that ends each field slot in a template; the expectations below write it as "~" to keep
// them readable.
const std::string kTrema = "\xC2\xA8";

// "<ZB01>   ZB|XNEMP~" becomes the stored template, with each "~" swapped for the slot mark.
std::string Tpl(std::string s) { return StringReplace(s, "~", kTrema); }

// For each version, checks the count and the first and last templates. The first templates hold no
// slot, so only the last goes through Tpl.
TEST(LayoutTXT, TamanhoEOrdemDeCadaVersao) {
  struct Caso {
    const char* versao;
    size_t registros;
    const char* primeiro;
    const char* ultimo;
  };
  const Caso casos[] = {
      {"1.10", 87, "<B01>     NOTA FISCAL|1", "<ZB01>   ZB|XNEMP~|XPED~|XCONT~"},
      {"2.00", 105, "<B01>     NOTA FISCAL|1", "<ZB01>   ZB|XNEMP~|XPED~|XCONT~"},
      {"3.10", 118, "<B>       NOTA FISCAL|1", "<ZC10> ZC10|XDED~|VDED~"},
      {"4.00", 130, "<B>       NOTA FISCAL|1", "<ZD07> ZD07|IDCSRT~|HASHCSRT~"},
  };
  for (const Caso& c : casos) {
    const std::vector<std::string> r = ObterRegistrosLayoutTXT(c.versao);
    // ASSERT stops the case on a wrong size, so front() and back() never run on an empty list.
    ASSERT_EQ(r.size(), c.registros) << c.versao;
    EXPECT_EQ(r.front(), c.primeiro) << c.versao;
    EXPECT_EQ(r.back(), Tpl(c.ultimo)) << c.versao;
  }
  // An unknown version, even one close to a known one, yields an empty list and an empty text.
  EXPECT_TRUE(ObterRegistrosLayoutTXT("4.01").empty());
  EXPECT_EQ(ObterLayoutTXT("9.99"), "");
}

// Templates are looked up anywhere in the list rather than at fixed positions. One layout ID can
// carry several records, as <C01> does for C, C02 and C02A.
TEST(LayoutTXT, ModelosCitadosDaVersao400) {
  const std::vector<std::string> r = ObterRegistrosLayoutTXT("4.00");
  const char* const kModelos[] = {
      "<B01>     A|4.00|^ID^",
      "<B01>     B|CUF~|CNF~|NATOP~|MOD~|SERIE~|NNF~|DHEMI~|DHSAIENT~|TPNF~|IDDEST~|CMUNFG~|"
      "TPIMP~|TPEMIS~|CDV~|TPAMB~|FINNFE~|INDFINAL~|INDPRES~|PROCEMI~|VERPROC~|DHCONT~|XJUST~",
      "<C01>     C|XNOME~|XFANT~|IE~|IEST~|IM~|CNAE~|CRT~",
      "<C01>   C02|CNPJ~",
      "<C01>  C02A|CPF~",
      "<N02>   N02|ORIG~|CST~|MODBC~|VBC~|PICMS~|VICMS~|PFCP~|VFCP~",
      "<N10C> N10C|ORIG~|CSOSN~|PCREDSN~|VCREDICMSSN~",
      "<YA01A>YA01|INDPAG~|TPAG~|VPAG~",
      "<YA04> YA04|CNPJ~|TBAND~|CAUT~",
      "<YA09> YA09|VTROCO~",
      "<ZC>     ZB|SAFRA~|REF~|QTOTMES~|QTOTANT~|QTOTGER~|VFOR~|VTOTDED~|VLIQFOR~",
      "<ZD01> ZD01|CNPJ~|XCONTATO~|EMAIL~|FONE~",
  };
  for (const char* m : kModelos)
    EXPECT_NE(std::find(r.begin(), r.end(), Tpl(m)), r.end()) << m;
  // The text form: every template followed by LF and CR.
  const std::string texto = ObterLayoutTXT("4.00");
  // The text form ends every template with "\n\r" (LF then CR), the last one included.
  EXPECT_TRUE(texto.starts_with("<B>       NOTA FISCAL|1\n\r<B01>     A|4.00|^ID^\n\r"));
  EXPECT_TRUE(texto.ends_with("|HASHCSRT" + kTrema + "\n\r"));
}

// The groups an NFC-e opens, as the writer opens them, fill their records;
// the rest of the table never shows.
TEST(LayoutTXT, RegistrosDeUmaNFCe) {
  // Drives the generator by hand with the same calls the writer makes.
  TGerador g;
  g.LayoutArquivoTXT = ObterRegistrosLayoutTXT("4.00");
  // Every field here is a string with an empty ID and a size of 0 to 60.
  const auto campo = [&g](const char* tag, const char* valor) {
    g.wCampo(TpcnTipoCampo::tcStr, "", tag, 0, 60, 0, valor);
  };
  // Opened without a layout ID; the A record's "^ID^" slot is filled later from the argument of
  // gtAjustarRegistros.
  g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe35261211222333000181650010000001011202612123\"");
  // The second argument selects the template; slots for fields never written stay empty, as
  // dhSaiEnt, dhCont and xJust do in B.
  g.wGrupo("ide", "B01");
  for (auto [t, v] : {std::pair{"cUF", "35"}, {"cNF", "20261212"}, {"natOp", "VENDA"},
                      {"mod", "65"}, {"serie", "1"}, {"nNF", "101"},
                      {"dhEmi", "2026-12-12T10:30:15-03:00"}, {"tpNF", "1"}, {"idDest", "1"},
                      {"cMunFG", "3550308"}, {"tpImp", "4"}, {"tpEmis", "1"}, {"cDV", "3"},
                      {"tpAmb", "2"}, {"finNFe", "1"}, {"indFinal", "1"}, {"indPres", "1"},
                      {"procEmi", "0"}, {"verProc", "1.0"}})
    campo(t, v);
  g.wGrupo("/ide");
  g.wGrupo("emit", "C01");
  campo("CNPJ", "11222333000181");
  campo("xNome", "Mercado");
  g.wGrupo("enderEmit", "C05");
  campo("xLgr", "Rua A");
  campo("UF", "SP");
  g.wGrupo("/enderEmit");
  // Sets the level back to C01 so IE and CRT land in the C record rather than in C05, as
  // "C|Mercado||110042490114||||1" shows.
  g.IDNivel = "C01";
  campo("IE", "110042490114");
  campo("CRT", "1");
  g.wGrupo("/emit");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  campo("cProd", "7891");
  campo("xProd", "Cafe");
  g.wGrupo("/prod");
  g.wGrupo("imposto", "M01");
  g.wGrupo("ICMS", "N01");
  g.wGrupo("ICMSSN102", "N10d");
  campo("orig", "0");
  campo("CSOSN", "102");
  g.wGrupo("/ICMSSN102");
  g.wGrupo("/ICMS");
  g.wGrupo("/imposto");
  g.wGrupo("/det");
  // pag yields a bare "YA". The ID "YA01a" matches the upper-cased "<YA01A>" template, whose
  // record is YA01 with indPag empty.
  g.wGrupo("pag", "YA01");
  g.wGrupo("detPag", "YA01a");
  campo("tPag", "01");
  campo("vPag", "20.00");
  g.wGrupo("/detPag");
  g.wGrupo("/pag");
  g.wGrupo("/infNFe");
  g.gtAjustarRegistros("NFe35261211222333000181650010000001011202612123");

  // Records are joined by CRLF, with none after the last one.
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "A|4.00|NFe35261211222333000181650010000001011202612123\r\n"
            "B|35|20261212|VENDA|65|1|101|2026-12-12T10:30:15-03:00||1|1|3550308|4|1|3|2|1|1|1|0|"
            "1.0||\r\n"
            "C|Mercado||110042490114||||1\r\n"
            "C02|11222333000181\r\n"
            "C05|Rua A||||||SP||||\r\n"
            "H|1|\r\n"
            "I|7891|||Cafe|||||||||||||||||||||\r\n"
            "N|\r\n"
            "N10d|0|102\r\n"
            "YA\r\n"
            "YA01||01|20.00");
}


// With the option on, the writer itself loads the table of its version and the
// TXT records come out beside the XML; with it off, nothing does.
TEST(LayoutTXT, EscritorGeraTXTComAOpcao) {
  // A fixed time zone keeps the written dates the same on every run.
  const nfe::testing::TFusoHorarioFixo fuso;
  TNFe nfe;
  testing::PreencherNFCeConsumidorNaoIdentificado(nfe, 2);
  TNFeW escritor(nfe);
  ASSERT_TRUE(escritor.GerarXml());
  EXPECT_TRUE(escritor.Gerador.ArquivoFormatoTXT.empty());

  // The same writer runs again; GerarXml reloads the table and clears the outputs, so this run
  // starts fresh.
  escritor.Opcoes.GerarTXTSimultaneamente = true;
  ASSERT_TRUE(escritor.GerarXml());
  const std::string& txt = escritor.Gerador.ArquivoFormatoTXT;
  // The ID is the one GerarXml just wrote into nfe; the fixture's two items give H|1| and H|2|.
  EXPECT_TRUE(txt.starts_with("A|4.00|" + nfe.infNFe.ID + "\r\n")) << txt.substr(0, 80);
  EXPECT_NE(txt.find("\r\nB|" + std::to_string(nfe.Ide.cUF) + "|"), std::string::npos);
  EXPECT_NE(txt.find("\r\nH|1|"), std::string::npos);
  EXPECT_NE(txt.find("\r\nH|2|"), std::string::npos);
}

}  // namespace
}  // namespace nfe
