/*
 * Tests for TLeitor, a reader that pulls groups and typed fields out of an XML string by plain
 * text search on tag names. Most tests build a reader with Com, cut a group with rExtrai, and then
 * read fields from that group with rCampo. Other tests set the group directly with SetGrupo.
 * rCampo always reads whatever group the last rExtrai or SetGrupo left behind, so the order of
 * calls matters. The table-driven ValorTest runs each content conversion through rCampo, and the
 * last tests cover file loading, the group stack, the custom-field hook and a round trip with
 * TGerador.
 */
#include "model/leitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace nfe {
namespace {

using T = TpcnTipoCampo;

// Moves the text into the reader as its whole file, so every rExtrai starts from it.
TLeitor Com(std::string texto) {
  TLeitor l;
  l.SetArquivo(std::move(texto));
  return l;
}

// The fourth argument of rExtrai picks the occurrence, and the default picks the first. Lines and
// CRLF between items do not matter.
TEST(Leitor, ExtraiPorOcorrencia) {
  TLeitor l = Com("<r><a><b>1</b></a>\r\n<a><b>2</b></a></r>");
  EXPECT_EQ(l.rExtrai(1, "a"), "<a><b>1</b></a>");
  EXPECT_EQ(l.rCampo(T::tcInt, "b").AsInteger(), 1);
  EXPECT_EQ(l.rExtrai(1, "a", "", 2), "<a><b>2</b></a>");
  EXPECT_EQ(l.rCampo(T::tcInt, "b").AsInteger(), 2);
  // A missing third item returns empty and also empties the current group. That is why the field
  // read next gives 0 and not the stale 2.
  EXPECT_EQ(l.rExtrai(1, "a", "", 3), "");
  EXPECT_EQ(l.Grupo(), "");
  EXPECT_EQ(l.rCampo(T::tcInt, "b").AsInteger(), 0);
  // Going back to an earlier item after later ones.
  EXPECT_EQ(l.rExtrai(1, "a", "", 1), "<a><b>1</b></a>");
}

// A search for "det" must not stop at "<detPag", because the tag name has to end there. In the
// second reader no det exists, so the group is emptied and v reads empty.
TEST(Leitor, TagQueEhPrefixoDeOutraNaoCasa) {
  TLeitor l =
      Com(R"(<infNFe><det nItem="1"><v>1</v></det><pag><detPag><v>9</v></detPag></pag></infNFe>)");
  ASSERT_NE(l.rExtrai(1, "infNFe"), "");
  EXPECT_EQ(l.rExtrai(2, "det"), R"(<det nItem="1"><v>1</v></det>)");
  EXPECT_EQ(l.rExtrai(2, "det", "", 2), "");
  EXPECT_EQ(l.rExtrai(2, "detPag"), "<detPag><v>9</v></detPag>");

  TLeitor s = Com("<pag><detPag><v>9</v></detPag></pag>");
  EXPECT_EQ(s.rExtrai(1, "det"), "");
  EXPECT_EQ(s.rCampo(T::tcStr, "v").AsString(), "");
}

// The match is not balanced: the group ends at the first closing tag with its name, even when that
// tag closes an inner group of the same name.
TEST(Leitor, GruposAninhadosDeMesmoNome) {
  // The group ends at the first (inner) closing tag.
  TLeitor l = Com("<g><x>1</x><g><y>2</y></g><z>3</z></g>");
  EXPECT_EQ(l.rExtrai(1, "g"), "<g><x>1</x><g><y>2</y></g>");
  // Another closing tag cuts the group there.
  EXPECT_EQ(l.rExtrai(1, "g", "x"), "<g><x>1</x>");
}

// rExtrai matches the tag's case exactly, so "ide" misses "IDE". rCampo trims the field name and
// ignores its case, so " xnome " finds xNome.
TEST(Leitor, ExtraiComCaixaLeCampoSemCaixa) {
  TLeitor l = Com("<IDE><xNome>Loja</xNome></IDE>");
  EXPECT_EQ(l.rExtrai(1, "ide"), "");
  l.SetGrupo(l.Arquivo());
  EXPECT_EQ(l.rCampo(T::tcStr, " xnome ").AsString(), "Loja");
}

// Level n searches inside the group cut at level n-1. After a failed level 3, level 4 has no
// parent to search, so it returns empty.
TEST(Leitor, NivelAusenteNaoDeixaTextoVelho) {
  TLeitor l =
      Com("<det><imposto><IPI><IPITrib><vIPI>5.00</vIPI></IPITrib></IPI></imposto></det>"
          "<det><imposto><ICMS/></imposto></det>");
  ASSERT_NE(l.rExtrai(1, "det", "", 1), "");
  ASSERT_NE(l.rExtrai(2, "imposto"), "");
  ASSERT_NE(l.rExtrai(3, "IPI"), "");
  ASSERT_NE(l.rExtrai(4, "IPITrib"), "");
  ASSERT_NE(l.rExtrai(1, "det", "", 2), "");
  ASSERT_NE(l.rExtrai(2, "imposto"), "");
  EXPECT_EQ(l.rExtrai(3, "IPI"), "");
  // The second item has no IPI: its IPITrib must not come from the first.
  EXPECT_EQ(l.rExtrai(4, "IPITrib"), "");
  EXPECT_EQ(l.rCampo(T::tcDe2, "vIPI").AsFloat(), 0.0);
}

// Attributes inside a field's opening tag are skipped. The third argument of rCampo is a stop tag:
// the search ends at its opening tag, so fields before it are found and fields inside or after it
// are not.
TEST(Leitor, CampoComAtributoEParada) {
  TLeitor l = Com(R"(<g><v a="1">1.50</v></g>)");
  l.rExtrai(1, "g");
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, "v").AsFloat(), 1.5);

  l.SetGrupo("<emit><xNome>A</xNome><enderEmit><CNPJ>1</CNPJ></enderEmit></emit>");
  EXPECT_EQ(l.rCampo(T::tcStr, "CNPJ", "enderEmit").AsString(), "");
  EXPECT_EQ(l.rCampo(T::tcStr, "CNPJ").AsString(), "1");
  EXPECT_EQ(l.rCampo(T::tcStr, "xNome", "enderEmit").AsString(), "A");
  l.SetGrupo(R"(<emit><v a="1">7</v><enderEmit/></emit>)");
  EXPECT_EQ(l.rCampo(T::tcStr, "v", "enderEmit").AsString(), "7");
  l.SetGrupo(R"(<emit><enderEmit></enderEmit><v a="1">7</v></emit>)");
  EXPECT_EQ(l.rCampo(T::tcStr, "v", "enderEmit").AsString(), "");
}

// When both are present, CNPJ wins over CPF, whatever the order in the group.
TEST(Leitor, CNPJOuCPF) {
  TLeitor l;
  l.SetGrupo("<dest><CPF>52998224725</CPF></dest>");
  EXPECT_EQ(l.rCampoCNPJCPF(), "52998224725");
  l.SetGrupo("<dest><CNPJ>11222333000181</CNPJ><CPF>1</CPF></dest>");
  EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
}

// One conversion case: its name, the field type, the raw content and the value expected as a
// double.
struct CasoValor {
  const char* nome;
  T tipo;
  std::string conteudo;
  double esperado;
};
// Listed by name, so the test names are the same in every build.
void PrintTo(const CasoValor& caso, std::ostream* os) { *os << caso.nome; }

// A TDateTime with zero milliseconds.
TDateTime DH(int a, int m, int d, int h, int n, int s) {
  return EncodeDateTime(a, m, d, h, n, s, 0);
}

// Some outcomes worth knowing: tcInt drops the minus sign and any point, and gives 0 past 32 bits,
// while tcInt64 keeps 9000000000. tcDe2 reads "1.234,56" as 1234.56, with the point as a thousands
// mark and the comma as the decimal mark, yet reads "12.5" as 12.5. Empty or unreadable content
// gives 0.
const CasoValor kValores[] = {
    {"DatHorComFuso", T::tcDatHor, "2023-03-07T16:13:00-03:00", DH(2023, 3, 7, 16, 13, 0)},
    {"DatHorBarraEspaco", T::tcDatHor, "07/03/2023 16:13:00", DH(2023, 3, 7, 16, 13, 0)},
    {"DatHorBarraT", T::tcDatHor, "07/03/2023T16:13:00", DH(2023, 3, 7, 16, 13, 0)},
    {"DatHorBarraJunto", T::tcDatHor, "07/03/202316:13:00", DH(2023, 3, 7, 16, 13, 0)},
    {"DatHorSemSegundos", T::tcDatHor, "2023-03-07T16:13", DH(2023, 3, 7, 16, 13, 0)},
    {"DatHorVazio", T::tcDatHor, "", 0},
    {"Dat", T::tcDat, "2023-03-07", DH(2023, 3, 7, 0, 0, 0)},
    {"Hor", T::tcHor, "16:13:05", EncodeTime(16, 13, 5, 0)},
    {"DatVcto", T::tcDatVcto, "07/03/2023", DH(2023, 3, 7, 0, 0, 0)},
    {"DatCFe", T::tcDatCFe, "20230307", DH(2023, 3, 7, 0, 0, 0)},
    {"HorCFe", T::tcHorCFe, "161305", EncodeTime(16, 13, 5, 0)},
    {"DatHorCFe", T::tcDatHorCFe, "20230307161305", DH(2023, 3, 7, 16, 13, 5)},
    {"IntNegativoPerdeSinal", T::tcInt, "-12", 12},
    {"IntPontoCai", T::tcInt, "1.234", 1234},
    {"IntVazio", T::tcInt, "", 0},
    {"IntForaDe32Bits", T::tcInt, "9000000000", 0},
    {"Int64", T::tcInt64, "9000000000", 9000000000.0},
    {"De2Milhar", T::tcDe2, "1.234,56", 1234.56},
    {"De2Ponto", T::tcDe2, "12.5", 12.5},
    {"De2Ilegivel", T::tcDe2, "abc", 0},
};

class ValorTest : public testing::TestWithParam<CasoValor> {};

// Each case wraps its content as <g><v>...</v></g> and compares AsFloat within 1e-9, so dates and
// times are compared as numbers.
TEST_P(ValorTest, ConverteOConteudo) {
  const CasoValor& c = GetParam();
  TLeitor l;
  l.SetGrupo("<g><v>" + c.conteudo + "</v></g>");
  EXPECT_NEAR(l.rCampo(c.tipo, "v").AsFloat(), c.esperado, 1e-9);
}

// Each generated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Tabela, ValorTest, testing::ValuesIn(kValores),
                         [](const auto& info) { return std::string(info.param.nome); });

// A date-time without its time, with month 13, with letters in the day, or with only a year raises
// EVEVuException. For the four types listed, "x" raises with a message that names the tag in upper
// case, followed by the content. Levels 0 and 11 are refused by rExtrai.
TEST(Leitor, ConteudoInvalidoLevanta) {
  TLeitor l;
  for (const char* conteudo :
       {"2023-03-07", "2023-13-07T10:00:00", "ab/03/2023 10:00:00", "2023"}) {
    l.SetGrupo(std::string("<v>") + conteudo + "</v>");
    EXPECT_THROW(l.rCampo(T::tcDatHor, "v"), EVEVuException) << conteudo;
  }
  l.SetGrupo("<v>x</v>");
  for (T t : {T::tcBoolStr, T::tcStrOrig, T::tcNumStr, T::tcDe1}) {
    try {
      l.rCampo(t, "v");
      ADD_FAILURE();
    } catch (const EVEVuException& e) {
      EXPECT_EQ(e.Message(), "Tag <V> com conteúdo inválido. x");
    }
  }
  EXPECT_THROW(l.rExtrai(0, "v"), EVEVuException);
  EXPECT_THROW(l.rExtrai(11, "v"), EVEVuException);
}

// With FloatIsIntString, the digits carry the decimals implied by the type: tcDe2 turns 12345 into
// 123.45.
TEST(Leitor, DecimaisComoDigitos) {
  TLeitor l;
  l.FloatIsIntString = true;
  l.SetGrupo("<v>12345</v>");
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, "v").AsFloat(), 123.45);
}

// tcStr keeps CDATA content as written and decodes references until none is left ("&amp;lt;"
// becomes "<"), including hex character references. tcEsp returns the raw content.
TEST(Leitor, TextoDecodificado) {
  TLeitor l;
  l.SetGrupo("<g><a><![CDATA[x &amp; y]]></a><b>&amp;lt;</b><c>&#x41;</c><d>Ação</d></g>");
  EXPECT_EQ(l.rCampo(T::tcStr, "a").AsString(), "x &amp; y");
  EXPECT_EQ(l.rCampo(T::tcStr, "b").AsString(), "<");
  EXPECT_EQ(l.rCampo(T::tcStr, "c").AsString(), "A");
  EXPECT_EQ(l.rCampo(T::tcStr, "d").AsString(), "Ação");
  EXPECT_EQ(l.rCampo(T::tcEsp, "b").AsString(), "&amp;lt;");
}

// The tag argument may include "<", and a trailing "=" on the attribute name is accepted. Single
// quotes and entities are handled. A missing tag, an empty name or an unterminated value gives an
// empty result.
TEST(Leitor, Atributos) {
  TLeitor l;
  l.SetGrupo(R"(<infNFe versao="4.00" Id="NFe123"><obsCont xCampo='a &amp; b'/></infNFe>)");
  EXPECT_EQ(l.rAtributo("Id", "infNFe"), "NFe123");
  EXPECT_EQ(l.rAtributo("versao="), "4.00");
  EXPECT_EQ(l.rAtributo("xCampo", "obsCont"), "a & b");
  EXPECT_EQ(l.rAtributo("nItem", "det"), "");
  EXPECT_EQ(l.rAtributo("", "det"), "");
  l.SetGrupo(R"(<a x=1 y="2">)");
  EXPECT_EQ(l.rAtributo("x"), "2");
  l.SetGrupo(R"(<a Id="NFe1"><b Id="NFe2"/></a>)");
  EXPECT_EQ(l.rAtributo("Id", "<b"), "NFe2");
  l.SetGrupo(R"(<a Id="sem fim)");
  EXPECT_EQ(l.rAtributo("Id"), "");
}

// The document is cut at every length from 0 to its full size, and every reader call is run on
// each cut. Only the date-time read may throw, so only it is wrapped in a try block.
TEST(Leitor, EntradaTruncadaOuDesbalanceada) {
  // Whatever the cut, nothing reads out of bounds (the sanitizer run checks).
  const std::string doc =
      R"(<nfeProc><NFe><infNFe Id="NFe1"><det nItem="1"><prod><vProd>1.00</vProd></prod></det>)"
      R"(<total><vNF>1.00</vNF></total></infNFe></NFe><protNFe><dhRecbto>2023-03-07T10:00:00</dhRecbto></protNFe></nfeProc>)";
  for (size_t n = 0; n <= doc.size(); ++n) {
    TLeitor l = Com(doc.substr(0, n));
    for (const char* tag : {"infNFe", "det", "prod", "total", "protNFe", "nfeProc"}) {
      for (int item = 1; item <= 2; ++item) {
        l.rExtrai(1, tag, "", item);
        l.rExtrai(2, "prod");
        l.rAtributo("Id", "infNFe");
        l.rCampo(T::tcStr, "vProd");
        l.rCampo(T::tcDe2, "vNF", "total");
        l.rCampoCNPJCPF();
        try {
          l.rCampo(T::tcDatHor, "dhRecbto");
        } catch (const EVEVuException&) {
        }
      }
    }
  }
  // The group ends at the first </a>, so b is never closed inside it. The unclosed second <a>
  // gives no item, and an occurrence of INT_MAX is simply not found.
  TLeitor l = Com("<a><b>1</a></b><a>");
  EXPECT_EQ(l.rExtrai(1, "a"), "<a><b>1</a>");
  EXPECT_EQ(l.rCampo(T::tcStr, "b").AsString(), "");
  EXPECT_EQ(l.rExtrai(1, "a", "", 2), "");
  EXPECT_EQ(l.rExtrai(1, "b", "", 2147483647), "");
}

// GroupStore pushes the current group. GroupRestore(false) copies the top entry back without
// popping it, and GroupRestore(true) pops it. With nothing stored, the group stays equal to the
// file.
TEST(Leitor, PilhaDeGrupos) {
  TLeitor l = Com("<doc/>");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo(), "<doc/>");
  l.SetGrupo("A");
  l.GroupStore();
  l.SetGrupo("B");
  l.GroupStore();
  l.SetGrupo("C");
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo(), "B");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo(), "B");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo(), "A");
}

// The result is the 1-based start of the last match: "aa" in "aaa" last starts at index 1, so the
// result is 2. It is 0 when there is no match or the pattern is empty.
TEST(Leitor, PosLast) {
  EXPECT_EQ(TLeitor::PosLast("aa", "aaa"), 2u);
  EXPECT_EQ(TLeitor::PosLast("x", "aaa"), 0u);
  EXPECT_EQ(TLeitor::PosLast("", "aaa"), 0u);
}

// Loading from a path yields UTF-8 with CRLF line ends and a final CRLF. It removes a UTF-8
// signature, converts ANSI bytes and decodes UTF-16 with a byte-order mark. A missing file throws,
// while loading from a stream keeps the text unchanged.
TEST(Leitor, CarregarArquivoMantemUtf8) {
  auto pasta = std::filesystem::path(testing::TempDir()) / "leitor_carregar";
  std::filesystem::create_directories(pasta);
  const std::string sem = (pasta / "sem_bom.xml").string();
  const std::string com = (pasta / "com_bom.xml").string();
  const std::string ansi = (pasta / "ansi.xml").string();
  const std::string utf16 = (pasta / "utf16.xml").string();
  GravarEmArquivo(sem, "<a>Ação</a>\n<b/>");
  GravarEmArquivo(com, "\xEF\xBB\xBF<a>Ação</a>");
  GravarEmArquivo(ansi, "<a>A\xE7\xE3o</a>");
  // The length is given because the literal holds NUL bytes, where a plain C string would end.
  GravarEmArquivo(utf16, std::string("\xFF\xFE<\0a\0>\0\xE7\0/\0", 12));
  TLeitor l;
  EXPECT_TRUE(l.CarregarArquivo(sem));
  EXPECT_EQ(l.Arquivo(), "<a>Ação</a>\r\n<b/>\r\n");
  l.CarregarArquivo(com);
  EXPECT_EQ(l.Arquivo(), "<a>Ação</a>\r\n");
  l.CarregarArquivo(ansi);
  EXPECT_EQ(l.Arquivo(), "<a>Ação</a>\r\n");
  l.CarregarArquivo(utf16);
  EXPECT_EQ(l.Arquivo(), "<a>ç/\r\n");
  EXPECT_THROW(l.CarregarArquivo((pasta / "nao_existe.xml").string()), EVEVuException);
  std::istringstream stream("<x>1</x>\n");
  l.CarregarArquivo(stream);
  EXPECT_EQ(l.Arquivo(), "<x>1</x>\n");
  std::filesystem::remove_all(pasta);
}

// The hook receives the tag in upper case and the content trimmed. When it sets tratado, its value
// replaces the normal conversion; other tags convert as usual. It is cleared at the end so later
// tests never see it.
TEST(Leitor, CampoPersonalizado) {
  rCampoPersonalizado = [](T, const std::string& tag, const std::string& conteudo, TValorLido& r,
                           bool& tratado) {
    if (tag == "V") {
      r = TValorLido::DeTexto("[" + conteudo + "]");
      tratado = true;
    }
  };
  TLeitor l;
  l.SetGrupo("<v> 1 </v><w>2</w>");
  EXPECT_EQ(l.rCampo(T::tcInt, "v").AsString(), "[1]");
  EXPECT_EQ(l.rCampo(T::tcInt, "w").AsInteger(), 2);
  rCampoPersonalizado = nullptr;
}

// TGerador's output is read back by TLeitor. The "&" survives the round trip, the accent in natOp
// does not, and the currency, date-time and integer come back equal.
TEST(Leitor, RoundTripComOGerador) {
  TGerador g;
  g.wGrupo("ide");
  g.wCampo(T::tcStr, "", "natOp", 1, 60, 1, "Venda de mercadoria & serviço");
  g.wCampo(T::tcDe2, "", "vNF", 1, 15, 1, Currency(1234.5));
  g.wCampo(T::tcDatHor, "", "dhEmi", 19, 19, 1, DH(2023, 3, 7, 16, 13, 0));
  g.wCampo(T::tcInt, "", "nNF", 1, 9, 1, 42);
  g.wGrupo("/ide");
  TLeitor l = Com(g.ArquivoFormatoXML);
  ASSERT_NE(l.rExtrai(1, "ide"), "");
  EXPECT_EQ(l.rCampo(T::tcStr, "natOp").AsString(), "Venda de mercadoria & servico");
  EXPECT_EQ(l.rCampo(T::tcDe2, "vNF").AsCurrency(), Currency(1234.5));
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDatHor, "dhEmi").AsDateTime(), DH(2023, 3, 7, 16, 13, 0));
  EXPECT_EQ(l.rCampo(T::tcInt, "nNF").AsInteger(), 42);
}

}  // namespace
}  // namespace nfe
