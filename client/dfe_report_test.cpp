/*
 * Exercises the print-out base classes with gtest. The tests cover defaults, clamped and ignored
 * setter inputs, the split of a full file name between PathPDF and NomeDocumento, number
 * formatting, the two-way link with the NF-e component and its teardown, the not-implemented print
 * operations, and the text helpers on filled invoices. ImpressaoTest adds a recording print-out to
 * the base fixture and uses that fixture's component, log and NovaNota to check that each of the
 * component's print requests reaches the linked print-out, or is refused when none is linked. Most
 * tests are table-driven and stream their input into the failure message, so a failing row can be
 * found.
 */
#include "client/dfe_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/testing/componente_de_teste.h"
#include "client/testing/entregas_de_teste.h"
#include "client/testing/servicos_de_teste.h"
#include "client/vevu_nfe.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace nfe {
namespace {

// A fiscal component of another kind than NF-e.
class TOutroDFe : public TVEVuDFe {
 public:
  // The class only has to be a TVEVuDFe that is not a TVEVuNFe, so the link setter's type check
  // can be hit.
  TOutroDFe() { Inicializar(); }
};

// A print-out that prints nothing but remembers what it was asked.
class TDANFeDeTeste : public TVEVuDFeDANFeReport {
 public:
  std::string ClassName() const override { return "TDANFeDeTeste"; }
  // Records Cancelada() at print time, because ImprimirDANFECancelado clears the flag before
  // returning and the caller could not see it otherwise.
  void ImprimirDANFE(const TNFe*) override { canceladaAoImprimir = Cancelada(); }
  bool canceladaAoImprimir = false;
};

TEST(DFeReportTest, StartsWithItsDefaults) {
  TVEVuDFeDANFeReport r;
  EXPECT_FALSE(r.UsaSeparadorPathPDF());
  EXPECT_EQ(r.Impressora(), "");
  EXPECT_EQ(r.NumCopias(), 1);
  EXPECT_FALSE(r.MostraSetup());
  EXPECT_TRUE(r.MostraPreview());
  EXPECT_TRUE(r.MostraStatus());
  EXPECT_EQ(r.Logo(), "");
  // Sistema is only checked for being non-empty, so the default text can change without breaking
  // the test.
  EXPECT_FALSE(r.Sistema().empty());
  EXPECT_EQ(r.Usuario() + r.Site() + r.Email() + r.NomeDocumento() + r.ArquivoPDF(), "");
  EXPECT_EQ(r.MargemInferior(), 8);
  EXPECT_EQ(r.MargemSuperior(), 8);
  EXPECT_EQ(r.MargemEsquerda(), 6);
  // Exact comparison of doubles works here because both sides come from the same literal 5.1.
  EXPECT_EQ(r.MargemDireita(), 5.1);
  EXPECT_EQ(r.CasasDecimais().Name(), "CasasDecimais");
  EXPECT_EQ(r.CasasDecimais().Formato(), TDetFormato::tdetInteger);
  EXPECT_EQ(r.CasasDecimais().qCom(), 2);
  EXPECT_EQ(r.CasasDecimais().vUnCom(), 2);
  EXPECT_EQ(r.CasasDecimais().MaskqCom(), ",0.00");
  EXPECT_EQ(r.CasasDecimais().MaskvUnCom(), ",0.00");
  EXPECT_FALSE(r.ExpandeLogoMarca());
  const TExpandeLogoMarcaConfig& logo = r.ExpandeLogoMarcaConfig();
  EXPECT_EQ(logo.Name(), "ExpandeLogoMarcaConfig");
  EXPECT_EQ(logo.Altura + logo.Esquerda + logo.Topo + logo.Largura, 0);
  EXPECT_FALSE(logo.Dimensionar);
  EXPECT_TRUE(logo.Esticar);
  EXPECT_FALSE(r.AlterarEscalaPadrao());
  EXPECT_EQ(r.NovaEscala(), 96);

  EXPECT_EQ(r.VEVuNFe(), nullptr);
  EXPECT_FALSE(r.ImprimeTotalLiquido());
  EXPECT_EQ(r.Protocolo(), "");
  EXPECT_FALSE(r.Cancelada());
  EXPECT_FALSE(r.ImprimeCodigoEan());
  EXPECT_TRUE(r.ImprimeInfContr());
  EXPECT_FALSE(r.ExibeICMSDesoneradoComoDesconto());
  EXPECT_EQ(r.vTribFed() + r.vTribEst() + r.vTribMun(), Currency(0));
  EXPECT_EQ(r.FonteTributos() + r.ChaveTributos(), "");
  EXPECT_EQ(r.ImprimeTributos(), TpcnTributos::trbNormal);
  EXPECT_TRUE(r.QuebraLinhaEmDetalhamentos());
  EXPECT_FALSE(r.ExibeTotalTributosItem());
  EXPECT_EQ(r.ExibeInforAdicProduto(), TinfAdcProd::infDescricao);
  EXPECT_FALSE(r.ImprimeNomeFantasia());
  EXPECT_EQ(r.TipoDANFE(), TpcnTipoImpressao::tiRetrato);
  EXPECT_FALSE(r.ImprimeXPedNItemPed());
}

TEST(DFeReportTest, SettersKeepTheirLimits) {
  TVEVuDFeReport r;
  struct {
    int dado, qCom, vUnCom;
  } const casas[] = {{7, 4, 7}, {-1, 0, 0}, {3, 3, 3}, {11, 4, 10}};
  for (const auto& c : casas) {
    r.CasasDecimais().qCom(c.dado);
    r.CasasDecimais().vUnCom(c.dado);
    EXPECT_EQ(r.CasasDecimais().qCom(), c.qCom) << c.dado;
    EXPECT_EQ(r.CasasDecimais().vUnCom(), c.vUnCom) << c.dado;
  }
  r.NumCopias(3);
  // The negative count is dropped, so the earlier 3 survives; 0 is then accepted.
  r.NumCopias(-2);
  EXPECT_EQ(r.NumCopias(), 3);
  r.NumCopias(0);
  EXPECT_EQ(r.NumCopias(), 0);
  r.MargemEsquerda(0);  // a running program stores a zero margin as well
  EXPECT_EQ(r.MargemEsquerda(), 0);
}

TEST(DFeReportTest, PathAndDocumentNameSplitAFullFileName) {
  struct {
    const char* caminho;  // set into PathPDF, then
    const char* nome;     // set into NomeDocumento ("" leaves it alone)
    const char* pasta;
    const char* documento;
  } const casos[] = {
      {"  /dados/pdf  ", "", "/dados/pdf/", ""},
      {"/dados/pdf/nota 101.pdf", "", "/dados/pdf/", "nota 101.pdf"},
      {"/dados/pdf/", "danfe", "/dados/pdf/", "danfe.pdf"},
      {"/dados/pdf/", "/outra/pasta/danfe.PDF", "/outra/pasta/", "danfe.PDF"},
      {"/dados/pdf/", "  ", "/dados/pdf/", ""},
      {"nota.pdf", "", "", "nota.pdf"},
  };
  // A fresh print-out for each row keeps names and folders from leaking between cases.
  for (const auto& c : casos) {
    TVEVuDFeReport r;
    r.PathPDF(c.caminho);
    if (*c.nome) r.NomeDocumento(c.nome);
    // An empty expected folder stands for the fallback, the program folder plus "pdf/", which the
    // getter returns when the stored folder is blank.
    const std::string pasta = *c.pasta ? c.pasta : PastaDoPrograma() + "pdf/";
    EXPECT_EQ(r.PathPDF(), pasta) << c.caminho << " | " << c.nome;
    EXPECT_EQ(r.NomeDocumento(), c.documento) << c.caminho << " | " << c.nome;
  }
  TVEVuDFeReport r;
  r.NomeDocumento("danfe.pdf");
  r.NomeDocumento("/pasta/");  // a folder alone moves the folder, keeps the name
  EXPECT_EQ(r.NomeDocumento(), "danfe.pdf");
  EXPECT_EQ(r.PathPDF(), "/pasta/");
}

TEST(DFeReportTest, NumbersFollowTheDecimalSettings) {
  TVEVuDFeReport r;
  struct {
    double valor;
    bool forcar;
    const char* esperado;
  } const quantidades[] = {
      {3, false, "3"},       {3, true, "3,00"},
      {3.5, false, "3,50"},  {1234.5, false, "1.234,50"},
      {0.125, true, "0,13"}, {-2.5, false, "-2,50"},
  };
  // With default settings (integer format, two decimals), 0.125 forced rounds to "0,13" and whole
  // values that are not forced print bare.
  for (const auto& q : quantidades)
    EXPECT_EQ(r.FormatarQuantidade(q.valor, q.forcar), q.esperado) << q.valor;

  r.CasasDecimais().qCom(4);
  r.CasasDecimais().vUnCom(3);
  // 1.5 has a fraction, so qCom 4 applies even without forcing.
  EXPECT_EQ(r.FormatarQuantidade(1.5, false), "1,5000");
  EXPECT_EQ(r.FormatarValorUnitario(1234.5678), "1.234,568");

  r.CasasDecimais().Formato(TDetFormato::tdetMascara);
  r.CasasDecimais().MaskqCom("0.000");
  r.CasasDecimais().MaskvUnCom(",0.0");
  // With the mask format the masks replace qCom and vUnCom; "0.000" has no thousands grouping, so
  // 1234.5 gives "1234,500", while 7 still takes the whole-number shortcut.
  EXPECT_EQ(r.FormatarQuantidade(1234.5, false), "1234,500");
  EXPECT_EQ(r.FormatarQuantidade(7, false), "7");
  EXPECT_EQ(r.FormatarValorUnitario(1234.56), "1.234,6");
}

TEST(DFeReportTest, LinkToTheComponentStaysInStep) {
  auto componente = std::make_unique<TVEVuNFe>();
  TVEVuDFeDANFeReport primeiro;
  // Linking from the print-out side sets the component's DANFE too; repeating the call returns
  // early at the equality check.
  primeiro.VEVuNFe(componente.get());
  EXPECT_EQ(componente->DANFE(), &primeiro);
  primeiro.VEVuNFe(componente.get());  // the same link again changes nothing
  EXPECT_EQ(componente->DANFE(), &primeiro);

  {
    TVEVuDFeDANFeReport segundo;
    // Linking a second print-out from the component side unlinks the first and points the second
    // back at the component.
    componente->DANFE(&segundo);
    EXPECT_EQ(segundo.VEVuNFe(), componente.get());
    EXPECT_EQ(primeiro.VEVuNFe(), nullptr);
  }
  // Leaving the block destroys segundo, whose destructor clears the component's DANFE.
  EXPECT_EQ(componente->DANFE(), nullptr);  // the second print-out went away

  TVEVuNFe outro;
  primeiro.VEVuNFe(componente.get());
  // Switching to another component clears the old component's DANFE and sets the new one's;
  // linking null then clears the current one.
  primeiro.VEVuNFe(&outro);
  EXPECT_EQ(componente->DANFE(), nullptr);
  EXPECT_EQ(outro.DANFE(), &primeiro);
  primeiro.VEVuNFe(nullptr);
  EXPECT_EQ(outro.DANFE(), nullptr);

  primeiro.VEVuNFe(componente.get());
  componente.reset();
  // Destroying the component clears the print-out's pointer, so the print-out is not left pointing
  // at a destroyed object.
  EXPECT_EQ(primeiro.VEVuNFe(), nullptr);
}

TEST(DFeReportTest, LinkRefusesAComponentOfAnotherKind) {
  TVEVuNFe componente;
  TVEVuDFeDANFeReport r;
  r.VEVuNFe(&componente);
  TOutroDFe outro;
  try {
    // TOutroDFe fails the dynamic_cast, so the setter throws before touching either side; the
    // checks after the catch confirm both sides still hold the first component.
    r.VEVuNFe(&outro);
    FAIL() << "aceitou um componente que não é de NF-e";
  } catch (const EVEVuNFeException& e) {
    EXPECT_STREQ(e.what(), "VEVuDANFE.NFE deve ser do tipo TVEVuNFe");
  }
  EXPECT_EQ(r.VEVuNFe(), &componente);
  EXPECT_EQ(componente.DANFE(), &r);
}

TEST(DFeReportTest, BasePrintOperationsAreNotImplemented) {
  TVEVuDFeDANFeReport r;
  std::ostringstream s;
  // The cancelled print expects the ImprimirDANFE message because it delegates to ImprimirDANFE;
  // the stream overloads report the same names as their file counterparts.
  const std::vector<std::pair<std::string, std::function<void()>>> operacoes = {
      {"ImprimirDANFE", [&] { r.ImprimirDANFE(); }},
      {"ImprimirDANFE", [&] { r.ImprimirDANFECancelado(); }},
      {"ImprimirDANFEResumido", [&] { r.ImprimirDANFEResumido(); }},
      {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(); }},
      {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(s); }},
      {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(); }},
      {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(s); }},
      {"ImprimirEVENTO", [&] { r.ImprimirEVENTO(); }},
      {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(); }},
      {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(s); }},
      {"ImprimirINUTILIZACAO", [&] { r.ImprimirINUTILIZACAO(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(); }},
      {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(s); }},
  };
  for (const auto& [nome, operacao] : operacoes) {
    try {
      operacao();
      ADD_FAILURE() << nome << " não levantou erro";
    } catch (const EVEVuNFeException& e) {
      EXPECT_EQ(e.what(), nome + " não implementado em: TVEVuDFeDANFeReport");
    }
    // Checked after every operation, including the cancelled print that throws, to show the flag
    // is also cleared on the exception path.
    EXPECT_FALSE(r.Cancelada()) << nome;
  }

  TDANFeDeTeste derivado;
  // In a print-out that overrides ImprimirDANFE the cancelled print succeeds, with the flag true
  // during the print and false afterwards.
  derivado.ImprimirDANFECancelado();
  EXPECT_TRUE(derivado.canceladaAoImprimir);
  EXPECT_FALSE(derivado.Cancelada());
  EXPECT_THROW(derivado.ImprimirEVENTO(), EVEVuNFeException);
  try {
    derivado.ImprimirEVENTO();
  } catch (const EVEVuNFeException& e) {
    // The message carries the derived ClassName, because ErroNaoImplementado asks the virtual
    // method.
    EXPECT_STREQ(e.what(), "ImprimirEVENTO não implementado em: TDANFeDeTeste");
  }
}

TEST(DFeReportTest, PdfFolderFollowsTheLinkedComponentsFileOrder) {
  // mkdtemp replaces the X's in place, so base names a fresh folder for this run; remove_all
  // deletes it at the end.
  char modelo[] = "/tmp/nfe_danfe_XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string base = std::string(modelo) + "/";

  TVEVuNFe componente;
  TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
  // With these four flags on, the expected path below holds an issuer-document segment, a month
  // segment and the model literal.
  arquivos.SepararPorCNPJ(true);
  arquivos.SepararPorMes(true);
  arquivos.AdicionarLiteral(true);
  arquivos.EmissaoPathNFe(true);
  TVEVuDFeDANFeReport r;
  r.PathPDF(base);
  r.UsaSeparadorPathPDF(true);
  // The adjustment applies only once a component is linked and holds an invoice; until then
  // UsaSeparadorPathPDF changes nothing visible.
  EXPECT_EQ(r.PathPDF(), base);  // no component linked yet

  r.VEVuNFe(&componente);
  EXPECT_EQ(r.PathPDF(), base);  // no invoice loaded yet
  testing::PreencherNFCeUmItem(componente.NotasFiscais().Add().NFe());
  // The folder now follows the first invoice, whose model literal is NFCe; the next check shows
  // the folder also exists on disk after this read.
  EXPECT_EQ(r.PathPDF(), base + "11222333000181/202612/NFCe/");
  EXPECT_TRUE(PastaExiste(base + "11222333000181/202612/NFCe"));

  r.UsaSeparadorPathPDF(false);
  // With the option off, the stored folder comes back untouched even though a component and an
  // invoice are present.
  EXPECT_EQ(r.PathPDF(), base);
  std::filesystem::remove_all(modelo);
}

// --- the component's print hand-offs ----------------------------------------------

class ImpressaoTest : public testing::ServicosAutoridadeTest {
 protected:
  // Recording print-out whose results are read back through Impressos, canceladaAoImprimir and the
  // stream contents.
  testing::TImpressaoDeTeste impressao;
};

TEST_F(ImpressaoTest, WithoutAPrintOutEveryHandOffIsRefused) {
  // No print-out is linked in this test, so every print request below must be refused.
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  TNotasFiscais& notas = componente.NotasFiscais();
  std::ostringstream s;
  // The invoice's and the collection's refusals are exceptions of their own;
  // the component's go through its log first.
  struct TCaso {
    std::string nome;
    std::function<void()> f;
    std::string mensagem;
    bool logado;
  };
  // The invoice's own print calls expect the missing-DANFCe message; the collection's and the
  // component's calls expect the missing-DANFE one.
  const std::string danfce = "Componente DANFCe não associado.";
  const std::string danfe = "Componente DANFE não associado.";
  const TCaso casos[] = {
      {"nota Imprimir", [&] { nota.Imprimir(); }, danfce, false},
      {"nota ImprimirPDF", [&] { nota.ImprimirPDF(); }, danfce, false},
      {"nota ImprimirPDF(stream)", [&] { nota.ImprimirPDF(s); }, danfce, false},
      {"Imprimir", [&] { notas.Imprimir(); }, danfe, false},
      {"ImprimirCancelado", [&] { notas.ImprimirCancelado(); }, danfe, false},
      {"ImprimirResumido", [&] { notas.ImprimirResumido(); }, danfe, false},
      {"ImprimirPDF", [&] { notas.ImprimirPDF(); }, danfe, false},
      {"ImprimirPDF(stream)", [&] { notas.ImprimirPDF(s); }, danfe, false},
      {"ImprimirResumidoPDF", [&] { notas.ImprimirResumidoPDF(); }, danfe, false},
      {"ImprimirResumidoPDF(stream)", [&] { notas.ImprimirResumidoPDF(s); }, danfe, false},
      {"ImprimirEvento", [&] { componente.ImprimirEvento(); }, danfe, true},
      {"ImprimirEventoPDF", [&] { componente.ImprimirEventoPDF(); }, danfe, true},
      {"ImprimirInutilizacao", [&] { componente.ImprimirInutilizacao(); }, danfe, true},
      {"ImprimirInutilizacaoPDF", [&] { componente.ImprimirInutilizacaoPDF(); }, danfe, true},
  };
  for (const TCaso& c : casos) {
    // The log is cleared for each case, so each case sees only its own entries: one "ERRO: " line
    // for logged refusals and none for the others.
    log.clear();
    if (c.logado)
      EXPECT_EQ(testing::MensagemDe<RUROdUZiZarivadev>(c.f), c.mensagem) << c.nome;
    else
      EXPECT_EQ(testing::MensagemDe<EVEVuNFeException>(c.f), c.mensagem) << c.nome;
    EXPECT_EQ(log, c.logado ? std::vector<std::string>{"ERRO: " + c.mensagem}
                            : std::vector<std::string>{})
        << c.nome;
  }

  // A log handler that takes the failure as handled gets no print and no error.
  componente.OnGerarLog = [](const std::string&, bool& tratado) { tratado = true; };
  EXPECT_NO_THROW(componente.ImprimirEvento());
}

TEST_F(ImpressaoTest, EachHandOffReachesTheLinkedPrintOut) {
  // A new invoice prints as the linked print-out does.
  EXPECT_EQ(componente.NotasFiscais().Add().NFe().Ide.tpImp, TpcnTipoImpressao::tiSemGeracao);
  impressao.TipoDANFE(TpcnTipoImpressao::tiPaisagem);
  componente.DANFE(&impressao);
  EXPECT_EQ(componente.NotasFiscais().Add().NFe().Ide.tpImp, TpcnTipoImpressao::tiPaisagem);
  // Clearing removes the two empty invoices that were added only to check tpImp.
  componente.NotasFiscais().Clear();
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  // nNF 7 tags the single-invoice prints; collection and component prints are called without a
  // document and appear as "todas".
  nota.NFe().Ide.nNF = 7;
  std::ostringstream s;
  nota.Imprimir();
  nota.ImprimirPDF();
  EXPECT_TRUE(nota.ImprimirPDF(s));
  componente.NotasFiscais().Imprimir();
  componente.NotasFiscais().ImprimirCancelado();
  componente.NotasFiscais().ImprimirResumido();
  componente.NotasFiscais().ImprimirResumidoPDF(s);
  componente.ImprimirEvento();
  componente.ImprimirInutilizacaoPDF();
  // The list follows call order; ImprimirCancelado is recorded as a plain ImprimirDANFE, and the
  // stream overload of ImprimirPDF records the same name as the file one.
  EXPECT_EQ(
      impressao.Impressos,
      (std::vector<std::string>{"ImprimirDANFE 7", "ImprimirDANFEPDF 7", "ImprimirDANFEPDF 7",
                                "ImprimirDANFE todas", "ImprimirDANFE todas",
                                "ImprimirDANFEResumido todas", "ImprimirDANFEResumidoPDF todas",
                                "ImprimirEVENTO todas", "ImprimirINUTILIZACAOPDF todas"}));
  EXPECT_TRUE(impressao.canceladaAoImprimir);
  EXPECT_FALSE(impressao.Cancelada());
  // For each stream print, the stream holds the print-out's PathPDF, the operation name and
  // ".pdf", concatenated in call order.
  EXPECT_EQ(s.str(), impressao.PathPDF() + "ImprimirDANFEPDF.pdf" + impressao.PathPDF() +
                         "ImprimirDANFEResumidoPDF.pdf");
}

TEST_F(ImpressaoTest, ASentBatchPrintsItsAuthorisedInvoicesOnlyWhenAsked) {
  componente.DANFE(&impressao);
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  nota.NFe().Ide.nNF = 101;
  // The two sends differ only in their second argument; after the one with false, nothing is
  // printed.
  ASSERT_TRUE(componente.Enviar("1", false, true)) << componente.WebServices().Enviar().Msg();
  EXPECT_TRUE(impressao.Impressos.empty());

  componente.NotasFiscais().Clear();
  NovaNota(testing::PreencherNFCeUmItem).NFe().Ide.nNF = 102;
  ASSERT_TRUE(componente.Enviar("2", true, true)) << componente.WebServices().Enviar().Msg();
  // After the send with true, the invoice is confirmed and printed exactly once.
  EXPECT_TRUE(componente.NotasFiscais()[0].Confirmada());
  EXPECT_EQ(impressao.Impressos, std::vector<std::string>{"ImprimirDANFE 102"});
}

TEST(DFeReportTest, TextOperationsPrepareFieldsForPrinting) {
  TVEVuDFeDANFeReport r;
  EXPECT_EQ(r.SeparadorDetalhamentos(), "\r\n");
  // With EAN printing off by default the trimmed product code wins; line breaks are on, so each
  // pair is joined by "\r\n".
  EXPECT_EQ(r.ManterCodigo(" 7891000315507 ", " 1001 "), "1001");
  EXPECT_EQ(r.ManterNomeImpresso("Mercado Ltda", "Boa Compra"), "Mercado Ltda");
  EXPECT_EQ(r.ManterUnidades(" UN ", " KG "), "UN\r\nKG");
  EXPECT_EQ(r.ManterUnidades("UN", " "), "UN");
  // Quantities are always forced to decimals, and a taxable quantity of 0 adds no second line.
  EXPECT_EQ(r.ManterQuantidades(2, 0), "2,00");
  EXPECT_EQ(r.ManterQuantidades(1234.5, 0.5), "1.234,50\r\n0,50");
  EXPECT_EQ(r.ManterValoresUnitarios(9.9, 0), "9,90");
  EXPECT_EQ(r.ManterValoresUnitarios(9.9, 19.8), "9,90\r\n19,80");
  EXPECT_EQ(r.TrataDocumento(""), "");
  EXPECT_EQ(r.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
  EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
  // With defaults the gross value prints and the item tax total shows as zero.
  EXPECT_EQ(r.ManterVprod(100, 7.5), "100,00");
  EXPECT_EQ(r.ManterdvTotTrib(31.45), "0,00");
  // The regime picks the code: Simples Nacional takes the CSOSN, and the normal regime takes the
  // CST.
  EXPECT_EQ(r.ManterCst(TpcnCRT::crtSimplesNacional, TpcnCSOSNIcms::csosn102, TpcnCSTIcms::cst00),
            "102");
  EXPECT_EQ(r.ManterCst(TpcnCRT::crtRegimeNormal, TpcnCSOSNIcms::csosn102, TpcnCSTIcms::cst40),
            "40");

  r.QuebraLinhaEmDetalhamentos(false);
  r.ImprimeCodigoEan(true);
  r.ImprimeNomeFantasia(true);
  r.ImprimeTotalLiquido(true);
  r.ExibeTotalTributosItem(true);
  EXPECT_EQ(r.SeparadorDetalhamentos(), " - ");
  EXPECT_EQ(r.ManterCodigo(" 7891000315507 ", "1001"), "7891000315507");
  // "SEM GTIN" and a blank EAN both fall back to the product code even with EAN printing on.
  EXPECT_EQ(r.ManterCodigo("SEM GTIN", " 1001 "), "1001");
  EXPECT_EQ(r.ManterCodigo(" ", "1001"), "1001");
  EXPECT_EQ(r.ManterNomeImpresso("Mercado Ltda", "Boa Compra"), "Boa Compra");
  EXPECT_EQ(r.ManterNomeImpresso("Mercado Ltda", ""), "Mercado Ltda");
  // The net value is 1000 - 7.5, and the tax total now prints with thousands grouping.
  EXPECT_EQ(r.ManterVprod(1000, 7.5), "992,50");
  EXPECT_EQ(r.ManterdvTotTrib(1031.45), "1.031,45");
}

TEST(DFeReportTest, AdditionalInformationTexts) {
  TNFe nfe;
  testing::PreencherNFeComTransporte(nfe, 2);
  TVEVuDFeDANFeReport r;

  struct {
    const char* infAdFisco;
    const char* infCpl;
    const char* esperado;
  } const fisco[] = {
      {"", "Entrega agendada", ""},
      {"Regime especial", "", "Regime especial"},
      {"Regime especial", "Entrega agendada", "Regime especial; "},
      {"Regime especial;", "Entrega agendada", "Regime especial;"},
  };
  // Each row sets both texts; "; " appears only when both exist and the fisco text lacks a final
  // ';'.
  for (const auto& f : fisco) {
    nfe.InfAdic.infAdFisco = f.infAdFisco;
    nfe.InfAdic.infCpl = f.infCpl;
    EXPECT_EQ(r.ManterInfAdFisco(nfe), f.esperado) << f.infAdFisco << " | " << f.infCpl;
  }
  EXPECT_EQ(r.ManterInfCompl(nfe), "Entrega agendada");

  TobsContCollectionItem& obs = nfe.InfAdic.obsCont.New();
  obs.xCampo = "Pedido";
  obs.xTexto = "PC-4471";
  // The fixture's existing contributor observation comes first and the added one second, joined by
  // ';' and closed by "; ".
  EXPECT_EQ(r.ManterInfContr(nfe), "Vendedor: Carlos & Filhos;Pedido: PC-4471; ");
  EXPECT_EQ(r.ManterObsFisco(nfe), "RegimeEspecial: Processo 1234/2025; ");
  EXPECT_EQ(r.ManterProcreferenciado(nfe),
            "PROCESSO OU ATO CONCESSÓRIO Nº: 0001234-56.2025.8.26.0100 - ORIGEM: SEFAZ; ");
  // Turning ImprimeInfContr off empties only that text; the fisco observations and processes are
  // then removed from the invoice to show that empty lists give "".
  r.ImprimeInfContr(false);
  EXPECT_EQ(r.ManterInfContr(nfe), "");
  nfe.InfAdic.obsFisco.Clear();
  nfe.InfAdic.procRef.Clear();
  EXPECT_EQ(r.ManterObsFisco(nfe), "");
  EXPECT_EQ(r.ManterProcreferenciado(nfe), "");
}

TEST(DFeReportTest, ItemDescriptionGathersItsDetails) {
  TNFe nfe;
  testing::PreencherNFeComTransporte(nfe, 2);
  // Surrounding blanks are trimmed, and the ';' splits the text into separated parts.
  nfe.Det[0].infAdProd = " Lote 12;Validade 2027 ";
  TVEVuDFeDANFeReport r;

  struct {
    bool quebraLinha;
    bool pedido;
    TinfAdcProd infAdProd;
    const char* esperado;
  } const casos[] = {
      {true, false, TinfAdcProd::infDescricao,
       "Farinha de trigo 25 kg\r\nLote 12\r\nValidade 2027"},
      {false, false, TinfAdcProd::infDescricao, "Farinha de trigo 25 kg - Lote 12 - Validade 2027"},
      {false, false, TinfAdcProd::infSeparadamente, "Farinha de trigo 25 kg"},
      {false, true, TinfAdcProd::infNenhum,
       "Farinha de trigo 25 kg - N.Pedido = PC-4471  N.Item = 1"},
  };
  // Rows vary line breaks, order printing and the infAdProd mode; with infSeparadamente or
  // infNenhum only the description and any order reference remain.
  for (const auto& c : casos) {
    r.QuebraLinhaEmDetalhamentos(c.quebraLinha);
    r.ImprimeXPedNItemPed(c.pedido);
    r.ExibeInforAdicProduto(c.infAdProd);
    EXPECT_EQ(r.ManterXProd(nfe, 0), c.esperado);
  }
  // Item 2 has no additional text, and an order reference only when printed.
  EXPECT_EQ(r.ManterinfAdProd(nfe, 1), "");
  // Clearing both order fields empties the reference even though ImprimeXPedNItemPed is still on
  // from the last row.
  nfe.Det[1].Prod.xPed = "";
  nfe.Det[1].Prod.nItemPed = "";
  EXPECT_EQ(r.ManterXPedNItemPed(nfe, 1), "");
  // -1 and 2 fall outside the two items, so each per-item helper returns "".
  for (int invalido : {-1, 2}) {
    EXPECT_EQ(r.ManterXProd(nfe, invalido), "");
    EXPECT_EQ(r.ManterinfAdProd(nfe, invalido), "");
    EXPECT_EQ(r.ManterXPedNItemPed(nfe, invalido), "");
  }
}

}  // namespace
}  // namespace nfe
