/*
 * Tests TGerador only through its public calls. A table of single-field cases checks the exact XML
 * and the one alert expected for each field type, size and occurrence rule. Separate tests cover
 * the alert path built by wGrupo, indentation, the writing options, decimal formatting against the
 * platform's RealParaTexto, the CNPJ/CPF choice, saving to a file and filling the TXT text from a
 * layout. Each test builds a fresh TGerador, so no state carries between cases; within a test the
 * order of wGrupo calls matters, because the alert path and the indentation follow the open
 * groups.
 */
#include "model/gerador.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <variant>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace nfe {
namespace {

using T = TpcnTipoCampo;
using Valor = std::variant<std::string, int64_t, double, Currency, bool>;

// One row of the field table. min, max and ocorrencias are kept as int and narrowed to int16_t
// only in Escrever, and the alternative held in valor decides which wCampo overload runs.
struct CasoCampo {
  const char* nome;
  T tipo;
  int min, max, ocorrencias;
  Valor valor;
  std::string xml;     // what the field writes
  std::string alerta;  // the alert's message part, "" for none
};
// Listed by name, so the test names are the same in every build.
void PrintTo(const CasoCampo& caso, std::ostream* os) { *os << caso.nome; }

// std::visit unpacks the variant so that each call resolves at compile time to the wCampo overload
// for the held type: std::string, int64_t, double, Currency or bool. ID, TAG and description are
// fixed, so every alert shares the prefix that Linha builds.
void Escrever(TGerador& g, const CasoCampo& c) {
  std::visit(
      [&](const auto& v) {
        g.wCampo(c.tipo, "X01", "campo", static_cast<int16_t>(c.min), static_cast<int16_t>(c.max),
                 static_cast<int16_t>(c.ocorrencias), v, "Campo");
      },
      c.valor);
}

// Expected alert for a message under the default FormatoAlerta. No group is open, so TAGNIVEL is
// empty: "Nenhum valor informado" gives "TAG: ID:X01/campo(Campo) - Nenhum valor informado.".
std::string Linha(const std::string& msg) { return "TAG: ID:X01/campo(Campo) - " + msg + "."; }

// One fixed moment shared by every date and time case, so each expected text below is this moment
// in that type's layout.
const TDateTime kData = EncodeDateTime(2023, 3, 7, 16, 13, 5, 0);

// An empty xml means nothing was written, as for optional empty or zero values and for ocorrencias
// -1, which skips even an over-long value without alert. tcInt turns a value beyond 32 bits into 0
// while tcInt64 keeps it. For decimals min grows by one for the separator: min 5 becomes 6, so
// 1.00 is padded to 001.00.
const CasoCampo kCasos[] = {
    // text: empty, required / optional / skipped
    {"StrVazioObrigatorioMin1", T::tcStr, 1, 60, 1, std::string(""), "<campo/>",
     "Nenhum valor informado"},
    {"StrVazioObrigatorioMin0", T::tcStr, 0, 60, 1, std::string("  "), "<campo/>", ""},
    {"StrVazioOpcional", T::tcStr, 1, 60, 0, std::string(""), "", ""},
    {"StrIgnorado", T::tcStr, 1, 2, -1, std::string("longo demais"), "", ""},
    {"StrAparado", T::tcStr, 1, 60, 1, std::string("  abc "), "<campo>abc</campo>", ""},
    {"StrLongo", T::tcStr, 1, 3, 1, std::string("abcd"), "<campo>abcd</campo>",
     "Tamanho maior que o máximo permitido [abcd]"},
    {"StrCurto", T::tcStr, 2, 3, 0, std::string("a"), "<campo>a</campo>",
     "Tamanho menor que o mínimo permitido [a]"},
    {"StrEntidades", T::tcStr, 1, 60, 1, std::string("a & b  <c>"),
     "<campo>a &amp; b &lt;c&gt;</campo>", ""},
    // sizes count characters: four accented characters fit in four
    {"StrAcentosContamCaracteres", T::tcStr, 1, 4, 1, std::string("Ação"), "<campo>Acao</campo>",
     ""},
    {"StrOrigNaoApara", T::tcStrOrig, 0, 10, 1, std::string("x"), "<campo>x</campo>", ""},
    {"StrDeInteiro", T::tcStr, 1, 10, 1, int64_t{42}, "<campo>42</campo>", ""},
    {"NumStrPreenche", T::tcNumStr, 5, 5, 1, std::string("12"), "<campo>00012</campo>", ""},
    // integers
    {"IntPreenche", T::tcInt, 7, 7, 1, int64_t{123}, "<campo>0000123</campo>", ""},
    {"IntTextoInvalido", T::tcInt, 7, 7, 1, std::string("abc"), "<campo>0000000</campo>", ""},
    {"IntTextoValido", T::tcInt, 1, 3, 1, std::string(" 12 "), "<campo>12</campo>", ""},
    {"IntZeroObrigatorio", T::tcInt, 1, 3, 1, int64_t{0}, "<campo>0</campo>", ""},
    {"IntZeroOpcional", T::tcInt, 1, 3, 0, int64_t{0}, "", ""},
    {"IntLongo", T::tcInt, 1, 3, 1, int64_t{1000}, "<campo>1000</campo>",
     "Tamanho maior que o máximo permitido [1000]"},
    {"IntNegativo", T::tcInt, 1, 5, 1, int64_t{-12}, "<campo>-12</campo>", ""},
    {"IntForaDe32Bits", T::tcInt, 1, 15, 1, int64_t{9000000000}, "<campo>0</campo>", ""},
    {"Int64", T::tcInt64, 1, 15, 1, int64_t{9000000000}, "<campo>9000000000</campo>", ""},
    {"IntDeRealInteiro", T::tcInt, 1, 5, 1, 3.0, "<campo>3</campo>", ""},
    {"IntDeRealFracionario", T::tcInt, 1, 5, 1, 3.5, "<campo>0</campo>", ""},
    // decimals: min and max grow by one for the separator
    {"De2ZeroObrigatorio", T::tcDe2, 1, 15, 1, 0.0, "<campo>0.00</campo>", ""},
    {"De2ZeroOpcional", T::tcDe2, 1, 15, 0, 0.0, "", ""},
    {"De3Arredonda", T::tcDe3, 1, 15, 1, 1.2345, "<campo>1.235</campo>", ""},
    {"De2Negativo", T::tcDe2, 1, 15, 0, -1.5, "<campo>-1.50</campo>", ""},
    {"De2Moeda", T::tcDe2, 1, 15, 1, Currency(10.5), "<campo>10.50</campo>", ""},
    {"De2Texto", T::tcDe2, 1, 15, 1, std::string("12,5"), "<campo>12.50</campo>", ""},
    {"De4TextoInvalido", T::tcDe4, 1, 15, 1, std::string("abc"), "<campo>0.00</campo>", ""},
    {"De2Longo", T::tcDe2, 1, 5, 1, 123456.0, "<campo>123456.00</campo>",
     "Tamanho maior que o máximo permitido [123456]"},
    {"De2PreencheAoMinimo", T::tcDe2, 5, 15, 1, 1.0, "<campo>001.00</campo>", ""},
    {"De1", T::tcDe1, 1, 15, 1, 2.25, "<campo>2.3</campo>", ""},
    {"De7", T::tcDe7, 1, 15, 1, 0.1, "<campo>0.1000000</campo>", ""},
    {"De10", T::tcDe10, 1, 21, 1, 1.0 / 3.0, "<campo>0.3333333333</campo>", ""},
    // dates and times
    {"Dat", T::tcDat, 10, 10, 1, kData, "<campo>2023-03-07</campo>", ""},
    {"DatZeroObrigatorio", T::tcDat, 10, 10, 1, 0.0, "<campo/>", "Nenhum valor informado"},
    {"DatZeroOpcional", T::tcDat, 10, 10, 0, 0.0, "", ""},
    {"DatHor", T::tcDatHor, 19, 19, 1, kData, "<campo>2023-03-07T16:13:05</campo>", ""},
    {"DatHorSoHoraEhVazio", T::tcDatHor, 19, 19, 0, EncodeTime(10, 0, 0, 0), "", ""},
    {"Hor", T::tcHor, 8, 8, 1, kData, "<campo>16:13:05</campo>", ""},
    {"HorZeroOpcional", T::tcHor, 8, 8, 0, EncodeDate(2023, 3, 7), "", ""},
    {"DatCFe", T::tcDatCFe, 8, 8, 1, kData, "<campo>20230307</campo>", ""},
    {"HorCFe", T::tcHorCFe, 6, 6, 1, kData, "<campo>161305</campo>", ""},
    {"DatVcto", T::tcDatVcto, 10, 10, 1, kData, "<campo>07/03/2023</campo>", ""},
    {"DatHorCFe", T::tcDatHorCFe, 14, 14, 1, kData, "<campo>20230307161305</campo>", ""},
    // Booleans are never empty
    {"BoolVerdadeiro", T::tcBoolStr, 4, 5, 1, true, "<campo>true</campo>", ""},
    {"BoolFalsoOpcional", T::tcBoolStr, 4, 5, 0, false, "<campo>false</campo>", ""},
    // digits only
    {"EspVazioOpcional", T::tcEsp, 1, 4, 0, std::string(""), "", "Conteúdo inválido"},
    {"EspLetras", T::tcEsp, 1, 4, 1, std::string("12a"), "<campo>12a</campo>", "Conteúdo inválido"},
    {"EspDigitos", T::tcEsp, 1, 4, 1, std::string("0123"), "<campo>0123</campo>", ""},
};

// Parameterized fixture; each kCasos row becomes one test.
class CampoTest : public testing::TestWithParam<CasoCampo> {};

TEST_P(CampoTest, EscreveEAlerta) {
  const CasoCampo& c = GetParam();
  // A fresh generator per case, so text and alerts from earlier rows never leak in.
  TGerador g;
  Escrever(g, c);
  EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
  // The streamed front() is evaluated only when the expectation fails, that is only when the list
  // has an item.
  if (c.alerta.empty()) {
    EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();
  } else {
    // ASSERT ends the case on a wrong count, so front() is never read on an empty list.
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas.front(), Linha(c.alerta));
  }
}

// Test names come from nome, so each nome must be unique and use only letters, digits or
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Tabela, CampoTest, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// Groups whose text begins with an item of FIgnorarTagNivel stay out of the alert path, so only
// "<ide>" reaches TAGNIVEL.
TEST(Gerador, AlertaLevaOCaminhoDosGrupos) {
  TGerador g;
  g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  g.wGrupo(R"(NFe xmlns="http://www.portalfiscal.inf.br/nfe")");
  g.wGrupo(R"(infNFe versao="4.00" Id="NFe1")");
  g.wGrupo("ide", "B01");
  // The int literal goes through the template overload to the 64-bit form. 1000 has four digits
  // against max 3, which gives the single size alert.
  g.wCampo(T::tcInt, "B07", "serie", 1, 3, 1, 1000, "Série do Documento Fiscal");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0],
            "TAG:<ide> ID:B07/serie(Série do Documento Fiscal) - Tamanho maior que o máximo "
            "permitido [1000].");
}

// Unlike the attribute groups in the next test, det opened with nItem leaves the path on "/det"
// under the default options.
TEST(Gerador, FecharDetRestauraOCaminho) {
  TGerador g;
  g.wGrupo("infNFe");
  g.wGrupo(R"(det nItem="1")");
  g.wGrupo("prod");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  g.wAlerta("W01", "total", "", "x");
  // Only <infNFe> is left in the path; an empty Descricao still prints as "()".
  EXPECT_EQ(g.ListaDeAlertas.back(), "TAG:<infNFe> ID:W01/total() - x.");
  g.wGrupo("/infNFe");
  // The written XML keeps the attributes, and without IdentarXML no line breaks are added.
  EXPECT_EQ(g.ArquivoFormatoXML, R"(<infNFe><det nItem="1"><prod></prod></det></infNFe>)");
  g.wAlerta("Z", "z", "", "y");
  // With every group closed the path is empty, so the line begins "TAG: ".
  EXPECT_EQ(g.ListaDeAlertas.back(), "TAG: ID:Z/z() - y.");
}

TEST(Gerador, FecharGrupoComAtributosSoQuandoPedido) {
  // By default a group opened with attributes stays in the path when it
  // closes; with FecharGruposComAtributos it goes, with what was left after it.
  for (bool fechar : {false, true}) {
    // Each pass starts from a new generator, so the two settings do not share a path.
    TGerador g;
    g.FecharGruposComAtributos = fechar;
    g.wGrupo(R"(raiz versao="1")");
    g.wGrupo("a");
    g.wGrupo(R"(b k="2")");
    // A group ending in "/" enters the path and is never closed.
    g.wGrupo(R"(vazio k="3"/)");
    g.wGrupo("/b");
    g.wGrupo("/a");
    g.wAlerta("X", "x", "", "m");
    g.wGrupo("/raiz");
    g.wAlerta("Y", "y", "", "n");
    // With fechar, "/b" cuts the path at "<b k="2">", taking vazio with it. "/a" removes the plain
    // "<a>", and "/raiz" empties the path.
    if (fechar) {
      EXPECT_EQ(g.ListaDeAlertas[0], R"(TAG:<raiz versao="1"> ID:X/x() - m.)");
      EXPECT_EQ(g.ListaDeAlertas[1], "TAG: ID:Y/y() - n.");
    } else {
      EXPECT_EQ(g.ListaDeAlertas[1],
                R"(TAG:<raiz versao="1"><b k="2"><vazio k="3"/> ID:Y/y() - n.)");
    }
  }
}

TEST(Gerador, IdentacaoPorNivel) {
  TGerador g;
  // Each element goes on its own CRLF-ended line, indented TamanhoIdentacao (3) spaces per open
  // group, so c and d, two levels deep, get 6.
  g.Opcoes.IdentarXML = true;
  g.wGrupo("a");
  g.wGrupo("b");
  g.wCampo(T::tcStr, "", "c", 0, 5, 1, "x");
  // An empty value with min 0 takes the short empty form and raises no alert.
  g.wCampo(T::tcStr, "", "d", 0, 5, 1, "", "", true, R"(k="1")");
  g.wGrupo("/b");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<a>\r\n   <b>\r\n      <c>x</c>\r\n      <d/>\r\n   </b>\r\n</a>\r\n");
}

TEST(Gerador, OpcoesDeEscrita) {
  TGerador g;
  // With this option off, an empty field is written as an opening and closing pair that keeps its
  // attribute.
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  // Prefixo goes before every field and group name, in opening and closing tags alike.
  g.Prefixo = "ds:";
  g.wCampo(T::tcStr, "", "a", 0, 5, 1, "", "", true, R"(k="1")");
  // The spaces around the attribute text are trimmed to a single separating space.
  g.wCampo(T::tcStr, "", "b", 0, 5, 1, "v", "", true, R"( k="2" )");
  g.wGrupo("g");
  g.wGrupo("/g");
  EXPECT_EQ(g.ArquivoFormatoXML, R"(<ds:a k="1"></ds:a><ds:b k="2">v</ds:b><ds:g></ds:g>)");

  TGerador v;
  // SomenteValidar still checks and alerts but writes nothing.
  v.Opcoes.SomenteValidar = true;
  v.wCampo(T::tcStr, "X01", "campo", 1, 5, 1, "", "Campo");
  EXPECT_EQ(v.ArquivoFormatoXML, "");
  EXPECT_EQ(v.ListaDeAlertas.size(), 1u);

  TGerador sem;
  // With ParseTextoXML false the & is written unescaped.
  sem.wCampo(T::tcStr, "", "a", 0, 20, 1, "a&b", "", false);
  EXPECT_EQ(sem.ArquivoFormatoXML, "<a>a&b</a>");

  TGerador virgula;
  // Only the separator changes; no thousands grouping is added.
  virgula.Opcoes.DecimalChar = ',';
  virgula.wCampo(T::tcDe2, "", "a", 1, 15, 1, 1234.5);
  EXPECT_EQ(virgula.ArquivoFormatoXML, "<a>1234,50</a>");
}

// Decimal fields must read exactly as the platform's mask formatting,
// rounding cases and long fractions included.
TEST(Gerador, DecimaisComoAPlataforma) {
  // Fixed values include halfway cases, sums and fractions with no exact binary form, and very
  // large and very small magnitudes.
  std::vector<double> valores = {
      0.0,  2.675,     0.125,     1.005,     -1.005,        0.005,           -0.004,
      1e-9, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 123456789.125, 99999999999.995, 1e15,
      1e16, 4.35,      1.45,      8.325,     0.000049999,   1234.56785};
  // A xorshift step on a fixed seed gives the same 6000 extra values on every run: two per
  // iteration.
  uint64_t x = 88172645463325252ULL;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // x % 14 is 0..13, so escala runs from 1e-4 to 1e9.
    double escala = std::pow(10.0, static_cast<int>(x % 14) - 4);
    double v = static_cast<double>(x % 100000000) / 1e4 * escala;
    // Every third scaled value is made negative.
    valores.push_back(i % 3 == 0 ? -v : v);
    valores.push_back(static_cast<double>(x % 10000000) / 1000.0);  // three exact places
  }
  const std::pair<T, int> tipos[] = {{T::tcDe1, 1}, {T::tcDe2, 2}, {T::tcDe3, 3},  {T::tcDe4, 4},
                                     {T::tcDe6, 6}, {T::tcDe8, 8}, {T::tcDe10, 10}};
  for (double v : valores) {
    for (auto [tipo, casas] : tipos) {
      TGerador g;
      // min 0 adds no zero padding, so only the number formatting is compared.
      g.wCampo(tipo, "", "a", 0, 40, 1, v);
      // ASSERT stops at the first mismatch instead of reporting thousands; the message gives the
      // value and the place count.
      ASSERT_EQ(g.ArquivoFormatoXML,
                "<a>" + RealParaTexto(v, '.', MascaraDeDecimais(casas)) + "</a>")
          << RealParaTexto(v) << " com " << casas;
    }
  }
}

TEST(Gerador, SuprimirDecimais) {
  TGerador g;
  g.Opcoes.SuprimirDecimais = true;
  // A whole value loses its decimals, while 10.5 below keeps both places.
  g.wCampo(T::tcDe2, "", "a", 1, 15, 1, 10.0);
  g.wCampo(T::tcDe2, "", "b", 1, 15, 1, 10.5);
  // A whole value of three or more digits has no decimals to exceed.
  g.wCampo(T::tcDe2, "", "c", 1, 15, 1, 150.0);
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>10</a><b>10.50</b><c>150</c>");
  // None of the three exceeds max 15, so there is no alert.
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(Gerador, CNPJCPF) {
  struct Caso {
    std::string numero;
    bool obrigatorio, zeros;
    std::string xml;
    std::vector<std::string> alertas;
  };
  // Punctuation is removed before the digits are counted: 11 digits give CPF and 14 give CNPJ.
  // Five digits become a zero-padded CPF with an invalid alert. An empty optional number writes
  // nothing. Twelve digits without padding go out as CNPJ with two alerts, one for the element and
  // one for the pair.
  const Caso casos[] = {
      {"529.982.247-25", true, true, "<CPF>52998224725</CPF>", {}},
      {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
      {"12345",
       true,
       true,
       "<CPF>00000012345</CPF>",
       {"TAG: ID:C02a/CPF(CPF) - Conteúdo inválido."}},
      {"", false, true, "", {}},
      {"123456789012",
       true,
       false,
       "<CNPJ>123456789012</CNPJ>",
       {"TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.",
        "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
  };
  for (const Caso& c : casos) {
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", c.numero, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.numero;
    EXPECT_EQ(g.ListaDeAlertas, c.alertas) << c.numero;
  }

  // With a cPais other than 1058 the CNPJ is written as an empty element without alert. A CPF with
  // wrong check digits is still written but gets one alert.
  TGerador g;
  g.wCampoCNPJ("E02", "11222333000181", 1058, true);
  g.wCampoCNPJ("E02", "11222333000181", 105, true);
  g.wCampoCPF("E03", "529.982.247-25", 1058, false);
  g.wCampoCPF("E03", "52998224700", 1058, true);
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<CNPJ>11222333000181</CNPJ><CNPJ/><CPF>52998224725</CPF><CPF>52998224700</CPF>");
  EXPECT_EQ(g.ListaDeAlertas,
            std::vector<std::string>{"TAG: ID:E03/CPF(CPF) - Conteúdo inválido."});
}

TEST(Gerador, SalvarArquivoGuardaOsBytes) {
  auto pasta = std::filesystem::path(testing::TempDir()) / "gerador_salvar";
  std::filesystem::create_directories(pasta);
  TGerador g;
  // wTexto appends the fragment as given, accented bytes included.
  g.wTexto("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Ação</a>");
  ASSERT_TRUE(g.SalvarArquivo((pasta / "a.xml").string()));
  // The file holds exactly the text's bytes plus CRLF, with no re-encoding.
  EXPECT_EQ(LerArquivo((pasta / "a.xml").string()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Ação</a>\r\n");
  // A path under a missing directory makes SalvarArquivo throw EVEVuException rather than return
  // false.
  EXPECT_THROW(g.SalvarArquivo("/proc/nao/existe/a.xml"), EVEVuException);
  std::filesystem::remove_all(pasta);
}

TEST(Gerador, PreencheOTXTPeloLayout) {
  TGerador g;
  // Each layout line starts with a group ID in angle brackets, followed by one record and its
  // fields.
  g.LayoutArquivoTXT = {"<B01>     A|4.00|^ID^",     "<C01>     C|XNOME\xC2\xA8|IE\xC2\xA8",
                        "<C01>   C02|CNPJ\xC2\xA8",  "<C01>  C02A|CPF\xC2\xA8",
                        "<E01>     E|XNOME\xC2\xA8", "<H01>     H|NITEM\xC2\xA8|INFADPROD\xC2\xA8"};
  g.wGrupo("infNFe", "B01");
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", "11222333000181");
  // xNome fills the XNOME field of record C, so field names are matched regardless of case. IE was
  // never written and stays empty.
  g.wCampo(T::tcStr, "C03", "xNome", 1, 60, 1, "Loja");
  g.wGrupo("/emit");
  // The nItem attribute of the group fills the NITEM field of record H.
  g.wGrupo(R"(det nItem="1")", "H01");
  g.wGrupo("/det");
  g.wGrupo("/infNFe");
  // ^ID^ receives the ID passed here. Records with nothing written, C02A and E, do not appear, and
  // records are joined with CRLF without a trailing one.
  g.gtAjustarRegistros("NFe123");
  EXPECT_EQ(g.ArquivoFormatoTXT, "A|4.00|NFe123\r\nC|Loja|\r\nC02|11222333000181\r\nH|1|");
}

}  // namespace
}  // namespace nfe
