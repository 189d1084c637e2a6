// The data module against a real Firebird server over TCP, as a shop with
// several machines runs it. The server is started for the test and stopped
// afterwards.
#include <gtest/gtest.h>

#include <cmath>

#include "database/dm_principal.h"
#include "database/testing/firebird_server.h"
#include "database/testing/test_database.h"
#include "platform/date_time.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

constexpr char kSenha[] = "segredo";

class TcpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel();
    if (!motivo.empty()) GTEST_SKIP() << motivo;
    if (relogioMovel)
      if (const std::string fixo = teste::TServidorFirebird::MotivoRelogioFixo(); !fixo.empty())
        GTEST_SKIP() << fixo;
    servidor = std::make_unique<teste::TServidorFirebird>(kSenha, minutosDoServidor, relogioMovel);
    // A till's BancoDados.ini: the server, the file on it, the scrambled password.
    banco = teste::BancoNoServidor(*servidor, kSenha, programa.Caminho() + "Quelvane");
    UiHooks().MostrarAguarde = [this](const std::string& t) { aguarde.push_back(t); };
  }
  void TearDown() override {
    UiHooks() = TUiHooks{};
    dm.reset();
    banco.reset();
    servidor.reset();
  }

  int minutosDoServidor = 0;  // the server's clock against this computer's
  bool relogioMovel = false;   // the server's clock can be moved while it runs
  teste::TPastaTemporaria programa;
  std::unique_ptr<teste::TServidorFirebird> servidor;
  std::unique_ptr<teste::TBancoTeste> banco;
  std::unique_ptr<TDMPrincipal> dm;
  std::vector<std::string> aguarde;
};

TEST_F(TcpServerTest, QueueCycleOverTcpAndALostServerEndsTheProgram) {
  dm = std::make_unique<TDMPrincipal>(programa.Caminho() + "Quelvane");
  std::vector<std::string> erros;
  int encerrado = -1;
  dm->MostrarErro = [&](const std::string& t) { erros.push_back(t); };
  dm->PerguntarSimNao = [](const std::string&) { return false; };
  dm->EncerrarProcesso = [&](int codigo) {
    encerrado = codigo;
    throw std::runtime_error("ended");
  };
  dm->DataModuleCreate();
  ASSERT_TRUE(dm->ib_Conexao.Connected());
  ASSERT_TRUE(dm->ib_Conexao1.Connected());
  EXPECT_FALSE(dm->Sair);
  ASSERT_FALSE(aguarde.empty());
  EXPECT_EQ(aguarde.front(),
            "Conectando ao Servidor...\rSe esta operação demorar muito tempo, verifique se o "
            "servidor está ligado.");

  teste::InserirNota(*banco, {.Id = 8, .Itens = 2});
  dm->ChecarEnvioNFCe(0);
  EXPECT_TRUE(dm->TiposNfce.ENVIAR);
  ASSERT_EQ(dm->RetornaProximoID_NFCeEnviar(0), 8);
  ASSERT_TRUE(dm->AbrirTabelasParaEnvio(8));
  EXPECT_EQ(dm->qryProduto.RecordCount(), 2);
  EXPECT_TRUE(dm->GravaRetornoSEFAZ_OK("R", "P", "K", "Q", 8, 10, 3, "<a>ç</a>", "<b/>", true));
  EXPECT_TRUE(dm->GravaHistorico(8, "Autorizada", 1, {"ok"}, {}));
  dm->FecharTabelas();
  EXPECT_EQ(banco->Inteiro("select STATUS_NFCE from NFCE where ID = 8"), 10);
  EXPECT_EQ(banco->Bytes("select XML_SEFAZ_OK from NFCE where ID = 8"), "<a>ç</a>");

  // The server goes away mid-run: the operator is told and the program ends.
  banco.reset();
  servidor->Derrubar();
  EXPECT_ANY_THROW(dm->SalvarStatusExecucaoON());
  EXPECT_EQ(encerrado, 0);
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0],
            "Perda de conexão ao banco de dados Secundario.\r\rSerá necessário reiniciar a "
            "aplicação.");
}

// A till whose clock is ten minutes off the server's (ahead, behind): what
// the monitor stamps and decides by reads the server's clock, the one the
// claims and the follow-up's wait use in SQL, so that tills on one server
// decide alike.
class TcpServerRelogioTest : public TcpServerTest, public ::testing::WithParamInterface<int> {
 protected:
  TcpServerRelogioTest() { minutosDoServidor = GetParam(); }
  // Seconds from a value the query reads to the server's clock now.
  int64_t SegundosAteOServidor(const std::string& sql) {
    return banco->Inteiro("select datediff(second from (" + sql +
                          ") to cast('NOW' as timestamp)) from RDB$DATABASE");
  }
};

TEST_P(TcpServerRelogioTest, StampsAndTimeDecisionsReadTheServersClock) {
  dm = std::make_unique<TDMPrincipal>(programa.Caminho() + "Quelvane");
  dm->MostrarErro = [](const std::string&) {};
  dm->DataModuleCreate();
  const double minuto = 1.0 / (24 * 60), segundo = minuto / 60;
  EXPECT_NEAR(dm->AgoraDoBanco() - Now(), GetParam() * minuto, 3 * segundo);

  teste::InserirNota(*banco, {.Id = 8});
  ASSERT_TRUE(dm->AlterarStatusNFCeContingencia(8, 5, "Sem internet"));
  ASSERT_TRUE(dm->GravaHistorico(8, "Entrada em contingência", 1, {}, {}));
  ASSERT_EQ(dm->SetarManualNFCeParaEnvio(8, 5), 0);
  for (const char* coluna : {"CONTINGENCIA_DATA", "DATA_EMISSAO"})
    EXPECT_LE(std::abs(SegundosAteOServidor(std::string("select ") + coluna +
                                            " from NFCE where ID = 8")),
              3)
        << coluna;
  EXPECT_LE(std::abs(SegundosAteOServidor("select max(DATA_HORA) from NFCE_HISTORICO")), 3);

  // Between readings of the server, the program's clock (which tests set)
  // carries it: a test moves both by moving one.
  const TDateTime agora = Now();
  testing::TRelogioFixo relogio(agora + 60 * minuto);
  EXPECT_NEAR(dm->AgoraDoBanco() - agora, (60 + GetParam()) * minuto, 3 * segundo);
}

INSTANTIATE_TEST_SUITE_P(Relogio, TcpServerRelogioTest, ::testing::Values(10, -10),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param > 0 ? std::string("servidor_adiantado")
                                              : std::string("servidor_atrasado");
                         });

// The server's clock corrected while the tills work. The program asks the
// server for its clock once a minute of its own clock, which the test holds
// and moves, and again after each connect; in between it carries the last
// reading on.
class TcpServerAcertoDoRelogioTest : public TcpServerTest {
 protected:
  static constexpr double kMinuto = 1.0 / (24 * 60), kSegundo = kMinuto / 60;

  void Conectar() {
    dm = std::make_unique<TDMPrincipal>(programa.Caminho() + "Quelvane");
    dm->MostrarErro = [](const std::string&) {};
    dm->DataModuleCreate();
    ASSERT_TRUE(dm->ib_Conexao1.Connected());
  }
  // The server's clock as the program reads it, in minutes from its own.
  double MinutosDoBanco() { return (dm->AgoraDoBanco() - Now()) / kMinuto; }
  static bool Perto(double minutos, int esperado) {
    return std::abs(minutos - esperado) <= 3 * kSegundo / kMinuto;
  }
  // Seconds from `esperado` to a stamp the query reads.
  int64_t SegundosAte(const std::string& sql, TDateTime esperado) {
    return banco->Inteiro("select datediff(second from timestamp '" +
                          FormatDateTime("yyyy-mm-dd hh:nn:ss", esperado) + "' to (" + sql +
                          ")) from RDB$DATABASE");
  }
  // A reading that took seconds on a loaded machine is dropped and taken
  // again a minute later: the test waits out such minutes on the program's
  // clock, never on the wall clock. True when the program has the server's
  // clock `minutos` ahead now or within those minutes.
  static constexpr int kMinutosDeFolga = 5;
  bool SegueOServidor(int minutos) {
    for (int folga = 1; folga < kMinutosDeFolga && !Perto(MinutosDoBanco(), minutos); ++folga) {
      agora += kMinuto;
      relogio.Fixar(agora);
    }
    return Perto(MinutosDoBanco(), minutos);
  }

  TDateTime agora = Now();
  testing::TRelogioFixo relogio{agora};
};

class TcpServerRelogioMovelTest : public TcpServerAcertoDoRelogioTest {
 protected:
  TcpServerRelogioMovelTest() { relogioMovel = true; }
};

TEST_F(TcpServerRelogioMovelTest, AServerClockCorrectedWhileConnectedIsFollowedWithinTheMinute) {
  Conectar();
  ASSERT_TRUE(Perto(MinutosDoBanco(), 0)) << MinutosDoBanco();
  teste::InserirNota(*banco, {.Id = 8});
  // Ahead, back past zero, and back to the right time: a correction to
  // within a few seconds of this computer's clock replaces the old one too.
  for (const int minutos : {7, -4, 0}) {
    SCOPED_TRACE(minutos);
    const double antes = MinutosDoBanco();
    servidor->AcertarRelogio(minutos);
    // Within the minute the last reading stands...
    agora += 59 * kSegundo;
    relogio.Fixar(agora);
    EXPECT_NEAR(MinutosDoBanco(), antes, 1e-6);
    // ...and a minute after it the server is asked again.
    agora += kSegundo;
    relogio.Fixar(agora);
    ASSERT_TRUE(SegueOServidor(minutos)) << MinutosDoBanco();

    // What the monitor stamps and decides by (dhCont, the emission time the
    // 4-minute rule reads, event and history times) has the corrected clock.
    ASSERT_TRUE(dm->AlterarStatusNFCeContingencia(8, 5, "Sem internet"));
    ASSERT_EQ(dm->SetarManualNFCeParaEnvio(8, 5), 0);
    ASSERT_TRUE(dm->GravaHistorico(8, "Entrada em contingência", 1, {}, {}));
    const TDateTime doServidor = agora + minutos * kMinuto;
    for (const char* coluna : {"CONTINGENCIA_DATA", "DATA_EMISSAO"})
      EXPECT_LE(std::abs(SegundosAte(std::string("select ") + coluna + " from NFCE where ID = 8",
                                     doServidor)),
                3)
          << coluna;
    EXPECT_LE(std::abs(SegundosAte("select max(DATA_HORA) from NFCE_HISTORICO", doServidor)), 3);
    banco->Executar("delete from NFCE_HISTORICO");
  }

  // This computer's clock set back (an hour, as a wrong time corrected): the
  // distance to the server changed with it, and is read again at once rather
  // than an hour later.
  servidor->AcertarRelogio(3);
  agora -= 60 * kMinuto;
  relogio.Fixar(agora);
  EXPECT_TRUE(SegueOServidor(3)) << MinutosDoBanco();
}

// The program reconnects (after a failed heartbeat, or from its connection
// menus) to a server whose clock differs from the one it left: the new
// clock counts from the connect, not from the minute after the last reading.
class TcpServerReconexaoTest : public TcpServerAcertoDoRelogioTest {
 protected:
  TcpServerReconexaoTest() { minutosDoServidor = 10; }
};

TEST_F(TcpServerReconexaoTest, AReconnectReadsTheNewServersClockAtOnce) {
  Conectar();
  ASSERT_TRUE(SegueOServidor(10)) << MinutosDoBanco();
  teste::InserirNota(*banco, {.Id = 8});

  // Restarted with its clock corrected, half a minute after the reading.
  dm->DesconectarBancoDados();
  banco->Conexao.Disconnect();
  servidor->Religar(-5);
  banco->Conexao.Connect();
  agora += 30 * kSegundo;
  relogio.Fixar(agora);
  ASSERT_TRUE(dm->ReiniciarConexaoBancoDados());
  ASSERT_TRUE(dm->ib_Conexao1.Connected());
  // Each connect reads the clock again; the program's clock stays where it is.
  for (int folga = 1; folga < kMinutosDeFolga && !Perto(MinutosDoBanco(), -5); ++folga)
    ASSERT_TRUE(dm->ReiniciarConexaoBancoDados());
  EXPECT_TRUE(Perto(MinutosDoBanco(), -5)) << MinutosDoBanco();
  ASSERT_TRUE(dm->GravaHistorico(8, "Reconectado", 1, {}, {}));
  EXPECT_LE(std::abs(SegundosAte("select max(DATA_HORA) from NFCE_HISTORICO",
                                 agora - 5 * kMinuto)),
            3);
}

TEST_F(TcpServerTest, VersionDatabaseOnTheServerAsksToRecreateThereAndCloses) {
  // Beside the shared database on the server, with the same login.
  TFbParametrosConexao versao = banco->Parametros;
  versao.Caminho = servidor->Pasta() + ArquivoVersao;
  teste::CriarBancoVersao(versao);
  {
    TFbAttachment c;
    c.Parametros = versao;
    c.Connect();
    TFbTransaction t(c, true);
    TFbQuery q(c, t,
               "insert into VERSOES values ('NFCE', 1, 'SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN "
               "EXCEPTION E_VERSAO ''Recriar_Banco_Dados''; END^\nSET TERM ; ^', 1)");
    q.ExecSQL();
  }
  banco->Executar("CREATE EXCEPTION E_VERSAO 'versao'");

  dm = std::make_unique<TDMPrincipal>(programa.Caminho() + "Quelvane");
  std::vector<std::pair<std::string, bool>> mensagens;
  int fechamentos = 0;
  dm->MostrarMensagemVersao = [&](TIconeMensagem, const std::string& t, bool tituloDaAplicacao) {
    mensagens.emplace_back(t, tituloDaAplicacao);
  };
  dm->FecharAplicacao = [&] { ++fechamentos; };
  dm->DataModuleCreate();
  ASSERT_TRUE(dm->ib_Conexao.Connected());
  dm->VerificarVersaoBancoDados();
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[1].first,
            "Para que a aplicação continue com as atualizações do banco de dados é necessário "
            "recriar o banco de dados no servidor");
  EXPECT_TRUE(mensagens[1].second);
  EXPECT_EQ(fechamentos, 1);
  EXPECT_FALSE(dm->ib_Conexao.Connected());
  EXPECT_FALSE(dm->ib_ConexaoVersao.Connected());
  TFbAttachment::ApagarBancoDeDados(versao);
}

TEST_F(TcpServerTest, WrongPasswordDoesNotConnect) {
  TFbAttachment c;
  c.Parametros.Protocolo = TFbProtocolo::TcpIp;
  c.Parametros.Servidor = servidor->Host();
  c.Parametros.Caminho = servidor->Pasta() + "nfce.fdb";
  c.Parametros.Senha = "errada";
  try {
    c.Connect();
    FAIL() << "connected with a wrong password";
  } catch (const EFbError& e) {
    EXPECT_EQ(e.Codigo(), 335544472);  // user name and password are not defined
    EXPECT_EQ(std::string(e.what()).find("errada"), std::string::npos);
  }
}

}  // namespace
}  // namespace nfe
