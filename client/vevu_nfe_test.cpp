/*
 * Tests of the NF-e component, run through the ComponenteTest fixture's component and its log.
 * They cover batch submission, the log handler, file writing, schema lookup, status events, QR
 * code addresses, protocol query, status codes and contingency keys. Most cases read the text of a
 * raised exception with MensagemDe and compare it word for word, so a reworded message breaks
 * them. The schema checks run against the installed folder NFE_SCHEMAS_DIR, and the status-code
 * test needs no fixture.
 */
#include "client/vevu_nfe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/testing/componente_de_teste.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {
namespace {

using testing::ComponenteTest;
using testing::MensagemDe;

// Counts lines that contain trecho, not occurrences: a line holding it twice adds one, because the
// bool from the comparison is added as 0 or 1.
int Contar(const std::vector<std::string>& linhas, const std::string& trecho) {
  int n = 0;
  for (const auto& l : linhas) n += l.find(trecho) != std::string::npos;
  return n;
}

// An empty subclass, so that these TEST_F cases share the fixture's set-up under one suite name.
class VEVuNFeTest : public ComponenteTest {};

TEST_F(VEVuNFeTest, EnviarRefusesAnEmptyOrOversizedBatchBeforeSigningAnything) {
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar(1); }),
            "ERRO: Nenhuma NF-e adicionada ao Lote");
  // Exactly one log line, the raised message with a second "ERRO: " in front, so the failure
  // reaches the log as well as being raised.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERRO: ERRO: Nenhuma NF-e adicionada ao Lote");

  componente.Configuracoes().Arquivos().Salvar(false);
  // Numbers 1 to 51 make one invoice more than the limit of 50 named in the expected message.
  for (int i = 1; i <= 51; ++i) {
    NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
    nota.NFe().Ide.nNF = i;
  }
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar("7"); }),
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade "
            "atual: 51");
  // The count is checked before any invoice is touched, so the first invoice still has no original
  // XML.
  EXPECT_TRUE(componente.NotasFiscais()[0].XMLOriginal().empty());

  // Fifty are signed and validated, in order, and only then handed over.
  componente.NotasFiscais().Clear();
  // Exactly 50 passes the count check, which shows the limit is inclusive.
  for (int i = 1; i <= 50; ++i) {
    NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
    nota.NFe().Ide.nNF = i;
  }
  // This component has no authorisation address: the batch service says so.
  EXPECT_EQ(MensagemDe<std::exception>([&] { componente.Enviar("7"); }),
            "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFCe_SP_H\" no "
            "arquivo \"VEVuNFeServicos\"");
  // All 50 were signed before the batch service failed on the missing address, so signing ends
  // before the hand-over begins.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(componente.NotasFiscais()[i].XMLAssinado().empty());
}

TEST_F(VEVuNFeTest, EnviarStopsAtTheFirstInvoiceThatFailsValidation) {
  componente.Configuracoes().Arquivos().Salvar(false);
  NovaNota(testing::PreencherNFCeUmItem);
  NotaFiscal& ruim = NovaNota(testing::PreencherNFCeDezItens);
  // An empty natOp makes only this second invoice invalid, so the message must name its number and
  // not the first invoice's.
  ruim.NFe().Ide.natOp.clear();
  const std::string msg = MensagemDe<EVEVuNFeException>([&] { componente.Enviar(1); });
  // rfind with position 0 can only match at the start, so this is a prefix test and the
  // validator's details may follow.
  EXPECT_EQ(
      msg.rfind("Falha na validação dos dados da nota: " + std::to_string(ruim.NFe().Ide.nNF), 0),
      0u)
      << msg;
}

TEST_F(VEVuNFeTest, AHandledFailureIsLoggedAndTheCallGoesOn) {
  // Setting tratado to true makes GerarException return instead of raising, which is why the calls
  // below throw nothing.
  componente.OnGerarLog = [this](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = true;
  };
  EXPECT_NO_THROW(componente.GerarException("Falhou", nullptr));
  const std::runtime_error causa("disco cheio");
  EXPECT_NO_THROW(componente.GerarException("Falhou", &causa));
  // Without a cause only the message is logged; with one, its what() text follows after CRLF.
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: Falhou", "ERRO: Falhou\r\ndisco cheio"}));

  // A file that cannot be written: False instead of an exception.
  GravarEmArquivo(pasta + "arquivo", "x");
  // A plain file named "arquivo" already sits where a folder is needed, so the write fails and
  // Gravar answers false through the handled log.
  EXPECT_FALSE(componente.Gravar(pasta + "arquivo/sub/nota.xml", "<a/>"));
  EXPECT_EQ(log.back().rfind("ERRO: Erro ao salvar.\r\n", 0), 0u) << log.back();
}

TEST_F(VEVuNFeTest, GravarWritesUtf8AndAddsOnlyAMissingDeclaration) {
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string comDeclaracao = declaracao + "<a>Ação</a>";
  ASSERT_TRUE(componente.Gravar("a.xml", comDeclaracao));
  EXPECT_EQ(LerArquivo(pasta + "a.xml"), comDeclaracao);  // into PathSalvar
  // The output keeps the text but loses the "<-><->" markers and gains the declaration, and the
  // missing folder "novas/sub" is created.
  ASSERT_TRUE(componente.Gravar("b.xml", "<a>Ação<-><-></a>", pasta + "novas/sub"));
  EXPECT_EQ(LerArquivo(pasta + "novas/sub/b.xml"), declaracao + "<a>Ação</a>");
  // Content that is not UTF-8 is taken as the system code page.
  ASSERT_TRUE(componente.Gravar(pasta + "c.xml", "<a>A\xE7\xE3o</a>", "", false));
  EXPECT_EQ(LerArquivo(pasta + "c.xml"), declaracao + "<a>Ação</a>");

  // A name that is only a folder counts as no file name at all and is raised, since no handler is
  // set here.
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Gravar(pasta, "<a/>"); }),
            "Erro ao salvar.\r\nNome de arquivo não informado");
}

TEST_F(VEVuNFeTest, LocalizarSchemaTakesTheNewestVersionNotAboveTheWantedOne) {
  const std::string schemas = pasta + "schemas/";
  componente.Configuracoes().Arquivos().PathSchemas(schemas);
  CriarPastas(schemas);
  // versao is passed by reference: it is the version wanted on the way in and the version found on
  // the way out.
  double versao = 4;
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.LocalizarSchema("nfe", versao); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + schemas);
  // Still none: the search runs again and raises again.
  EXPECT_THROW(componente.LocalizarSchema("nfe", versao), RUROdUZiZarivadev);

  struct Caso {
    std::vector<std::string> arquivos;
    std::string nome;
    double pedida;
    std::string achado;
    double versao;
  };
  // The rule the cases pin down: the highest version not above the one asked for. With 3.10 and
  // 4.00 and a request for 4, the answer is 4.00. With only 3.10 it falls back to 3.10. A lone
  // 4.01 gives nothing and sets the version to 0, and a request for 0 finds nothing either.
  const Caso casos[] = {
      {{"nfe_v3.10.xsd", "nfe_v4.00.xsd"}, "nfe", 4.0, "nfe_v4.00.xsd", 4.0},
      {{"nfe_v3.10.xsd"}, "nfe", 4.0, "nfe_v3.10.xsd", 3.1},
      {{"nfe_v4.01.xsd"}, "nfe", 4.0, "", 0},
      {{"nfe_v4.00.xsd"}, "NFe", 4.0, "nfe_v4.00.xsd", 4.0},  // the exact name in any case
      {{"consStatServ_v4.00.xsd"}, "consStatServ", 0, "", 0},
  };
  int n = 0;
  for (const auto& c : casos) {
    // A new folder each time, so the list is read afresh.
    const std::string pastaCaso = pasta + "s" + std::to_string(n++) + "/";
    for (const auto& a : c.arquivos) GravarEmArquivo(pastaCaso + a, "<x/>");
    componente.Configuracoes().Arquivos().PathSchemas(pastaCaso);
    double v = c.pedida;
    // An empty expected name stands for an empty result; otherwise the answer is the full path
    // inside the case's own folder.
    EXPECT_EQ(componente.LocalizarSchema(c.nome, v), c.achado.empty() ? "" : pastaCaso + c.achado)
        << c.arquivos.front();
    EXPECT_DOUBLE_EQ(v, c.versao) << c.arquivos.front();
  }

  componente.Configuracoes().Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
  // The name is the folder with a final slash, the schema name, "_v" and the version with two
  // decimals: 4 gives "nfe_v4.00.xsd".
  EXPECT_EQ(componente.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4),
            ComBarraFinal(NFE_SCHEMAS_DIR) + "nfe_v4.00.xsd");
  EXPECT_EQ(componente.NomeServicoParaNomeSchema("NfeStatusServico"), "consStatServ");
  EXPECT_EQ(componente.NomeServicoParaNomeSchema("Outro"), "");
  // The EPEC event at version 1 gives "e110140NFCe_v1.00.xsd"; the correction letter at version 0
  // gives an empty name.
  EXPECT_EQ(componente.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1),
            ComBarraFinal(NFE_SCHEMAS_DIR) + "e110140NFCe_v1.00.xsd");
  EXPECT_EQ(componente.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 0), "");
}

// Every schema the program names, and the processed documents it writes,
// is in the folder set-up installs and compiles: one that does not would
// fail every document checked against it.
TEST_F(VEVuNFeTest, EverySchemaTheProgramNamesCompiles) {
  namespace fs = std::filesystem;
  componente.Configuracoes().Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
  std::vector<std::string> arquivos;
  // Each layout is paired with the service version whose schema the program asks for.
  const std::pair<TLayOut, double> pedidos[] = {
      {TLayOut::LayNfeAutorizacao, 4},  {TLayOut::LayNfeRetAutorizacao, 4},
      {TLayOut::LayNfeConsulta, 4},     {TLayOut::LayNfeStatusServico, 4},
      {TLayOut::LayNfeInutilizacao, 4}, {TLayOut::LayNfeCadastro, 2},
      {TLayOut::LayNFeEvento, 1},       {TLayOut::LayDistDFeInt, 1.01},
  };
  for (const auto& [layout, versao] : pedidos)
    arquivos.push_back(componente.GerarNomeArqSchema(layout, versao));
  for (const auto& [kind, nome] : EventSchemaNameTable) {
    // The pack names EPEC without the document kind and the interested
    // party without the "e": the event service looks for both forms.
    std::string arquivo = componente.GerarNomeArqSchemaEvento(kind, 1);
    const fs::path caminho(arquivo);
    std::string semModelo = caminho.filename().string();
    // Erasing modelo.size() - 2 characters removes the kind and keeps "_v":
    // "e110140NFCe_v1.00.xsd" becomes "e110140_v1.00.xsd", and "NFe_v" loses three characters.
    for (const std::string modelo : {"NFCe_v", "NFe_v"})
      if (const size_t p = semModelo.find(modelo); p != std::string::npos)
        semModelo.erase(p, modelo.size() - 2);
    // Each fallback is tried only while the current path is missing: first the name without the
    // kind, then that name without its leading character.
    for (const std::string& alternativa : {semModelo, semModelo.substr(1)})
      if (!fs::exists(arquivo)) arquivo = (caminho.parent_path() / alternativa).string();
    arquivos.push_back(arquivo);
  }
  for (const char* documento :
       {"procNFe_v4.00.xsd", "procInutNFe_v4.00.xsd", "procEventoNFe_v1.00.xsd",
        "envEventoCancNFe_v1.00.xsd", "retEnvEvento_v1.00.xsd", "envEventoCancSubst_v1.00.xsd",
        "retEnvEventoCancSubst_v1.00.xsd", "procEventoCancSubst_v1.00.xsd"})
    arquivos.push_back(ComBarraFinal(NFE_SCHEMAS_DIR) + documento);

  for (const std::string& arquivo : arquivos) {
    SCOPED_TRACE(arquivo);
    ASSERT_TRUE(fs::exists(arquivo));
    std::string msg;
    // The trivial document "<x/>" is not expected to pass; only a message that calls the schema
    // itself invalid fails the test.
    componente.SSL().Validar("<x/>", arquivo, msg);
    EXPECT_EQ(msg.find("Schema inválido"), std::string::npos) << msg;
  }
}

TEST_F(VEVuNFeTest, StatusChangesFireOnceEach) {
  std::vector<TStatusVEVuNFe> vistos;
  // The handler reads Status() rather than an argument, so it shows that the new value is stored
  // before the event fires.
  componente.OnStatusChange = [&](TVEVuDFe& s) {
    EXPECT_EQ(&s, &componente);
    vistos.push_back(componente.Status());
  };
  EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  componente.SetStatus(TStatusVEVuNFe::stNFeRecepcao);
  // Setting the value the component already holds fires nothing, which leaves two events for three
  // calls.
  componente.SetStatus(TStatusVEVuNFe::stNFeRecepcao);
  componente.SetStatus(TStatusVEVuNFe::stIdle);
  EXPECT_EQ(vistos,
            (std::vector<TStatusVEVuNFe>{TStatusVEVuNFe::stNFeRecepcao, TStatusVEVuNFe::stIdle}));
}

TEST_F(VEVuNFeTest, QrCodeAddressesComeFromTheServicesTableAndAMissingCscIsLogged) {
  const std::string chave = "35260911222333000181650010000000011100000015";
  // Only the key varies between calls; the date is Now(), and the totals, digest and version are
  // fixed.
  const auto qr = [&] {
    return componente.GetURLQRCode(35, TpcnTipoAmbiente::taHomologacao, chave, "", Now(), 10, 0, "",
                                   4.0);
  };
  EXPECT_EQ(qr(), testing::URLQRCodeDeTeste + "?p=" + chave +
                      "|2|2|1|FD88B45080221E3E4B5634B87CA8D7189E6C05B7");
  // While the fixture's CSC is set, no log line mentions CSC at all.
  EXPECT_EQ(Contar(log, "CSC"), 0);
  EXPECT_EQ(componente.GetURLConsultaNFCe(35, TpcnTipoAmbiente::taHomologacao, 4.0),
            testing::URLConsultaDeTeste);

  componente.Configuracoes().Geral().CSC("");
  // With the CSC emptied an address is still produced, and only a warning is logged, never an
  // error.
  const std::string semCsc = qr();
  EXPECT_NE(semCsc, "");
  EXPECT_EQ(Contar(log, "Aviso: nenhum CSC configurado"), 1);
  EXPECT_EQ(Contar(log, "ERRO"), 0);

  // A state code that is no state leaves the lookup without a section.
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] {
              // State code 99 matches no section of the services table, and the raised message
              // begins with "UF".
              componente.GetURLConsultaNFCe(99, TpcnTipoAmbiente::taHomologacao, 4.0);
            }).find("UF"),
            0u);
}

TEST_F(VEVuNFeTest, ConsultarNeedsAnInvoiceOrAKeyAndHandsTheKeysToTheServices) {
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Consultar(); }),
            "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  // An invoice is loaded, so the failure below comes from the key check and not from an empty
  // collection.
  NovaNota(testing::PreencherNFCeUmItem);
  EXPECT_EQ(MensagemDe<EVEVuNFeException>([&] { componente.Consultar("35"); }),
            "Chave \"35\" inválida.");
  // A query by key clears the collection first.
  EXPECT_EQ(componente.NotasFiscais().Count(), 0);
}

TEST(VEVuNFeCodigosTest, StatusCodesAndAuthorisationLayout) {
  // These six codes count as both confirmed and processed.
  for (int c : {100, 110, 150, 301, 302, 303}) {
    EXPECT_TRUE(TVEVuNFe::CstatConfirmada(c)) << c;
    EXPECT_TRUE(TVEVuNFe::CstatProcessado(c)) << c;
  }
  // 101 is a cancellation code, not a confirmation, and 150 is a confirmation, not a cancellation.
  EXPECT_FALSE(TVEVuNFe::CstatConfirmada(101));
  EXPECT_FALSE(TVEVuNFe::CstatCancelada(150));
  for (int c : {101, 135, 151, 155}) EXPECT_TRUE(TVEVuNFe::CstatCancelada(c)) << c;

  using V = TpcnVersaoDF;
  using M = TpcnModeloDF;
  // At layout 3.10 the NFC-e answer depends on the state, 13 gives false and 35 true; at 4.00
  // state 13 is true. NF-e at 2.00 or 3.00 is false.
  EXPECT_FALSE(TVEVuNFe::EhAutorizacao(V::ve310, M::moNFCe, 13));
  EXPECT_TRUE(TVEVuNFe::EhAutorizacao(V::ve310, M::moNFCe, 35));
  EXPECT_TRUE(TVEVuNFe::EhAutorizacao(V::ve400, M::moNFCe, 13));
  EXPECT_FALSE(TVEVuNFe::EhAutorizacao(V::ve200, M::moNFe, 35));
  EXPECT_FALSE(TVEVuNFe::EhAutorizacao(V::ve300, M::moNFe, 35));
}

TEST_F(VEVuNFeTest, SchemaOfATextAndContingencyKey) {
  struct Caso {
    const char* xml;
    TSchemaNFe schema;
  };
  const Caso casos[] = {
      {"<NFe><infNFe Id=\"x\">", TSchemaNFe::schNfe},
      {"<inutNFe><infInut>", TSchemaNFe::schInutNFe},
      {"<infEvento><tpEvento> 110111 </tpEvento>", TSchemaNFe::schEnvEventoCancNFe},
      {"<infEvento><tpEvento>210240</tpEvento>", TSchemaNFe::schEnvConfRecebto},
      {"<infEvento><tpEvento>110140</tpEvento>", TSchemaNFe::schEnvEPEC},
      {"<infEvento><tpEvento>110110</tpEvento>", TSchemaNFe::schEnvCCe},
      {"<consStatServ/>", TSchemaNFe::schNfe},
  };
  // The event type is read with the spaces around it trimmed, and a root the code does not know,
  // such as consStatServ, falls back to schNfe.
  for (const auto& c : casos) EXPECT_EQ(componente.IdentificaSchema(c.xml), c.schema) << c.xml;

  TNFe nfe;
  testing::PreencherNFeComTransporte(nfe);
  nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
  nfe.Ide.dEmi = EncodeDateTime(2026, 9, 7, 10, 0, 0, 0);
  // Campinas (35...), FS-DA, the recipient, 4994.00, ICMS yes, ST no, day 07.
  const std::string chave = componente.GerarChaveContingencia(nfe);
  // Thirty-five data digits and one check digit.
  ASSERT_EQ(chave.size(), 36u);
  EXPECT_EQ(chave.substr(0, 35),
            std::string("35") + "5" + "34028316000103" + "00000000499400" + "1" + "2" + "07");
  // The weights run 4, 3, 2, then 9 down to 2 repeatedly, across the 35 data digits.
  int soma = 0;
  const std::string pesos = "43298765432987654329876543298765432";
  for (int i = 0; i < 35; ++i) soma += (chave[i] - '0') * (pesos[i] - '0');
  // Remainder 0 or 1 gives check digit 0; any other remainder r gives 11 - r, so a remainder of 7
  // gives 4.
  EXPECT_EQ(chave[35] - '0', soma % 11 <= 1 ? 0 : 11 - soma % 11);

  nfe.Dest.EnderDest.UF = "EX";
  nfe.Ide.tpEmis = TpcnTipoEmissao::teNormal;
  // With the recipient's state "EX" and normal emission, the first 17 digits are 99 followed by
  // fifteen zeros.
  EXPECT_EQ(componente.GerarChaveContingencia(nfe).substr(0, 17), "99000000000000000");
}

}  // namespace
}  // namespace nfe
