/*
 * Checks TDMPrincipal, the data module that links a program to its shared database and reads and
 * writes NFCE invoice rows, their details, history and configuration. Each fixture test prepares a
 * program folder and a fresh database, creates the module, inserts rows through Nota, calls the
 * module and then checks the columns with plain SQL through banco. The multi-till tests build a
 * second module on the same program path, so both share one BancoDados.ini and one database, and
 * they check claims, waits and take-overs across the two. The BancoDados.ini tests build a module
 * by hand to check file rights, defaults, section copying, password handling and a failed
 * connection.
 */
#include "database/dm_principal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "database/please_wait.h"
#include "database/testing/test_database.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

// A program "Quelvane" in a temporary folder whose BancoDados.ini points at
// a fresh shared database.
class DMPrincipalTest : public ::testing::Test {
 protected:
  // The program and its database must exist before DataModuleCreate reads BancoDados.ini. Both
  // connections are asserted, so no test body runs on a module that failed to connect.
  void SetUp() override {
    teste::PrepararProgramaTeste(exe, banco);
    // The hook is replaced so that a call which would end the process throws instead. The test
    // then fails and the runner keeps going.
    dm.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.ib_Conexao.Connected());
    ASSERT_TRUE(dm.ib_Conexao1.Connected());
  }
  void Nota(const teste::TNotaTeste& n) { teste::InserirNota(banco, n); }
  // The column text is pasted into the query as is, so callers can pass an expression such as
  // STATUS_NFCE || '/' || STATUS_ENVIO as well as a plain column.
  int64_t Valor(const std::string& coluna, int id) {
    return banco.Inteiro("select " + coluna + " from NFCE where ID = " + std::to_string(id));
  }
  std::string Texto(const std::string& coluna, int id) {
    return banco.Texto("select " + coluna + " from NFCE where ID = " + std::to_string(id));
  }

  // Members are built in the order they are declared. pasta must come first because banco and exe
  // both read its path, and dm must come last because it is built from exe.
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  TDMPrincipal dm{exe};
};

TEST_F(DMPrincipalTest, CreationSetsVersionFolderAndVersionName) {
  EXPECT_EQ(dm.NomeVersaoBancoDados, "NFCE");
  EXPECT_EQ(dm.DiretorioExe, pasta.Caminho());
  EXPECT_EQ(dm.Versao.size() - std::count(dm.Versao.begin(), dm.Versao.end(), '.'),
            dm.Versao.size() - 3);
  // An INI file carries no version data, so an empty string comes back.
  EXPECT_EQ(dm.VersaoArquivo(pasta.Caminho() + "BancoDados.ini"), "");
  EXPECT_FALSE(dm.Sair);
}

TEST_F(DMPrincipalTest, NextIdByKindFollowsStateAndTheTenMinuteRule) {
  // In state 0, only the row whose STATUS_ENVIO is 0 is picked. Row 3, already at 4, is skipped,
  // and a state with no rows gives 0.
  Nota({.Id = 7, .StatusNfce = 0, .StatusEnvio = 0});
  Nota({.Id = 3, .StatusNfce = 0, .StatusEnvio = 4});
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(0), 7);
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(5), 0);

  Nota({.Id = 20, .StatusNfce = 13, .StatusEnvio = 0});
  Nota({.Id = 21, .StatusNfce = 13, .StatusEnvio = 4});
  // In state 13 the row at envio 4 is picked, not the one at envio 0.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(13), 21);  // never queried counts as 10 minutes
  Nota({.Id = 10, .StatusNfce = 13, .StatusEnvio = 4});
  // Row 10 was stamped 9 minutes ago and row 21 exactly 10 minutes ago. Getting 21 shows the wait
  // ends at ten minutes inclusive and that row 10 is still held.
  banco.Executar("update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-9 minute to "
                 "cast('NOW' as timestamp)) where ID = 10");
  banco.Executar("update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-10 minute to "
                 "cast('NOW' as timestamp)) where ID = 21");
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(13), 21);

  Nota({.Id = 30, .StatusNfce = 14, .StatusEnvio = 3});
  // GravaHorarioRetornoConsulta stamps the row with the current time, which starts its wait.
  EXPECT_TRUE(dm.GravaHorarioRetornoConsulta(30));
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(14), 0);  // stamped just now
}

TEST_F(DMPrincipalTest, PendingFlagsFollowTheCounters) {
  Nota({.Id = 1, .StatusNfce = 3, .StatusEnvio = 0});
  // ChecarEnvioNFCe fills TiposNfce from the counters that CHECAR_NFCE_ENVIAR returns; a row in
  // state 3 raises CANCELADA and EXISTE_ENVIAR.
  dm.ChecarEnvioNFCe(0);
  EXPECT_TRUE(dm.TiposNfce.CANCELADA);
  EXPECT_TRUE(dm.TiposNfce.EXISTE_ENVIAR);
  EXPECT_FALSE(dm.TiposNfce.ENVIAR);
  EXPECT_FALSE(dm.TiposNfce.INUTILIZAR);
}

TEST_F(DMPrincipalTest, ANegativeCounterLeavesItsFlagFalse) {
  // A fresh connection, so the changed procedure is the one prepared.
  dm.DesconectarBancoDados();
  // The replacement procedure returns ENVIAR = -1 and INUTILIZAR = 2. The flags below show that a
  // flag is set only when its counter is above zero.
  banco.Executar(
      "alter procedure CHECAR_NFCE_ENVIAR (STATUS_ENVIO INTEGER) returns (ENVIAR INTEGER, "
      "CONTINGENCIA INTEGER, INUTILIZAR INTEGER, CANCELADA INTEGER, CONTINGENCIA_OFFLINE INTEGER, "
      "EXISTE_ENVIAR INTEGER, ENVIADA_SEM_RETORNO INTEGER, RETORNO_SEFAZ_SUCESSO INTEGER) as "
      "begin ENVIAR = -1; CONTINGENCIA = 0; INUTILIZAR = 2; CANCELADA = 0; "
      "CONTINGENCIA_OFFLINE = 0; EXISTE_ENVIAR = 1; ENVIADA_SEM_RETORNO = 0; "
      "RETORNO_SEFAZ_SUCESSO = 0; suspend; end");
  // Both connections are opened again before the check, because the disconnect above closed the
  // module's link.
  dm.ConectarBancoDados();
  dm.ConectarBancoDados1();
  dm.ChecarEnvioNFCe(0);
  EXPECT_FALSE(dm.TiposNfce.ENVIAR);
  EXPECT_FALSE(dm.TiposNfce.CANCELADA);
  EXPECT_TRUE(dm.TiposNfce.INUTILIZAR);
}

TEST_F(DMPrincipalTest, OpenRowLoadsDetailsInOrder) {
  Nota({.Id = 4, .Itens = 3});
  // Opening a row for sending loads the invoice together with its emitter, items, item taxes,
  // payments and recipient.
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(4));
  EXPECT_EQ(dm.qryNFCe.RecordCount(), 1);
  EXPECT_EQ(dm.qryNFCe.FieldByName("COD_NF").AsInteger(), 4);
  EXPECT_EQ(dm.qryEmitente.FieldByName("RAZAO_SOCIAL").AsString(), "Padaria São João Ltda");
  ASSERT_EQ(dm.qryProduto.RecordCount(), 3);
  EXPECT_EQ(dm.qryProduto.FieldByName("ITEM_SEQUENCIAL").AsInteger(), 1);
  // The tax query belongs to the current item. It moves from 4001 to 4002 only after the item
  // cursor advances and AtualizarDetalhesDoItem is called.
  EXPECT_EQ(dm.qryProdImposto.FieldByName("ID_ITEM").AsInt64(), 4001);
  dm.qryProduto.Next();
  dm.AtualizarDetalhesDoItem();
  EXPECT_EQ(dm.qryProdImposto.FieldByName("ID_ITEM").AsInt64(), 4002);
  EXPECT_EQ(dm.qryPagamento.RecordCount(), 1);
  EXPECT_TRUE(dm.qryDestinatario.IsEmpty());
  EXPECT_TRUE(dm.FecharTabelas());
  EXPECT_FALSE(dm.qryNFCe.Active());

  // The offline variant reports with an int code: 1 plus a message in MsgUltimoERRO when no row
  // matches, and 0 on success.
  EXPECT_EQ(dm.AbrirTabelaParaEnvioContingenciaOffLine(99), 1);
  EXPECT_EQ(dm.MsgUltimoERRO, "Nenhum registro localizado na base de dados");
  EXPECT_EQ(dm.AbrirTabelaParaEnvioContingenciaOffLine(4), 0);
}

TEST_F(DMPrincipalTest, AuthorisedOutcomeSetsFinalizadaAndKeepsXmlBytes) {
  Nota({.Id = 1});
  Nota({.Id = 2});
  // The XML holds multi-byte UTF-8 characters and an entity, so the checks below prove it is
  // stored and read back byte for byte.
  const std::string xml = "<NFe><infNFe>P&amp;ão;€</infNFe></NFe>";
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(1));
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_OK("REC1", "PROT1", "3526", "https://qr", 1, 10, 3, xml, xml,
                                      true));
  // An authorised outcome sets FINALIZADA to 1 and writes the given STATUS_NFCE, 10 here.
  EXPECT_EQ(Valor("FINALIZADA", 1), 1);
  EXPECT_EQ(Valor("STATUS_NFCE", 1), 10);
  EXPECT_EQ(Texto("NUMERO_PROTOCOLO", 1), "PROT1");
  EXPECT_EQ(banco.Bytes("select XML_ORIGINAL from NFCE where ID = 1"), xml);
  EXPECT_EQ(dm.RetornaXMLParaCancelamento(1, 1), xml);
  // A second argument that does not match the stored row gives an empty string, not the XML.
  EXPECT_EQ(dm.RetornaXMLParaCancelamento(1, 2), "");

  // A stored offline-contingency row is not finished.
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(2));
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_OK("", "", "", "", 2, 6, 0, "", "", false));
  EXPECT_EQ(Valor("FINALIZADA", 2), 0);
  // An empty receipt leaves the column NULL rather than storing an empty string.
  EXPECT_TRUE(banco.EhNulo("select NUMERO_RECIBO from NFCE where ID = 2"));
}

TEST_F(DMPrincipalTest, ErrorTextIsFormattedAndCutAt249Characters) {
  Nota({.Id = 1});
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(1));
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("539", "Duplicidade", 1, 1, 4, "", ""));
  // The error text is stored as "(code) message", and FINALIZADA becomes 2.
  EXPECT_EQ(Texto("ULTIMA_MSGERRO", 1), "(539) Duplicidade");
  EXPECT_EQ(Valor("FINALIZADA", 1), 2);
  // An empty code and message leave the earlier text in place.
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("", "", 1, 1, 4, "", ""));
  EXPECT_EQ(Texto("ULTIMA_MSGERRO", 1), "(539) Duplicidade");  // unchanged

  std::string longo;
  for (int i = 0; i < 300; ++i) longo += "ã";
  // "(1) " adds 4 characters to the 300, making 304, which is cut to 249. char_length counts
  // characters, so the two-byte "ã" counts once each.
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("1", longo, 1, 1, 4, "", ""));
  const std::string gravado = Texto("ULTIMA_MSGERRO", 1);
  EXPECT_EQ(banco.Inteiro("select char_length(ULTIMA_MSGERRO) from NFCE where ID = 1"), 249);
  EXPECT_EQ(gravado.rfind("(1) ãã", 0), 0u);

  // The history description is cut to 249 like the error text. Each event and XML line ends with
  // CRLF, and a semicolon inside an entry is kept.
  EXPECT_TRUE(dm.GravaHistorico(1, std::string(300, 'x'), 2, {"a;b", "c"}, {"<x>&amp;</x>"}));
  EXPECT_EQ(banco.Inteiro("select char_length(DESCRICAO) from NFCE_HISTORICO"), 249);
  EXPECT_EQ(banco.Texto("select LOG_EVENTO from NFCE_HISTORICO"), "a;b\r\nc\r\n");
  EXPECT_EQ(banco.Texto("select LOG_XML from NFCE_HISTORICO"), "<x>&amp;</x>\r\n");
}

TEST_F(DMPrincipalTest, ResultsGoToTheirOwnInvoiceAndAMissingOneIsAFailure) {
  Nota({.Id = 1});
  Nota({.Id = 2});
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(1));
  // Invoice 2 is not the open row: it still gets its own result.
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("999", "Falha", 2, 1, 4, "", ""));
  EXPECT_EQ(Texto("ULTIMA_MSGERRO", 2), "(999) Falha");
  EXPECT_TRUE(banco.EhNulo("select ULTIMA_MSGERRO from NFCE where ID = 1"));
  // An invoice that is not there is reported, open row or not.
  EXPECT_FALSE(dm.GravaRetornoSEFAZ_ERRO("1", "x", 77, 1, 4, "", ""));
  // With an unknown id, the cancellation and batch writers return false as well.
  EXPECT_FALSE(dm.GravaCancelamentoOK(77, 1, 3, 11, 5, 135, Now(), "P", "M", "<c/>", "<r/>"));
  EXPECT_FALSE(dm.GravaLoteAtual(77, 5));
  EXPECT_TRUE(dm.GravaLoteAtual(2, 5));
  EXPECT_EQ(dm.RetornaLoteAtual(2), 5);
  // An unknown id reads back as batch 0.
  EXPECT_EQ(dm.RetornaLoteAtual(77), 0);

  // Writers of the open row fail while none is open.
  dm.FecharTabelas();
  // These writers act on the open row, so with every table closed they return false.
  EXPECT_FALSE(dm.GravaUltimoCodigoProcessamentoSEFAZ(100));
  EXPECT_FALSE(dm.GravaXML_Contingencia("<x/>", "qr"));
  EXPECT_FALSE(dm.GravaRetornoSEFAZ_OK_Contingencia("P", 100, 10, 3, "<x/>"));
  EXPECT_FALSE(dm.GravaNrRecibo("123"));
  // A blank receipt writes nothing and counts as success.
  EXPECT_TRUE(dm.GravaNrRecibo("   "));  // nothing to write
  // The voiding error writer takes an id, and 77 fails because no such row exists.
  EXPECT_FALSE(dm.GravaInutilizacaoERRO(77, 0, Now(), "m"));
}

TEST_F(DMPrincipalTest, CancellationAndVoidingWritersFillTheirColumns) {
  Nota({.Id = 1});
  Nota({.Id = 2});
  ASSERT_TRUE(dm.AbrirTabelasParaEnvio(1));
  // The 300-character motive is cut to 255 here, not the 249 used for error and history text.
  EXPECT_TRUE(dm.GravaCancelamentoOK(1, 1, 3, 11, 5, 135, EncodeDate(2026, 9, 1),
                                     "PROTC", std::string(300, 'm'), "<ev/>", "<ret/>"));
  // A cancellation sets FINALIZADA to 5.
  EXPECT_EQ(Valor("FINALIZADA", 1), 5);
  EXPECT_EQ(Texto("CANCELAMENTO_PROTOCOLO", 1), "PROTC");
  EXPECT_EQ(Texto("CANCELAMENTO_MOTIVO", 1).size(), 255u);
  // ARQUIVO_XML gets the last XML argument, the return, not the event.
  EXPECT_EQ(banco.Bytes("select ARQUIVO_XML from NFCE where ID = 1"), "<ret/>");

  EXPECT_TRUE(dm.GravaInutilizacaoOK(2, 102, EncodeDate(2026, 9, 2), "Motivo", "PROTI"));
  // A voiding sets STATUS_NFCE to 12 and FINALIZADA to 3 and stores the protocol.
  EXPECT_EQ(Valor("STATUS_NFCE", 2), 12);
  EXPECT_EQ(Valor("FINALIZADA", 2), 3);
  EXPECT_EQ(Texto("NUMERO_PROTOCOLO", 2), "PROTI");
}

TEST_F(DMPrincipalTest, ManualRequeueRenumbersOrClears) {
  Nota({.Id = 1, .StatusNfce = 10, .StatusEnvio = 3, .CodNf = 120});
  Nota({.Id = 2, .StatusNfce = 1, .StatusEnvio = 4, .CodNf = 50});
  // Every row is given a protocol, XML, batch and FINALIZADA, so the calls below show which
  // columns each mode clears.
  banco.Executar("update NFCE set NUMERO_PROTOCOLO = 'P', XML_ORIGINAL = '<x/>', LOTE_NF = 9, "
                 "FINALIZADA = 1");
  // With -1 the row goes back to state 0 under a new number. That is 121, one past row 1's 120,
  // and it is written to both COD_NF and NUMERO_NF. Envio, FINALIZADA and batch are cleared, but
  // the protocol and XML stay.
  EXPECT_EQ(dm.SetarManualNFCeParaEnvio(2, -1), 0);
  EXPECT_EQ(Valor("COD_NF", 2), 121);
  EXPECT_EQ(Valor("NUMERO_NF", 2), 121);
  EXPECT_EQ(Valor("STATUS_NFCE", 2), 0);
  EXPECT_EQ(Valor("STATUS_ENVIO", 2), 0);
  EXPECT_EQ(Valor("FINALIZADA", 2), 0);
  EXPECT_EQ(Valor("LOTE_NF", 2), 0);
  EXPECT_EQ(Texto("NUMERO_PROTOCOLO", 2), "P");
  EXPECT_EQ(Texto("XML_ORIGINAL", 2), "<x/>");

  // With 0 the protocol and XML are cleared, and the number, 120, is kept.
  EXPECT_EQ(dm.SetarManualNFCeParaEnvio(1, 0), 0);
  EXPECT_TRUE(banco.EhNulo("select NUMERO_PROTOCOLO from NFCE where ID = 1"));
  EXPECT_TRUE(banco.EhNulo("select XML_ORIGINAL from NFCE where ID = 1"));
  EXPECT_EQ(Valor("COD_NF", 1), 120);

  // A row the follow-up stamped is queued for the next tick, not after its wait.
  banco.Executar("update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = current_timestamp where ID = 1");
  EXPECT_EQ(dm.SetarManualNFCeParaEnvio(1, 3), 0);
  EXPECT_EQ(Valor("STATUS_NFCE", 1), 3);
  // The row is picked even though it was stamped just now, because the requeue cleared the wait.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 1);
}

TEST_F(DMPrincipalTest, CommandWordIsResetExceptZeroAndOne) {
  // LerComandoExecutar returns the stored word and resets it to 0. Values 0 and 1 are not reset.
  banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 7");
  EXPECT_EQ(dm.LerComandoExecutar(false), 7);
  EXPECT_EQ(banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 0);
  banco.Executar("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 1");
  EXPECT_EQ(dm.LerComandoExecutar(false), 1);
  EXPECT_EQ(banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 1);
  // With true, the stored 1 is cleared and 0 is returned.
  EXPECT_EQ(dm.LerComandoExecutar(true), 0);
  EXPECT_EQ(banco.Inteiro("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO"), 0);
  // The writer returns 0 on success, and the value it stores is read back unchanged.
  EXPECT_EQ(dm.GravarComandoExecutar(50), 0);
  EXPECT_EQ(dm.LerComandoExecutar(false), 50);
}

TEST_F(DMPrincipalTest, ConfigurationRowFlagsAndNullSubstitutes) {
  // Environment 2 is refused and leaves the column NULL; 1 is stored.
  EXPECT_FALSE(dm.preencheAmbienteSEFAZ(2));
  EXPECT_TRUE(banco.EhNulo("select AMBIENTE_SEFAZ from NFCE_CONFIGURACAO"));
  EXPECT_TRUE(dm.preencheAmbienteSEFAZ(1));
  EXPECT_EQ(banco.Inteiro("select AMBIENTE_SEFAZ from NFCE_CONFIGURACAO"), 1);

  EXPECT_FALSE(dm.verificaSeJaFoiRealizadoTesteDeConfiguracao());  // null reads 0
  EXPECT_TRUE(dm.preencheSeJaFoiRealizadoTesteDeConfiguracao(1));
  EXPECT_TRUE(dm.verificaSeJaFoiRealizadoTesteDeConfiguracao());

  // A NULL column reads 0, and a missing configuration row reads -1.
  EXPECT_EQ(dm.LerTesteProducao(), 0);
  EXPECT_EQ(dm.GravarTesteProducao(2), 0);
  EXPECT_EQ(dm.LerTesteProducao(), 2);
  banco.Executar("delete from NFCE_CONFIGURACAO");
  EXPECT_EQ(dm.LerTesteProducao(), -1);

  Nota({.Id = 1});
  // The two results differ: -1 means the row is not marked for substitution, and 0 means it is
  // marked but has no substitute id.
  EXPECT_EQ(dm.retornaIDNotaSubstituta(1), -1);  // NFCE_SUBSTITUICAO null
  banco.Executar("update NFCE set NFCE_SUBSTITUICAO = 1 where ID = 1");
  EXPECT_EQ(dm.retornaIDNotaSubstituta(1), 0);  // ID_NFCE_SUBSTITUICAO null reads 0
  EXPECT_EQ(dm.RetornaCPFCNPJ_Emitente(1), "11222333000181");
}

TEST_F(DMPrincipalTest, ReconnectReopensAndCertificateDataIsSaved) {
  Nota({.Id = 1});
  // A reconnect opens both connections again and reopens the invoice query.
  EXPECT_TRUE(dm.ReiniciarConexaoBancoDados());
  EXPECT_TRUE(dm.ib_Conexao1.Connected());
  EXPECT_TRUE(dm.qryNFCe.Active());  // reopened on invoice 1
  EXPECT_TRUE(dm.SalvarDadosCertificado(EncodeDateTime(2027, 3, 31, 15, 0, 0, 0), "11222333000181"));
  EXPECT_EQ(banco.Texto("select CERTIFICADO_CNPJ from NFCE_CONFIGURACAO"), "11222333000181");
  // The validity is stored as a date; cast to varchar(10) it shows 2027-03-31 with the time of day
  // dropped.
  EXPECT_EQ(banco.Texto("select cast(CERTIFICADO_VALIDADE as varchar(10)) from NFCE_CONFIGURACAO"),
            "2027-03-31");
  dm.DesconectarBancoDados();
  // With the link down, failures come back as values, not exceptions: false, status code 1, and -1
  // for the next id.
  EXPECT_FALSE(dm.SalvarDadosCertificado(Today(), "1"));
  EXPECT_EQ(dm.ExcluirStatus(), 1);
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(0), -1);
}

TEST_F(DMPrincipalTest, BatchHeartbeatAndHousekeeping) {
  Nota({.Id = 1, .TipoAmbiente = 1});  // homologation: removed
  Nota({.Id = 2, .TipoAmbiente = 0});  // production: kept
  // Each call hands out the next batch number, one above the last.
  const int lote = dm.NovoLote(1);
  EXPECT_GT(lote, 0);
  EXPECT_EQ(dm.NovoLote(1), lote + 1);

  // The heartbeat writes one row in STATUS, and ExcluirStatus removes it with code 0.
  dm.SalvarStatusExecucaoON();
  EXPECT_EQ(banco.Inteiro("select count(*) from STATUS"), 1);
  EXPECT_EQ(dm.ExcluirStatus(), 0);

  // Cleaning removes homologation rows and their items, so only production row 2 and its single
  // item remain.
  EXPECT_TRUE(dm.LimparTodasTabelas());
  EXPECT_EQ(banco.Inteiro("select count(*) from NFCE"), 1);
  EXPECT_EQ(banco.Inteiro("select count(*) from NFCE_ITEM"), 1);
}

TEST_F(DMPrincipalTest, ListFilterAndRefreshKeepTheCurrentRow) {
  // Issued a second before midnight: the day filter must not depend on when
  // the test runs.
  const testing::TRelogioFixo relogio(EncodeDateTime(2026, 3, 7, 23, 59, 59, 0));
  Nota({.Id = 1, .StatusNfce = 10, .StatusEnvio = 3});
  Nota({.Id = 2, .StatusNfce = 0, .StatusEnvio = 0});
  Nota({.Id = 3, .StatusNfce = 11, .StatusEnvio = 3});
  // These arguments keep rows 1 and 3, and leave out row 2 at 0/0. The list is in descending
  // number, so row 3 comes first.
  ASSERT_TRUE(dm.AtualizaFiltroListagem(2, 1, "", ""));
  ASSERT_EQ(dm.qryNFCeLista.RecordCount(), 2);
  EXPECT_EQ(dm.qryNFCeLista.FieldByName("ID").AsInteger(), 3);  // descending number
  // Dates are day/month/year strings. The day of issue gives all three rows, and a range in 2001
  // gives none.
  ASSERT_TRUE(dm.AtualizaFiltroListagem(0, 0, "07/03/2026", "07/03/2026"));
  EXPECT_EQ(dm.qryNFCeLista.RecordCount(), 3);
  ASSERT_TRUE(dm.AtualizaFiltroListagem(0, 0, "01/01/2001", "02/01/2001"));
  EXPECT_EQ(dm.qryNFCeLista.RecordCount(), 0);

  ASSERT_TRUE(dm.AtualizaFiltroListagem(0, 0, "", ""));
  ASSERT_TRUE(dm.qryNFCeLista.Locate("ID", 2));
  // The refresh keeps the row found by Locate, and the item list follows it to invoice 2.
  EXPECT_TRUE(dm.RefreshTabelasLista());
  EXPECT_EQ(dm.qryNFCeLista.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(dm.qryProdutoLista.FieldByName("ID_NFCE").AsInteger(), 2);
}

TEST_F(DMPrincipalTest, ContingencyStateAndOfflineXml) {
  Nota({.Id = 1});
  // Moving a row to contingency sets TIPO_EMISSAO to 9 and stores the motive. An unknown id
  // returns false.
  EXPECT_TRUE(dm.AlterarStatusNFCeContingencia(1, 5, "Sem internet"));
  EXPECT_EQ(Valor("TIPO_EMISSAO", 1), 9);
  EXPECT_EQ(Texto("CONTINGENCIA_MOTIVO", 1), "Sem internet");
  EXPECT_FALSE(dm.AlterarStatusNFCeContingencia(77, 5, "x"));

  ASSERT_EQ(dm.AbrirTabelaParaEnvioContingenciaOffLine(1), 0);
  EXPECT_TRUE(dm.GravaXML_Contingencia("<off>&amp;</off>", "qr-off"));
  dm.FecharTabelas();
  // The offline XML is read by id, and this opens the row again even after the tables were closed.
  EXPECT_EQ(dm.RetornaXMLParaEnvioOffLine(1), "<off>&amp;</off>");  // loads the row
  EXPECT_TRUE(dm.qryNFCe.Active());
}

// --- several tills on one database ----------------------------------------------

TEST_F(DMPrincipalTest, AClaimIsTakenOnceAndTheOutcomeKeepsAStateSetAfterIt) {
  // A second module on the same program path stands for another till, and shares the INI file and
  // the database.
  TDMPrincipal outra(exe);  // another till
  outra.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  outra.DataModuleCreate();
  Nota({.Id = 1});
  Nota({.Id = 2, .StatusNfce = 3});

  // A claim is a compare-and-set: the first till has it, the other does not.
  EXPECT_TRUE(dm.ReservarNFCe(1, 0));
  // The claim succeeds only if the row is in the given state and unclaimed. It sets STATUS_ENVIO
  // to 1 and stamps the row.
  EXPECT_FALSE(outra.ReservarNFCe(1, 0));
  EXPECT_FALSE(outra.ReservarNFCe(2, 0));  // not the state it was picked in
  EXPECT_EQ(Valor("STATUS_ENVIO", 1), 1);
  EXPECT_FALSE(banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = 1"));
  // A freshly claimed row is nobody's to pick, and not abandoned either.
  EXPECT_EQ(outra.RetornaProximoID_NFCeEnviar(0), 0);
  EXPECT_EQ(outra.RetornaProximoID_ReservaAbandonada(), 0);

  // Awaiting the answer moves the claim to envio 2 and stores the key.
  EXPECT_TRUE(dm.GravaAguardandoRetorno(1, std::string(44, '3'), "<NFe/>"));
  EXPECT_EQ(Texto("STATUS_ENVIO || '/' || CHAVE_NFCE", 1), "2/" + std::string(44, '3'));

  // The point of sale asks for a cancellation while the answer is awaited:
  // the authorisation is recorded, the request kept, and the history says so.
  banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = 1");
  // This outcome would move the row to 10/3. Because the point of sale wrote 3/0 meanwhile, only
  // the protocol and XML are taken: the state stays, the stamp is cleared, and one history line is
  // written.
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_OK("", "135260000000001", std::string(44, '3'), "qr", 1, 10, 3,
                                      "<retorno/>", "<nfeProc/>", false));
  EXPECT_TRUE(dm.EstadoAlheioMantido());
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO || '/' || NUMERO_PROTOCOLO", 1),
            "3/0/135260000000001");
  EXPECT_EQ(banco.Bytes("select XML_ORIGINAL from NFCE where ID = 1"), "<nfeProc/>");
  EXPECT_TRUE(banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = 1"));
  EXPECT_EQ(banco.Inteiro("select count(*) from NFCE_HISTORICO where ID_NFCE = 1 and DESCRICAO "
                          "starting with 'Estado gravado por outro programa'"),
            1);
  // The claim is gone with it: no later write of this till moves the row.
  EXPECT_FALSE(dm.Reserva().has_value());

  // Released, the row is back in the queue in its own state.
  Nota({.Id = 3});
  ASSERT_TRUE(outra.ReservarNFCe(3, -1));
  // A plain release returns the row to 0/0 and clears its claim, so the other module picks it at
  // once.
  EXPECT_TRUE(outra.LiberarNFCe(3, false));
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 3), "0/0");
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(0), 3);
  // A release that waits keeps it out of the queue until the wait is over.
  ASSERT_TRUE(outra.ReservarNFCe(3, 0));
  EXPECT_TRUE(outra.LiberarNFCe(3, true));
  // A release with true leaves the row out of the state-0 pick.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(0), 0);
}

TEST_F(DMPrincipalTest, AClaimLeftByAStoppedTillIsTakenOverOnlyAfterTheWait) {
  TDMPrincipal outra(exe);
  outra.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  outra.DataModuleCreate();
  Nota({.Id = 5});
  // The other till claims row 5 and reaches envio 2, then stops with its stamp in place.
  ASSERT_TRUE(outra.ReservarNFCe(5, 0));
  ASSERT_TRUE(outra.GravaAguardandoRetorno(5, "", ""));
  dm.ChecarEnvioNFCe(0);
  EXPECT_FALSE(dm.TiposNfce.RESERVA_ABANDONADA);
  // A stamp less than ten minutes old is a live claim, so it is not flagged and cannot be taken
  // over.
  EXPECT_FALSE(dm.AssumirReservaAbandonada(5));

  banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp)");
  dm.ChecarEnvioNFCe(0);
  EXPECT_TRUE(dm.TiposNfce.RESERVA_ABANDONADA);
  EXPECT_TRUE(dm.TiposNfce.EXISTE_ENVIAR);
  EXPECT_EQ(dm.RetornaProximoID_ReservaAbandonada(), 5);
  ASSERT_TRUE(dm.AssumirReservaAbandonada(5));
  EXPECT_EQ(dm.Reserva()->STATUS_ENVIO, 2);
  // Taken over once: stamped again, so no third till takes it as well.
  EXPECT_FALSE(outra.AssumirReservaAbandonada(5));
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("0", "sem resposta", 5, 13, 4, "", ""));
  EXPECT_FALSE(dm.EstadoAlheioMantido());
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 5), "13/4");
  // An answer the first till still gets is recorded, but does not move the
  // row from under the follow-up.
  EXPECT_TRUE(outra.GravaRetornoSEFAZ_OK("", "135260000000009", "", "", 5, 10, 3, "", "", false));
  EXPECT_TRUE(outra.EstadoAlheioMantido());
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO || '/' || NUMERO_PROTOCOLO", 5),
            "13/4/135260000000009");

  // A claim at 1 (nothing had left) goes back to the queue without a call to
  // the authority, an invoice waiting for its substitute back to rest at 3;
  // a row at 1 nobody stamped counts as left as well. A claim at 2 stays for
  // the follow-up, and a live one is nobody's to give back.
  Nota({.Id = 6, .StatusNfce = 5, .StatusEnvio = 1});
  // Row 7 is at 14/1 and was stamped 11 minutes ago, so it counts as left. Row 6 at 5/1 has no
  // stamp and counts as left too.
  Nota({.Id = 7, .StatusNfce = 14, .StatusEnvio = 1});
  banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp) "
      "where ID = 7");
  Nota({.Id = 8, .StatusNfce = 5});
  // Row 8 is a live claim held by the other till.
  ASSERT_TRUE(outra.ReservarNFCe(8, 5));
  dm.ChecarEnvioNFCe(0);
  EXPECT_TRUE(dm.TiposNfce.RESERVA_ABANDONADA);
  // The form that takes true returns the left claims at envio 1, here row 6, and 0 once they are
  // given back.
  EXPECT_EQ(dm.RetornaProximoID_ReservaAbandonada(true), 6);
  EXPECT_TRUE(dm.DevolverReservaAbandonadaSemEnvio(6));
  EXPECT_TRUE(dm.DevolverReservaAbandonadaSemEnvio(7));
  // Row 5 is at 13/4, held for the follow-up, and row 8 is live, so neither is given back.
  EXPECT_FALSE(dm.DevolverReservaAbandonadaSemEnvio(5));
  EXPECT_FALSE(dm.DevolverReservaAbandonadaSemEnvio(8));
  // Row 6 returns to 5/0 with a history entry, and row 7 returns to rest at 14/3.
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 6), "5/0");
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 7), "14/3");
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 8), "5/1");
  EXPECT_EQ(banco.Texto("select DESCRICAO from NFCE_HISTORICO where ID_NFCE = 6"),
            HistoricoReservaSemEnvio);
  EXPECT_EQ(dm.RetornaProximoID_ReservaAbandonada(true), 0);
  // Once given back, row 6 is picked again in its own state 5.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(5), 6);

  // The follow-up takes a row only in the state it looks for, however old
  // its stamp: not one another till holds at 1, nor one whose follow-up has
  // ended.
  Nota({.Id = 9, .StatusNfce = 13, .StatusEnvio = 1});
  Nota({.Id = 10, .StatusNfce = 14, .StatusEnvio = 4});
  // Both calls fail because each row's STATUS_ENVIO is not the value the call expects, and the
  // rows are left untouched.
  EXPECT_FALSE(dm.ReservarNFCeConsulta(9, 13, 4, 4));
  EXPECT_FALSE(dm.ReservarNFCeConsulta(10, 14, 3, 1));
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 9), "13/1");
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 10), "14/4");
}

TEST_F(DMPrincipalTest, ARequestOnARowAtRestIsTakenOnTheNextTickAndOnALiveClaimAfterTheWait) {
  TDMPrincipal outra(exe);  // another till
  outra.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  outra.DataModuleCreate();
  // The follow-up found rows 1 and 2 authorised and left them at rest with
  // its stamp: the substitution waits ten minutes for it.
  for (int id : {1, 2}) {
    Nota({.Id = id, .StatusNfce = 13, .StatusEnvio = 4});
    // The follow-up claims the row, records the authorisation at 14/3 and ends its claim, but the
    // stamp stays.
    ASSERT_TRUE(dm.ReservarNFCeConsulta(id, 13, 4, 4));
    ASSERT_TRUE(dm.GravaRetornoSEFAZ_OK("", "13526000000000" + std::to_string(id),
                                        std::string(44, '3'), "qr", id, 14, 3, "", "", true));
    dm.EncerrarReserva();
  }
  EXPECT_FALSE(banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = 1"));
  // Within the wait, state 14 is not picked.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(14), 0);
  // The point of sale asks for a cancellation of one and the voiding of the
  // other: both are taken at once.
  banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = 1");
  banco.Executar("update NFCE set STATUS_NFCE = 4, STATUS_ENVIO = 0 where ID = 2");
  // A request written over a row at rest is picked at once, despite the stamp.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 1);
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(4), 2);
  EXPECT_TRUE(dm.ReservarNFCe(1, 3));

  // A cancellation written over another till's claim of a new sale waits
  // until that till has finished (its outcome clears the stamp) or the
  // claim is older than the wait.
  Nota({.Id = 3});
  // The other till holds a live claim on a new sale when the cancellation request is written over
  // it.
  ASSERT_TRUE(outra.ReservarNFCe(3, 0));
  banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = 3");
  // The live claim's stamp holds the request back.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 0);
  EXPECT_TRUE(outra.GravaRetornoSEFAZ_OK("", "135260000000003", std::string(44, '4'), "qr", 3, 10,
                                         3, "", "", false));
  // The other till's outcome cleared the stamp, so the request is picked now.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 3);
}

TEST_F(DMPrincipalTest, ASendWithoutAnAnswerWaitsForTheFollowUpAndSoDoesARequestOnIt) {
  // Each sent, the request may still be on its way: no answer of its own.
  auto semResposta = [&](int id) {
    ASSERT_TRUE(dm.ReservarNFCe(id, 0));
    ASSERT_TRUE(dm.GravaAguardandoRetorno(id, std::string(43, '3') + std::to_string(id), ""));
    // A timeout is written as 13/4 with a stamp, so the row waits for the follow-up.
    EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("0", "tempo esgotado", id, 13, 4, "", ""));
  };
  auto carimbada = [&](int id) {
    return !banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = " +
                         std::to_string(id));
  };
  Nota({.Id = 1});
  Nota({.Id = 2});
  semResposta(1);
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 1), "13/4");
  EXPECT_TRUE(carimbada(1));
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(13), 0);
  dm.ChecarEnvioNFCe(0);
  // A row still inside its wait does not raise ENVIADA_SEM_RETORNO.
  EXPECT_FALSE(dm.TiposNfce.ENVIADA_SEM_RETORNO);

  // The point of sale asks to cancel one while it is sent, and to void the
  // other's number once it waits: neither is taken within the wait.
  ASSERT_TRUE(dm.ReservarNFCe(2, 0));
  ASSERT_TRUE(dm.GravaAguardandoRetorno(2, std::string(44, '4'), ""));
  banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = 2");
  // The point of sale's 3/0 is kept, but the row is stamped, so the request waits out the wait as
  // well.
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("0", "tempo esgotado", 2, 13, 4, "", ""));
  EXPECT_TRUE(dm.EstadoAlheioMantido());
  EXPECT_EQ(Texto("STATUS_NFCE || '/' || STATUS_ENVIO", 2), "3/0");
  EXPECT_TRUE(carimbada(2));
  // Row 1 is set to 4/0 while it waits, so its stamp holds the voiding back too.
  banco.Executar("update NFCE set STATUS_NFCE = 4, STATUS_ENVIO = 0 where ID = 1");
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 0);
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(4), 0);

  // Once the wait has passed, each is taken.
  banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp)");
  // Past the wait, row 2 is picked for cancellation and row 1 for voiding.
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(3), 2);
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(4), 1);

  // A send a stopped monitor left has waited already: asked about at once.
  Nota({.Id = 3, .StatusEnvio = 2});
  banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp) "
      "where ID = 3");
  ASSERT_TRUE(dm.AssumirReservaAbandonada(3));
  EXPECT_TRUE(dm.GravaRetornoSEFAZ_ERRO("0", "interrompido", 3, 13, 4, "", ""));
  // The taken-over send writes no new stamp, so the follow-up asks about it at once.
  EXPECT_FALSE(carimbada(3));
  EXPECT_EQ(dm.RetornaProximoID_NFCeEnviar(13), 3);
}

// --- BancoDados.ini ---------------------------------------------------------

TEST(BancoDadosIni, RightsWiderThanTheOwnersAreNarrowedWithALogLine) {
  teste::TPastaTemporaria pasta;
  const std::string arquivo = pasta.Caminho() + "BancoDados.ini";
  GravarEmArquivo(arquivo,
                  "[Quelvane]\r\nServidor=0\r\nArquivo=" + pasta.Caminho() + "nada.fdb\r\n");
  // The file starts readable by group and others.
  ASSERT_EQ(chmod(arquivo.c_str(), 0644), 0);
  TDMPrincipal dm(pasta.Caminho() + "Quelvane");
  std::vector<std::string> log;
  dm.RegistrarLog = [&](const std::string& l) { log.push_back(l); };
  // nada.fdb is never created, so the connection dialog hook is a no-op. What matters here is the
  // file mode and the single log line.
  dm.MostrarDialogoConexao = [] {};
  dm.DataModuleCreate();
  struct stat s {};
  ASSERT_EQ(stat(arquivo.c_str(), &s), 0);
  // Only the owner's read and write bits remain.
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "BancoDados.ini estava acessível a outros usuários (permissões 0644): permissões "
            "alteradas para 0600.");
}

TEST(BancoDadosIni, CreatedWithDefaultsReadableByOwnerOnly) {
  teste::TPastaTemporaria pasta;
  // No BancoDados.ini exists. The database is created at Banco/MORVANTO.FDB under the folder, and
  // the module must find it there from its defaults.
  CriarPastas(pasta.Caminho() + "Banco");
  TFbParametrosConexao p;
  p.Caminho = pasta.Caminho() + "Banco/MORVANTO.FDB";
  teste::CriarBancoCompartilhado(p);
  // The program file is written empty; only its path is used.
  GravarEmArquivo(pasta.Caminho() + "Loja", "");
  TDMPrincipal dm(pasta.Caminho() + "Loja");
  dm.DataModuleCreate();
  EXPECT_TRUE(dm.ib_Conexao.Connected());
  EXPECT_TRUE(dm.ib_Conexao1.Connected());
  const std::string arquivo = pasta.Caminho() + "BancoDados.ini";
  TMemIniFile ini(arquivo);
  EXPECT_EQ(ini.ReadString("Loja", "Servidor"), "0");
  // The defaults are written under a section named after the program, here "Loja".
  EXPECT_TRUE(ini.ValueExists("Loja", "NomeServidor"));
  EXPECT_EQ(ini.ReadString("Loja", "Arquivo"), pasta.Caminho() + "Banco/MORVANTO.FDB");
  EXPECT_EQ(ini.ReadString("Loja", "Usuario"), "SYSDBA");
  EXPECT_EQ(ini.ReadString("Loja", "Senha"), "tuvorpleb");
  struct stat s {};
  ASSERT_EQ(stat(arquivo.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  dm.DesconectarBancoDados();
  // The database file is removed after the link is closed.
  TFbAttachment::ApagarBancoDeDados(p);
}

TEST(BancoDadosIni, StandardSectionIsCopiedForANewProgramName) {
  teste::TPastaTemporaria pasta;
  const std::string arquivo = pasta.Caminho() + "BancoDados.ini";
  // Only the standard section exists, so a program named Caixa2 has none of its own.
  GravarEmArquivo(arquivo, "[Quelvane400]\r\nServidor=0\r\nArquivo=/x/y.fdb\r\n");
  TDMPrincipal dm(pasta.Caminho() + "Caixa2");
  // DataModuleCreate is not called, so the folder is set by VerificaDiretorio before the copy.
  dm.VerificaDiretorio();
  dm.CopiaConfiguracaoBanco();
  TMemIniFile ini(arquivo);
  // The copy adds a Caixa2 section and keeps the source section intact.
  EXPECT_EQ(ini.ReadString("Caixa2", "Arquivo"), "/x/y.fdb");
  EXPECT_EQ(ini.ReadString("Quelvane400", "Arquivo"), "/x/y.fdb");
  dm.CopiaConfiguracaoBanco();  // section present: nothing added
  EXPECT_EQ(TMemIniFile(arquivo).ReadSections().size(), 2u);
}

TEST(BancoDadosIni, PasswordPlainWhenDefaultInAnyCaseElseUnscrambled) {
  // A value equal to the default, in any letter case, is returned as written.
  EXPECT_EQ(SenhaDoArquivo("TuVoRpLeB", "tuvorpleb"), "TuVoRpLeB");
  // What the INI reader gives for the scrambled bytes in the file.
  const std::string guardada = AnsiParaUtf8(EmbaralhaSenha("segredo", ChaveSenhaBancoDados));
  EXPECT_NE(guardada, "segredo");
  // Any other value is unscrambled back to the plain password.
  EXPECT_EQ(SenhaDoArquivo(guardada, "tuvorpleb"), "segredo");
}

TEST(BancoDadosIni, FailedConnectSetsSairAndShowsTheDialogOnce) {
  teste::TPastaTemporaria pasta;
  // With Servidor=0 the connection is local, so NomeServidor is not used.
  GravarEmArquivo(pasta.Caminho() + "BancoDados.ini",
                  "[Quelvane]\r\nServidor=0\r\nNomeServidor=ignored/1\r\nArquivo=" +
                      pasta.Caminho() + "nada.fdb\r\n");
  TDMPrincipal dm(pasta.Caminho() + "Quelvane");
  int dialogos = 0;
  // The counter records each time the connection dialog is shown.
  dm.MostrarDialogoConexao = [&] { ++dialogos; };
  std::vector<std::string> aguarde;
  UiHooks().MostrarAguarde = [&](const std::string& t) { aguarde.push_back(t); };
  dm.DataModuleCreate();
  // The hook is cleared at once, because it captures aguarde, a local that later tests would
  // otherwise reach.
  UiHooks().MostrarAguarde = nullptr;
  EXPECT_TRUE(dm.Sair);
  // Each of the two connections fails and shows the dialog once.
  EXPECT_EQ(dialogos, 2);  // principal and secondary
  EXPECT_TRUE(aguarde.empty());  // local: no wait window
  // The parameters were read as local, which is why no wait window opened.
  EXPECT_EQ(dm.ib_Conexao.Parametros.Protocolo, TFbProtocolo::Local);
  EXPECT_FALSE(AguardeVisivel());
}

}  // namespace
}  // namespace nfe
