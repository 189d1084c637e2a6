/*
 * Tests the database upgrade against a real shared database and a version database created in a
 * temporary folder. The fixture builds both, swaps the message, close and process-exit hooks for
 * recorders, and gives helpers to add VERSOES rows and to read back the current version and which
 * scripts ran. Scripts from Marca log the version the database held when they ran, so "7:6" proves
 * row 6 was recorded before row 7 started. Scripts from Falha raise a chosen text, which drives
 * each control word and each failure branch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "database/testing/test_database.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace nfe {
namespace {

struct TMensagem {
  TIconeMensagem Icone;
  std::string Texto;
  bool TituloDaAplicacao;
};

// Builds the first message every failure shows, with the same wording and separators as the
// upgrade code.
std::string Generica(int versao, const std::string& texto) {
  return "Erro na atualização do banco de dados versão " + std::to_string(versao) + " .\r\r" +
         texto +
         "\r\rClique em OK e tente entrar novamente, caso este erro persistir entre em contato "
         "com o suporte.";
}

// A script that fails with this text as its whole message.
std::string Falha(const std::string& texto) {
  // SET TERM changes the terminator so the semicolons inside EXECUTE BLOCK do not split the
  // script. E_VERSAO carries texto as its message, and that message is what the upgrade compares.
  return "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXCEPTION E_VERSAO '" + texto +
         "'; END^\nSET TERM ; ^\n";
}

// A script that writes down which version the database held when it ran.
std::string Marca(int versao) {
  // VISTA takes NFCE_CONFIGURACAO.VERSAO at run time. Marca(7), run while the database holds 6,
  // logs 7:6.
  return "INSERT INTO EXECUTADOS (VERSAO, VISTA) SELECT " + std::to_string(versao) +
         ", VERSAO FROM NFCE_CONFIGURACAO;";
}

// A program beside its shared database and its version database.
class VersaoBancoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program path is inside the temporary folder, so its configuration and shared database
    // are found there too.
    teste::PrepararProgramaTeste(exe, banco);
    banco.Executar("CREATE TABLE EXECUTADOS (VERSAO INTEGER, VISTA INTEGER)");
    banco.Executar("CREATE EXCEPTION E_VERSAO 'versao'");
    // The version database is placed in the same folder as the shared database, under
    // ArquivoVersao, which is where ConectarVersao looks first.
    versao.Caminho = pasta.Caminho() + ArquivoVersao;
    versao.Senha = "tuvorpleb";
    teste::CriarBancoVersao(versao);
    // A process exit becomes an exception, so a path that would end the process fails the test
    // instead of stopping it.
    dm.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
    dm.MostrarMensagemVersao = [this](TIconeMensagem i, const std::string& t, bool a) {
      mensagens.push_back({i, t, a});
    };
    dm.FecharAplicacao = [this] { ++pedidosDeFechamento; };
    // Connects the shared database. Each call under test opens the version connection itself.
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.ib_Conexao.Connected());
  }
  void TearDown() override {
    dm.DesconectarVersao();
    dm.DesconectarBancoDados();
    TFbAttachment::ApagarBancoDeDados(versao);
  }

  // idBanco defaults to the name the program upgrades; any other value makes a row that belongs to
  // another database.
  void Linha(int numero, int firebird, const std::string& script,
             const std::string& idBanco = "NFCE") {
    // Each row goes in through a separate attachment to the version database, apart from the data
    // module's own connection.
    TFbAttachment c;
    c.Parametros = versao;
    c.Connect();
    TFbTransaction t(c, true);
    TFbQuery q(c, t,
               "insert into VERSOES (ID_BANCO, VERSAO, SCRIPT, FIREBIRD) values (:I, :V, :S, :F)");
    q.ParamByName("I").SetString(idBanco);
    q.ParamByName("V").SetInt64(numero);
    q.ParamByName("S").SetString(script);
    q.ParamByName("F").SetInt64(firebird);
    q.ExecSQL();
  }
  int64_t VersaoAtual() { return banco.Inteiro("select VERSAO from NFCE_CONFIGURACAO"); }
  // "versão:versão vista" of every script that ran, in order.
  std::string Executados() {
    TFbQuery q(banco.Conexao, banco.Transacao,
               "select VERSAO, VISTA from EXECUTADOS order by VERSAO");
    q.Open();
    std::string r;
    // Rows are ordered by VERSAO and joined by spaces; an empty string means no script ran.
    for (; !q.Eof(); q.Next())
      r += (r.empty() ? "" : " ") + q.Fields(0).AsString() + ":" + q.Fields(1).AsString();
    return r;
  }

  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  TFbParametrosConexao versao;
  // The program's file name, which is also the ini section that the alternative-database test
  // writes.
  std::string exe = pasta.Caminho() + "Quelvane";
  TDMPrincipal dm{exe};
  std::vector<TMensagem> mensagens;
  int pedidosDeFechamento = 0;
};

// With the version already at 3, rows 2 and 3 are not offered, so nothing runs and the version
// connection stays open.
TEST_F(VersaoBancoTest, NothingAboveTheCurrentVersionRunsNothing) {
  banco.Executar("update NFCE_CONFIGURACAO set VERSAO = 3");
  Linha(2, 1, Marca(2));
  Linha(3, 1, Marca(3));
  dm.VerificarVersaoBancoDados();
  EXPECT_EQ(VersaoAtual(), 3);
  EXPECT_EQ(Executados(), "");
  EXPECT_TRUE(mensagens.empty());
  EXPECT_EQ(pedidosDeFechamento, 0);
  EXPECT_TRUE(dm.ib_ConexaoVersao.Connected());  // stays open after a good run
}

// Row 6 has FIREBIRD 0 and a lower-case name: it does not run but is recorded, which Marca(7)
// shows as 7:6. Row 8 belongs to OUTRO and is never applied, so the version ends at 7. The COMMIT
// inside script 7 lets it fill the table it has just created.
TEST_F(VersaoBancoTest, RunsFirebirdRowsAndRecordsEveryRowInOrder) {
  Linha(5, 1, Marca(5));
  Linha(6, 0, Marca(6), "nfce");  // recorded, not run; the name matches in any case
  Linha(7, 1,
        "CREATE TABLE T7 (X INTEGER);\nCOMMIT;\n" + Marca(7) + "\nINSERT INTO T7 VALUES (1);");
  Linha(8, 1, Marca(8), "OUTRO");  // another database's script
  dm.VerificarVersaoBancoDados();
  EXPECT_EQ(Executados(), "5:0 7:6");
  EXPECT_EQ(banco.Inteiro("select count(*) from T7"), 1);
  EXPECT_EQ(VersaoAtual(), 7);
  EXPECT_TRUE(mensagens.empty());
  EXPECT_FALSE(AguardeVisivel());
}

// The lower-case word still matches. Row 6 is skipped because it is not Firebird, and row 7 is
// skipped as the first Firebird row, which also clears the flag. Row 8 then runs first and sees 0,
// because none of rows 5 to 7 was recorded.
TEST_F(VersaoBancoTest, SkipWordInLowerCasePassesOverUpToTheNextFirebirdRow) {
  Linha(5, 1, Falha("pular_proxima_versao"));
  Linha(6, 0, "");
  Linha(7, 1, Marca(7));
  Linha(8, 1, Marca(8));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].Texto, Generica(5, "pular_proxima_versao"));
  EXPECT_EQ(mensagens[0].Icone, TIconeMensagem::Erro);
  EXPECT_EQ(Executados(), "8:0");  // nothing of 5 to 7 was recorded before 8
  EXPECT_EQ(VersaoAtual(), 8);
  EXPECT_EQ(pedidosDeFechamento, 0);
}

// Row 6 is opened as a query on qryBancoDados and stays active, and row 7 runs as a script again.
TEST_F(VersaoBancoTest, OpenWordRunsTheNextFirebirdRowAsAQuery) {
  const std::string consulta = "SELECT VERSAO FROM NFCE_CONFIGURACAO";
  Linha(5, 1, Falha("Abrir_Proxima_Versao"));
  Linha(6, 1, consulta);
  Linha(7, 1, Marca(7));
  dm.VerificarVersaoBancoDados();
  EXPECT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(dm.qryBancoDados.SQL(), consulta);
  EXPECT_TRUE(dm.qryBancoDados.Active());
  EXPECT_EQ(Executados(), "7:6");  // the flag lasts for one row
  EXPECT_EQ(VersaoAtual(), 7);
}

// Row 9's number is written even though its script failed, so the version reads 9 and row 10 never
// runs. Both messages come, then one close request, with every connection shut.
TEST_F(VersaoBancoTest, ReconnectWordRecordsTheFailingRowAndCloses) {
  Linha(8, 1, Marca(8));
  Linha(9, 1, Falha("RECONECTAR_BANCO_DADOS"));
  Linha(10, 1, Marca(10));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[0].Texto, Generica(9, "RECONECTAR_BANCO_DADOS"));
  EXPECT_EQ(mensagens[1].Texto, "ERRO ao Aplicar a Atualização.\r\rRECONECTAR_BANCO_DADOS");
  EXPECT_EQ(mensagens[1].Icone, TIconeMensagem::Erro);
  EXPECT_EQ(pedidosDeFechamento, 1);
  EXPECT_EQ(VersaoAtual(), 9);
  EXPECT_EQ(Executados(), "8:0");
  EXPECT_FALSE(dm.ib_Conexao.Connected());
  EXPECT_FALSE(dm.ib_Conexao1.Connected());
  EXPECT_FALSE(dm.ib_ConexaoVersao.Connected());
  EXPECT_FALSE(AguardeVisivel());
}

// A trigger refuses version 9, so the write fails and the version stays 8. The second message
// carries the trigger's exception text and warns that script 9 will run again.
TEST_F(VersaoBancoTest, ReconnectWordWhoseVersionCannotBeRecordedSaysTheScriptRunsAgain) {
  banco.Executar(
      "CREATE TRIGGER RECUSA_VERSAO_9 FOR NFCE_CONFIGURACAO BEFORE UPDATE AS BEGIN "
      "IF (NEW.VERSAO = 9) THEN EXCEPTION E_VERSAO 'gravacao recusada'; END");
  Linha(8, 1, Marca(8));
  Linha(9, 1, Falha("RECONECTAR_BANCO_DADOS"));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[1].Texto,
            "ERRO ao Aplicar a Atualização.\r\rRECONECTAR_BANCO_DADOS\r\rA versão 9 não pôde ser "
            "registrada no banco de dados (gravacao recusada): seu script será executado "
            "novamente na próxima inicialização.");
  EXPECT_EQ(pedidosDeFechamento, 1);
  EXPECT_EQ(VersaoAtual(), 8);
}

// Every other failure closes the program after two messages; the rows before
// it stay recorded, so the next start resumes with the failing row.
struct TCasoFalha {
  const char* nome;
  std::string script;
  TIconeMensagem icone;
  std::string segunda;  // empty: the generic message again
  bool tituloDaAplicacao;
};

class FalhaTerminalTest : public VersaoBancoTest,
                          public ::testing::WithParamInterface<TCasoFalha> {};

// Row 5 is recorded, row 6 fails and row 7 never runs, so the version stays 5 and a second message
// follows the generic one.
TEST_P(FalhaTerminalTest, TellsTheOperatorClosesAndKeepsEarlierRows) {
  const TCasoFalha& caso = GetParam();
  Linha(5, 1, Marca(5));
  Linha(6, 1, caso.script);
  Linha(7, 1, Marca(7));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 2u);
  // rfind at position 0 tests for a prefix: only the start of the generic text is fixed, because
  // each script's error text differs.
  EXPECT_EQ(mensagens[0].Texto.rfind("Erro na atualização do banco de dados versão 6 .\r\r", 0),
            0u);
  EXPECT_EQ(mensagens[1].Icone, caso.icone);
  EXPECT_EQ(mensagens[1].Texto, caso.segunda.empty() ? mensagens[0].Texto : caso.segunda);
  EXPECT_EQ(mensagens[1].TituloDaAplicacao, caso.tituloDaAplicacao);
  EXPECT_EQ(pedidosDeFechamento, 1);
  EXPECT_EQ(VersaoAtual(), 5);
  EXPECT_EQ(Executados(), "5:0");
  EXPECT_FALSE(dm.ib_Conexao.Connected());
  EXPECT_FALSE(dm.ib_ConexaoVersao.Connected());
}

// The recreate word in lower case still matches, and its text ends with a period, the branch for a
// connection that is not TCP/IP. @1 must be the whole text, and the in-use case matches despite
// its mixed case. A syntax error carries no word and repeats the generic message.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaTerminalTest,
    ::testing::Values(
        TCasoFalha{"Recriar", Falha("recriar_banco_dados"), TIconeMensagem::Aviso,
                   "Para que a aplicação continue com as atualizações do banco de dados é "
                   "necessário recriar o banco de dados.",
                   true},
        TCasoFalha{"Reiniciar", Falha("@1"), TIconeMensagem::Aviso,
                   "É necessário reiniciar o Windows, caso esta mensagem persistir após "
                   "reiniciar o Windows entre em contato com o suporte.",
                   false},
        TCasoFalha{"EmUso", Falha("object TABLE NFCE Is In Use"), TIconeMensagem::Aviso,
                   "O banco de dados está em uso, feche todas as aplicações que estiverem "
                   "conectadas ao banco de dados e tente entrar novamente.\r\rCaso esta "
                   "mensagem persistir após fechar as aplicações conectadas reinicie o "
                   "Windows.\r\rCaso esta mensagem persistir após reiniciar o Windows entre em "
                   "contato com o suporte.",
                   false},
        TCasoFalha{"ErroDeSintaxe", "CREATE TABLEX Y (X INTEGER);", TIconeMensagem::Erro, "",
                   false}),
    [](const ::testing::TestParamInfo<TCasoFalha>& i) { return std::string(i.param.nome); });

// After a syntax error on row 6, the script is corrected in VERSOES and a fresh data module for
// the same program runs rows 6 and 7. The log 6:5 shows it resumed right after the last recorded
// row.
TEST_F(VersaoBancoTest, NextStartResumesWithTheFailingRow) {
  Linha(5, 1, Marca(5));
  Linha(6, 1, "CREATE TABLEX Y (X INTEGER);");
  Linha(7, 1, Marca(7));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(VersaoAtual(), 5);

  {  // the support fixes script 6
    TFbAttachment c;
    c.Parametros = versao;
    c.Connect();
    TFbTransaction t(c, true);
    TFbQuery q(c, t, "update VERSOES set SCRIPT = :S where VERSAO = 6");
    q.ParamByName("S").SetString(Marca(6));
    q.ExecSQL();
  }
  TDMPrincipal outra{exe};
  outra.EncerrarProcesso = dm.EncerrarProcesso;
  outra.MostrarMensagemVersao = dm.MostrarMensagemVersao;
  outra.DataModuleCreate();
  mensagens.clear();
  outra.VerificarVersaoBancoDados();
  EXPECT_TRUE(mensagens.empty());
  EXPECT_EQ(Executados(), "5:0 6:5 7:6");
  EXPECT_EQ(VersaoAtual(), 7);
  outra.DesconectarVersao();
  outra.DesconectarBancoDados();
}

// Without the version file and with no alternative set, ConectarVersao returns false. The check
// then returns without a message and keeps the shared database connected.
TEST_F(VersaoBancoTest, MissingVersionDatabaseUpgradesNothingQuietly) {
  Linha(5, 1, Marca(5));
  TFbAttachment::ApagarBancoDeDados(versao);
  EXPECT_FALSE(dm.ConectarVersao());
  dm.VerificarVersaoBancoDados();
  EXPECT_TRUE(mensagens.empty());
  EXPECT_EQ(pedidosDeFechamento, 0);
  EXPECT_TRUE(dm.ib_Conexao.Connected());
}

TEST_F(VersaoBancoTest, AlternativeVersionDatabaseIsTriedAndItsFailureAborts) {
  // The main section points elsewhere: the alternative name is the way in.
  TMemIniFile ini(pasta.Caminho() + "BancoDados.ini");
  // The section's database points to a folder that holds no version file, so BancoVersao is the
  // path that connects.
  ini.WriteString("Quelvane", "Arquivo", pasta.Caminho() + "outra/nfce.fdb");
  ini.UpdateFile();
  dm.BancoVersao = versao.Caminho;
  EXPECT_TRUE(dm.ConectarVersao());

  // When the alternative does not exist either, there is one message, every connection is closed
  // and EAbort reaches the caller.
  dm.BancoVersao = pasta.Caminho() + "nenhum.fdb";
  EXPECT_THROW(dm.VerificarVersaoBancoDados(), EAbort);
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].Texto, "Erro na conexão ao versão.");
  EXPECT_FALSE(dm.ib_Conexao.Connected());
  EXPECT_FALSE(dm.ib_ConexaoVersao.Connected());
}

// With the column dropped, reading the version fails, so nothing runs and the program is asked to
// close.
TEST_F(VersaoBancoTest, DatabaseWithoutAVersionColumnClosesTheProgram) {
  banco.Executar("alter table NFCE_CONFIGURACAO drop VERSAO");
  Linha(5, 1, Marca(5));
  dm.VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].Texto.rfind("Versão do banco de dados não encontrada.\r\r", 0), 0u);
  EXPECT_EQ(pedidosDeFechamento, 1);
  EXPECT_EQ(Executados(), "");
  EXPECT_FALSE(dm.ib_Conexao.Connected());
}

}  // namespace
}  // namespace nfe
