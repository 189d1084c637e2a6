/*
 * Exercises the Firebird access layer against a temporary test database. It covers script
 * splitting, WIN1252 text and raw blob round trips, null and typed reads, and error codes and
 * texts. It also covers user exceptions, retaining commits and rollbacks, row updates through
 * Post, parameter binding, and the per-connection cache of prepared statements. Each TEST_F gets a
 * fresh folder and database from the fixture.
 */
#include <gtest/gtest.h>

#include "database/fb_error.h"
#include "database/fb_query.h"
#include "database/fb_script.h"
#include "database/testing/test_database.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

class FbAccessTest : public ::testing::Test {
 protected:
  // Must stay declared before banco: members are built in declaration order, and banco's
  // initialiser reads this folder's path.
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
};

TEST(DividirScript, FollowsSetTermAndSkipsStringsAndComments) {
  // Four statements are expected. The semicolons inside the block comment and the string literal
  // do not split, and the line comment is skipped. The SET TERM lines yield no statement, and
  // while ^ is the terminator the procedure's inner ';' stays part of its body.
  const auto comandos = DividirScript(
      "create table A (X varchar(10)); /* ; */ insert into A values (';');\n"
      "-- a comment; with a terminator\n"
      "SET TERM ^ ;\n"
      "create procedure P as begin insert into A values ('x'); end^\n"
      "SET TERM ; ^\n"
      "commit;\n");
  ASSERT_EQ(comandos.size(), 4u);
  EXPECT_EQ(comandos[0], "create table A (X varchar(10))");
  EXPECT_EQ(comandos[1], "insert into A values (';')");
  EXPECT_EQ(comandos[2], "create procedure P as begin insert into A values ('x'); end");
  EXPECT_EQ(comandos[3], "commit");
}

TEST_F(FbAccessTest, TextRoundTripsAsWin1252IncludingTheRange80To9F) {
  // Every Windows-1252 character of 0x80-0x9F that exists, plus accents.
  const std::string texto = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ação Ü ñ";
  // Both placeholders share the name :T, so the one SetString below fills DESCRICAO and LOG_EVENTO
  // alike.
  TFbQuery q(banco.Conexao, banco.Transacao,
             "insert into NFCE_HISTORICO (ID_NFCE, DESCRICAO, STATUS, LOG_EVENTO) "
             "values (1, :T, 0, :T)");
  q.ParamByName("T").SetString(texto);
  q.ExecSQL();
  EXPECT_EQ(banco.Texto("select DESCRICAO from NFCE_HISTORICO"), texto);
  EXPECT_EQ(banco.Texto("select LOG_EVENTO from NFCE_HISTORICO"), texto);
  // Stored as single Windows-1252 bytes: the engine counts characters.
  EXPECT_EQ(banco.Inteiro("select octet_length(DESCRICAO) from NFCE_HISTORICO"), 36);
  // Position counts characters, not UTF-8 bytes: 27 symbols, then space, a, ç gives 30.
  EXPECT_EQ(banco.Inteiro("select position('ç' in DESCRICAO) from NFCE_HISTORICO"), 30);
}

TEST_F(FbAccessTest, BytesAreStoredUnchangedInBlobsOfAnySize) {
  // The declared UTF-8 encoding, the multi-byte characters and the ';' must all come back byte for
  // byte; the loop grows the XML past 100000 bytes.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>P&amp;ão;x</a>\r\n";
  while (xml.size() < 100000) xml += "<b>ç€;</b>";
  TFbQuery q(banco.Conexao, banco.Transacao,
             "insert into NFCE_HISTORICO (ID_NFCE, STATUS, LOG_XML) values (1, 0, :X)");
  // SetBytes is expected to store the value without any character-set conversion, unlike text
  // columns.
  q.ParamByName("X").SetBytes(xml);
  q.ExecSQL();
  EXPECT_EQ(banco.Bytes("select LOG_XML from NFCE_HISTORICO"), xml);
}

TEST_F(FbAccessTest, NullsReadAsZeroOrEmptyAndTypesComeBack) {
  teste::InserirNota(banco, {.Id = 5});
  TFbQuery q(banco.Conexao, banco.Transacao,
             "select NUMERO_RECIBO, FINALIZADA, VERSAO_DF, DATA_EMISSAO, NFCE_SUBSTITUICAO "
             "from NFCE where ID = :ID");
  // The lower-case "id" finds the :ID placeholder, so lookup by name is expected to ignore case.
  q.ParamByName("id").SetInt64(5);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // A null column reads as an empty string or zero instead of failing.
  EXPECT_TRUE(q.FieldByName("NUMERO_RECIBO").IsNull());
  EXPECT_EQ(q.FieldByName("NUMERO_RECIBO").AsString(), "");
  EXPECT_EQ(q.FieldByName("FINALIZADA").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("VERSAO_DF").AsCurrency(), Currency(4));
  // The numeric value reads back both as a currency and as text with two decimals.
  EXPECT_EQ(q.FieldByName("VERSAO_DF").AsString(), "4.00");
  EXPECT_GT(q.FieldByName("DATA_EMISSAO").AsDateTime(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(q.FieldByName("NFCE_SUBSTITUICAO").AsInteger(), 0);

  TFbQuery d(banco.Conexao, banco.Transacao, "update NFCE set DATA_EMISSAO = :D where ID = 5");
  const TDateTime quando = EncodeDateTime(2026, 9, 30, 23, 59, 58, 123);
  d.ParamByName("D").SetDateTime(quando);
  d.ExecSQL();
  // Reopening re-runs the select with ID still bound to 5, reading the update made through d in
  // the same transaction.
  q.Open();
  // The format keeps milliseconds, so the .123 given to EncodeDateTime must survive the timestamp
  // round trip.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", q.FieldByName("DATA_EMISSAO").AsDateTime()),
            "2026-09-30 23:59:58.123");
}

TEST_F(FbAccessTest, ErrorsCarryTheEngineCodeReadBackByRetornaCodigoErroISC) {
  TFbQuery q(banco.Conexao, banco.Transacao, "insert into NFCE_HISTORICO (ID_NFCE) values (1)");
  try {
    q.ExecSQL();
    FAIL() << "NOT NULL not enforced";
  } catch (const EFbError& e) {
    const std::string msg = e.what();
    // rfind from position 0 checks that the message begins with the prefix.
    EXPECT_EQ(msg.rfind("ISC ERROR CODE:", 0), 0u) << msg;
    // "ISC ERROR CODE:" is 15 characters, so the nine digits from position 16 are the code and
    // must equal Codigo().
    EXPECT_EQ(RetornaCodigoErroISC(msg), e.Codigo());
    EXPECT_EQ(e.Codigo(), 335544347);  // validation error: STATUS is NOT NULL
    EXPECT_NE(msg.find("STATUS"), std::string::npos);
  }
  // The engine's own words, on one line, for a shop to read.
  const std::string texto = TextoErroISC(EFbError({335544721},
                                                  "Unable to complete network request to host "
                                                  "\"srv\".\n-Failed to establish a connection.",
                                                  "")
                                             .what());
  // The label and the leading "-" of the continuation line are dropped, and the two lines are
  // joined by one space.
  EXPECT_EQ(
      texto,
      "Unable to complete network request to host \"srv\". Failed to establish a connection.");
  // Without the "ISC ERROR CODE:" prefix the text is only trimmed.
  EXPECT_EQ(TextoErroISC(" plain text\r\n"), "plain text");
  EXPECT_EQ(RetornaCodigoErroISC("ISC ERROR CODE:335544344 rest"), 335544344);
  // Text with no number at position 16, or no text at all, gives 0.
  EXPECT_EQ(RetornaCodigoErroISC("something else entirely"), 0);
  EXPECT_EQ(RetornaCodigoErroISC(""), 0);
}

TEST_F(FbAccessTest, UserExceptionOfAScriptSurfacesWithItsOwnText) {
  TFbScript script(banco.Transacao);
  script.SQL =
      "CREATE EXCEPTION E_CONTROLE 'x';\n"
      "SET TERM ^ ;\n"
      "EXECUTE BLOCK AS BEGIN EXCEPTION E_CONTROLE 'pular_proxima_versao'; END^\n"
      "SET TERM ; ^\n";
  try {
    script.Execute();
    FAIL() << "exception not raised";
  } catch (const EFbError& e) {
    // The message raised in EXECUTE BLOCK is what ErroDoStatus keeps, not the exception's name nor
    // its declared 'x'.
    EXPECT_EQ(e.MensagemExcecao(), "pular_proxima_versao");
  }
}

TEST_F(FbAccessTest, RollbackRetainingUndoesAndCommitRetainingKeeps) {
  // A transaction of its own, apart from banco.Transacao, so its retaining rollback and commit
  // touch only q's update.
  TFbTransaction manual(banco.Conexao);
  TFbQuery q(banco.Conexao, manual, "update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = :C");
  q.ParamByName("C").SetInt64(7);
  q.ExecSQL();
  // Retaining keeps the transaction open, so q can run again at once without a new one.
  manual.RollbackRetaining();
  EXPECT_EQ(banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 0);
  q.ExecSQL();
  manual.CommitRetaining();
  EXPECT_EQ(banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 7);
}

TEST_F(FbAccessTest, PostWritesTheChangedColumnsOfTheCurrentRow) {
  teste::InserirNota(banco, {.Id = 3});
  teste::InserirNota(banco, {.Id = 4});
  TFbQuery q(banco.Conexao, banco.Transacao, "select ID, CHAVE_NFCE, LOTE_NF from NFCE order by ID");
  // Names the table and key column that Post uses to write the current row back.
  q.SetTabelaAtualizacao("NFCE", "ID");
  q.Open();
  // Moves to the second row, ID 4, so only that row may change.
  q.Next();
  q.Edit();
  q.FieldByName("CHAVE_NFCE").SetString("CHAVE");
  // Post returns the number of rows written, here one.
  EXPECT_EQ(q.Post(), 1);
  EXPECT_EQ(banco.Texto("select CHAVE_NFCE from NFCE where ID = 4"), "CHAVE");
  EXPECT_TRUE(banco.EhNulo("select CHAVE_NFCE from NFCE where ID = 3"));
  // The dataset keeps the edited value after Post.
  EXPECT_EQ(q.FieldByName("CHAVE_NFCE").AsString(), "CHAVE");
}

TEST_F(FbAccessTest, ValuesAreBoundNeverPastedIntoTheStatement) {
  // Quotes, a terminator and a line comment: were this value pasted into the SQL, it would end the
  // insert and delete the configuration.
  const std::string hostil = "x'); delete from NFCE_CONFIGURACAO; --";
  TFbQuery q(banco.Conexao, banco.Transacao,
             "insert into NFCE_HISTORICO (ID_NFCE, DESCRICAO, STATUS) values (1, :D, 0)");
  q.ParamByName("D").SetString(hostil);
  q.ExecSQL();
  EXPECT_EQ(banco.Texto("select DESCRICAO from NFCE_HISTORICO"), hostil);
  // The single configuration row is still there.
  EXPECT_EQ(banco.Inteiro("select count(*) from NFCE_CONFIGURACAO"), 1);
}

// A query pointed at a few statements in turn prepares each once per
// connection. What it runs still follows the values given, it holds a bounded
// number of statements, and those stop no other connection (another till
// bringing the schema up to date) from changing the tables they read.
TEST_F(FbAccessTest, StatementsRunInTurnStayPreparedAndHoldBackNoSchemaChange) {
  teste::InserirNota(banco, {.Id = 5});
  teste::InserirNota(banco, {.Id = 6});
  TFbQuery q(banco.Conexao, banco.Transacao);
  // Alternates a select and an update on one query for IDs 5, 6 and 7. ID 7 has no row, so its
  // select is empty (read as 0) and its update touches none.
  const auto emTurnos = [&] {
    for (int64_t id : {5, 6, 7}) {
      q.SetSQL("select NUMERO_NF from NFCE where ID = :ID");
      q.ParamByName("ID").SetInt64(id);
      q.Open();
      EXPECT_EQ(q.IsEmpty() ? 0 : q.FieldByName("NUMERO_NF").AsInt64(), id == 7 ? 0 : id);
      q.SetSQL("update NFCE set LOTE_NF = LOTE_NF + 1 where ID = :ID");
      q.ParamByName("ID").SetInt64(id);
      q.ExecSQL();
      EXPECT_EQ(q.RowsAffected(), id == 7 ? 0 : 1);
    }
  };
  emTurnos();
  EXPECT_EQ(q.PreparadasGuardadas(), 1u);
  // Each round adds 1 to rows 5 and 6, whose LOTE_NF start at a sum of 0. That gives 2 now and 6
  // after three rounds.
  EXPECT_EQ(banco.Inteiro("select sum(LOTE_NF) from NFCE"), 2);

  // Forty distinct statements push the cache to its bound; the count must stop at
  // kPreparadasGuardadas.
  for (int i = 0; i < 40; ++i) {
    q.SetSQL("select " + std::to_string(i) + " from RDB$DATABASE");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInt64(), i);
  }
  EXPECT_EQ(q.PreparadasGuardadas(), TFbQuery::kPreparadasGuardadas);

  emTurnos();
  // A second connection with the same parameters plays another till changing the schema while q's
  // statements stay prepared.
  TFbAttachment outra;
  outra.Parametros = banco.Parametros;
  outra.Connect();
  {
    // The transaction lives only in this block, ending before the next round runs.
    TFbTransaction t(outra, true);
    for (const char* ddl :
         {"alter table NFCE add CAMPO_NOVO integer", "alter table NFCE drop CAMPO_NOVO",
          "alter table NFCE alter column LOTE_NF type bigint"}) {
      SCOPED_TRACE(ddl);
      TFbQuery comando(outra, t, ddl);
      EXPECT_NO_THROW(comando.ExecSQL());
    }
  }
  // The round must still work after LOTE_NF became bigint, and its increments keep adding up.
  emTurnos();
  EXPECT_EQ(banco.Inteiro("select sum(LOTE_NF) from NFCE"), 6);

  // The connection goes: so do the statements.
  banco.Conexao.Disconnect();
  // Disconnect asks each registered dependent to release its engine handles, and the cache is then
  // expected to be empty.
  EXPECT_EQ(q.PreparadasGuardadas(), 0u);
}

TEST(FbAttachment, MissingLocalFileFailsToConnect) {
  teste::TPastaTemporaria pasta;
  TFbAttachment c;
  c.Parametros.Caminho = pasta.Caminho() + "nao_existe.fdb";
  // handle_ is assigned only after attachDatabase succeeds, so a failed Connect leaves Connected()
  // false.
  EXPECT_THROW(c.Connect(), EFbError);
  EXPECT_FALSE(c.Connected());
}

}  // namespace
}  // namespace nfe
