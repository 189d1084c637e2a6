/*
 * Drives the connection dialog through its public button handlers against a test program's data
 * module and database, with every message box recorded in `respostas` instead of shown. The
 * fixture points the user configuration folder at the test's own folder before the form exists, so
 * the password sealing key belongs to the test, and puts the old value back afterwards. The tests
 * cover the field checks, saving to BancoDados.ini with sealed passwords, the lists of files and
 * servers already used, the defaults, ".cfg" round trips and the failure texts. A derived fixture
 * repeats the server outcomes against a Firebird server on loopback.
 */
#include "monitor/frm_conexao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <optional>

#include "controls/mc_combo_box.h"
#include "controls/mc_edit.h"
#include "database/connection_helpers.h"
#include "database/fb_error.h"
#include "database/testing/firebird_server.h"
#include "monitor/conexao_arquivos.h"
#include "monitor/testing/dialogos_teste.h"
#include "monitor/testing/geometria_teste.h"
#include "monitor/testing/programa_teste.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "security/testing/porta_loopback.h"

namespace nfe {
namespace {

// respostas and programa are built before SetUp runs, so the form made there reads programa's
// folder, ini and data module.
class FrmConexaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sealing key of this test's own user folder.
    if (const char* v = getenv("XDG_CONFIG_HOME")) configAnterior_ = v;
    // Set before the hook is installed and before the form is created and shown, because showing
    // the form reads the stored password through this folder's key.
    setenv("XDG_CONFIG_HOME", (programa.pasta.Caminho() + "config").c_str(), 1);
    InstalarAberturaSenhaSelada();
    form = std::make_unique<TfrmConexao>(programa.dm, programa.exe);
    // The form must be shown and active for the isVisible and focus checks; processing events lets
    // the show and activation finish before a test begins.
    form->show();
    QApplication::setActiveWindow(form.get());
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the form first, then the hook, then the variable is restored, or
    // unset when it had no earlier value.
    form.reset();
    DefinirAberturaSenhaSelada(nullptr);
    if (configAnterior_)
      setenv("XDG_CONFIG_HOME", configAnterior_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  std::string Pasta() const { return programa.pasta.Caminho(); }
  // Fills the controls as an operator would; tipo is the combo index, with 0 for a local file and
  // 1 for a server, as the visibility checks below show.
  void Preencher(int tipo, const std::string& servidor, const std::string& arquivo,
                 const std::string& usuario, const std::string& senha) {
    form->cbxSevidor->setCurrentIndex(tipo);
    form->cbxNomeServidor->setEditText(QString::fromStdString(servidor));
    form->cbxArquivo->setEditText(QString::fromStdString(arquivo));
    form->edtUsuario->setText(QString::fromStdString(usuario));
    form->edtSenha->setText(QString::fromStdString(senha));
  }
  // Queues the answer for the next modal window, which must be a QFileDialog; it selects `arquivo`
  // and accepts. Call it before the click that opens the dialog.
  static void EscolherArquivo(const std::string& arquivo) {
    teste::AoAbrirModal([arquivo](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(d, nullptr);
      d->selectFile(QString::fromStdString(arquivo));
      static_cast<QDialog*>(d)->accept();
    });
  }

  // Records each message box; its Sim field is the answer given to yes/no questions.
  teste::TRespostasDialogos respostas;
  teste::TProgramaTeste programa;
  std::unique_ptr<TfrmConexao> form;

 private:
  // Empty when the variable was unset, so TearDown unsets it rather than writing an empty value.
  std::optional<std::string> configAnterior_;
};

TEST_F(FrmConexaoTest, ShowsTheStoredConnectionAndTheTypeRule) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Banco de Dados"));
  // The section name comes from the program's name when none is given, and the test program is
  // Quelvane.
  EXPECT_EQ(form->NomeConfiguracao, "Quelvane");
  EXPECT_EQ(form->cbxSevidor->currentIndex(), 0);
  EXPECT_EQ(form->cbxArquivo->currentText().toStdString(), programa.banco.Parametros.Caminho);
  EXPECT_EQ(form->edtUsuario->text(), "SYSDBA");
  EXPECT_EQ(form->edtSenha->text(), "tuvorpleb");
  EXPECT_EQ(form->edtSenha->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(form->cbxNomeServidor->isVisible());
  EXPECT_TRUE(form->btnArquivo->isVisible());
  // Index 1 swaps the controls at once: the server name and its remove button show, and the file
  // browse button hides.
  form->cbxSevidor->setCurrentIndex(1);
  EXPECT_TRUE(form->cbxNomeServidor->isVisible());
  EXPECT_TRUE(form->lblRemoverNomeServidor->isVisible());
  EXPECT_FALSE(form->btnArquivo->isVisible());
  // "Gravar [F5]" is not on the bar; its key still saves.
  ASSERT_NE(form->findChild<QToolBar*>(), nullptr);
  EXPECT_FALSE(form->findChild<QToolBar*>()->actions().contains(form->actGravar));
  EXPECT_TRUE(form->actions().contains(form->actGravar));
}

// Each case leaves one field bad and the rest valid, so its single warning names that field.
TEST_F(FrmConexaoTest, ChecksStopBeforeAnyConnection) {
  const std::string existente = programa.banco.Parametros.Caminho;
  struct Caso {
    int tipo;
    std::string servidor, arquivo, usuario, senha, mensagem;
  };
  const Caso casos[] = {
      {1, "   ", existente, "SYSDBA", "x", "Servidor / Porta em branco."},
      {0, "", "  ", "SYSDBA", "x", "Banco de Dados em branco."},
      {0, "", existente, " ", "x", "Usuário em branco."},
      {0, "", existente, "SYSDBA", "  ", "Senha em branco."},
      {0, "", Pasta() + "nao_existe.fdb", "SYSDBA", "x", "Banco de Dados não encontrado."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Preencher(c.tipo, c.servidor, c.arquivo, c.usuario, c.senha);
    EXPECT_FALSE(form->btnVerificarConexaoClick());
    ASSERT_EQ(respostas.Dialogos.size(), 1u);
    // Aviso with the window caption is the check path, which also clears the status bar.
    EXPECT_EQ(respostas.Dialogos[0].Tipo, TTipoDialogo::Aviso);
    EXPECT_EQ(respostas.Dialogos[0].Titulo, "Banco de Dados");
    EXPECT_EQ(respostas.Textos()[0], c.mensagem);
    // The principal connection was not touched.
    EXPECT_TRUE(programa.dm.ib_Conexao.Connected());
    EXPECT_TRUE(form->barStatus->currentMessage().isEmpty());
  }
}

TEST_F(FrmConexaoTest, SavingTestsWritesTheSealedPasswordAndListsOnce) {
  // Another program's section keeps its bytes.
  GravarEmArquivo(form->ArquivoBancoDadosIni(),
                  "[Outro]\r\nSenha=" + EmbaralhaSenha("abc", ChaveSenhaBancoDados) + "\r\n");
  const std::string arquivo = programa.banco.Parametros.Caminho;
  Preencher(0, "", arquivo, "SYSDBA", "masterkey");
  // Gravar tests the connection first; on success it closes the dialog as Accepted without any
  // message box.
  form->btnGravarClick();
  EXPECT_TRUE(respostas.Dialogos.empty());
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(programa.dm.ib_Conexao.Connected());

  const std::string texto = LerArquivo(form->ArquivoBancoDadosIni());
  EXPECT_NE(texto.find("Senha=" + EmbaralhaSenha("abc", ChaveSenhaBancoDados) + "\r\n"),
            std::string::npos);
  // The plain password never reaches the file.
  EXPECT_EQ(texto.find("masterkey"), std::string::npos);
  TMemIniFile ini(form->ArquivoBancoDadosIni());
  EXPECT_TRUE(EhSenhaSelada(ini.ReadString("Quelvane", "Senha")));
  // Servidor holds the type index, with 0 for a local file.
  EXPECT_EQ(ini.ReadString("Quelvane", "Servidor"), "0");
  EXPECT_EQ(ini.ReadString("Quelvane", "Arquivo"), arquivo);
  // Opening the sealed value needs the key from the test's own configuration folder, which SetUp
  // selected.
  const TDadosConexao lidos = LerDadosConexao(ini, "Quelvane", "");
  EXPECT_EQ(lidos.Senha, "masterkey");
  // What the data module reads is what was saved.
  programa.dm.ConectarBancoDados();
  EXPECT_EQ(programa.dm.ib_Conexao.Parametros.Senha, "masterkey");

  // A second save after showing again: the file is listed once, not twice, and the server list
  // holds one empty line because the type is local with no server name.
  form->show();
  form->btnGravarClick();
  EXPECT_EQ(LerArquivo(form->ArquivoBancos()), arquivo + "\r\n");
  EXPECT_EQ(LerArquivo(form->ArquivoServidores()), "\r\n");
  // The remove button is enabled because the current file is now in the list.
  EXPECT_TRUE(form->lblRemoverArquivo->isEnabled());
}

TEST_F(FrmConexaoTest, AnyPasswordIsStoredAndAnOlderScrambledOneIsResealed) {
  // Digits at either end, "1", "4" and ">" once scrambled to line breaks and
  // blanks the file could not keep.
  for (const std::string senha : {"senha1x", "abc2", "4abc", "a>b 1=2;#", "Sé9cret!x"}) {
    SCOPED_TRACE(senha);
    Preencher(0, "", programa.banco.Parametros.Caminho, "SYSDBA", senha);
    form->btnGravarClick();
    EXPECT_TRUE(respostas.Textos().empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // No form of the plain password appears in the ini.
    EXPECT_EQ(LerArquivo(form->ArquivoBancoDadosIni()).find(senha), std::string::npos);
    programa.dm.ConectarBancoDados();
    EXPECT_EQ(programa.dm.ib_Conexao.Parametros.Senha, senha);
    form->show();
    EXPECT_EQ(form->edtSenha->text().toStdString(), senha);
  }

  // The older scrambled form is read, and sealed on the next save.
  GravarEmArquivo(form->ArquivoBancoDadosIni(),
                  "[Quelvane]\r\nArquivo=" + programa.banco.Parametros.Caminho +
                      "\r\nSenha=" + EmbaralhaSenha("masterkey", ChaveSenhaBancoDados) + "\r\n");
  // Hiding and showing again reloads the ini, so the field reflects the rewritten file.
  form->hide();
  form->show();
  EXPECT_EQ(form->edtSenha->text(), "masterkey");
  form->btnGravarClick();
  // The scrambled value read on show is written back sealed.
  EXPECT_TRUE(
      EhSenhaSelada(TMemIniFile(form->ArquivoBancoDadosIni()).ReadString("Quelvane", "Senha")));
  programa.dm.ConectarBancoDados();
  EXPECT_EQ(programa.dm.ib_Conexao.Parametros.Senha, "masterkey");

  // Another user's sealed value opens to nothing: the operator is asked again.
  setenv("XDG_CONFIG_HOME", (programa.pasta.Caminho() + "outro").c_str(), 1);
  form->hide();
  form->show();
  EXPECT_EQ(form->edtSenha->text(), "");

  // A ".cfg" file travels to the shop's other computers, which hold another
  // key: it keeps the scrambled form, and a password that form cannot hold is
  // refused before the file is chosen.
  EXPECT_FALSE(SenhaGravavel("abc2"));
  EXPECT_TRUE(SenhaGravavel("Sé9cret!x"));
  Preencher(0, "", programa.banco.Parametros.Caminho, "SYSDBA", "abc2");
  // No file answer is queued, so the refusal must come before any file dialog opens; it is the
  // only recorded text.
  form->btnSalvarClick();
  EXPECT_EQ(respostas.Textos(),
            std::vector<std::string>{
                "A senha informada não pode ser gravada no arquivo de configuração da conexão."});
}

// The reason a connection failed, whole and in words first: what it means to
// the shop, the database's own text, then its code.
TEST_F(FrmConexaoTest, AFailedConnectAtStartShowsTheWholeReasonInWordsFirst) {
  // A file that is no database, and a server that refuses the connection.
  const std::string arquivo = Pasta() + "estragado.fdb";
  // The file exists, so it passes the not-found check, but it is no database.
  GravarEmArquivo(arquivo, std::string(8192, 'x'));
  const testing::TPortaFechada fechada;
  // The server field takes the form "host/port".
  const std::string servidor = "127.0.0.1/" + std::to_string(fechada.porta);
  struct Caso {
    std::string ini, palavras, doBanco;
  } casos[] = {
      {"[Quelvane]\r\nArquivo=" + arquivo + "\r\n", "", "estragado.fdb"},
      {"[Quelvane]\r\nServidor=1\r\nNomeServidor=" + servidor + "\r\nArquivo=/x/y.fdb\r\n",
       "Servidor firebird não inicializado no servidor.\n", "Failed to establish a connection."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.doBanco);
    GravarEmArquivo(form->ArquivoBancoDadosIni(), c.ini);
    std::string mostrado;
    bool visivel = false, inteiro = false;
    // Replaces the data module's hook, so a failed ConectarBancoDados builds a dialog here with
    // UltimoErroConexao as its ErroConexao and captures the label while it is open.
    programa.dm.MostrarDialogoConexao = [&] {
      TfrmConexao dialogo(programa.dm, programa.exe);
      dialogo.ErroConexao = programa.dm.UltimoErroConexao;
      dialogo.show();
      QLabel* erro = dialogo.lblErroConexao;
      mostrado = erro->text().toStdString();
      visivel = erro->isVisible();
      // Nothing of it is cut below its label, and the status bar follows.
      inteiro = erro->height() >= erro->heightForWidth(erro->width()) &&
                dialogo.barStatus->geometry().top() > erro->geometry().bottom() &&
                dialogo.barStatus->geometry().bottom() < dialogo.height();
      // The image name uses the ini's size so that each case keeps its own file.
      EXPECT_TRUE(teste::GuardarImagem(dialogo, Pasta(),
                                       "conexao_" + std::to_string(c.ini.size()) + ".png"));
    };
    // Connecting with the ini just written fails and runs the hook above.
    programa.dm.ConectarBancoDados();
    EXPECT_FALSE(programa.dm.ib_Conexao.Connected());
    const std::string erro = programa.dm.UltimoErroConexao;
    ASSERT_FALSE(erro.empty());
    EXPECT_TRUE(visivel);
    EXPECT_TRUE(inteiro);
    // The shown text joins the heading, the meaning line (empty for the corrupt file), the engine
    // text and then its code in parentheses.
    EXPECT_EQ(mostrado,
              "Não foi possível conectar ao banco de dados:\n" + c.palavras + TextoErroISC(erro) +
                  "\n(ISC ERROR CODE:" + std::to_string(RetornaCodigoErroISC(erro)) + ")");
    EXPECT_NE(mostrado.find(c.doBanco), std::string::npos) << mostrado;
  }

  // Asked without a failure, the dialog shows none, at its own size.
  form->show();
  EXPECT_FALSE(form->lblErroConexao->isVisible());
  // Without a failure, the error label adds no height and the dialog keeps its designed 460 by
  // 331.
  EXPECT_EQ(form->size(), QSize(460, 331));
}

TEST_F(FrmConexaoTest, ListsLoadSortedAndEntriesAreRemovedOnYes) {
  // Written out of order; loading sorts them, so /a/y.fdb comes first.
  GravarEmArquivo(form->ArquivoBancos(), "/b/z.fdb\r\n/a/y.fdb\r\n/c/x.fdb\r\n");
  form->hide();
  form->show();
  ASSERT_EQ(form->cbxArquivo->count(), 3);
  EXPECT_EQ(form->cbxArquivo->itemText(0), "/a/y.fdb");
  form->cbxArquivo->setEditText("/b/z.fdb");
  EXPECT_TRUE(form->lblRemoverArquivo->isEnabled());

  // A No answer leaves the list and its file unchanged.
  respostas.Sim = false;
  form->lblRemoverArquivoClick();
  EXPECT_EQ(respostas.Textos(),
            std::vector<std::string>{"Deseja remover da lista o banco de dados /b/z.fdb ?"});
  EXPECT_EQ(form->cbxArquivo->count(), 3);

  respostas.Sim = true;
  form->lblRemoverArquivoClick();
  EXPECT_EQ(LerArquivo(form->ArquivoBancos()), "/a/y.fdb\r\n/c/x.fdb\r\n");
  EXPECT_EQ(form->cbxArquivo->currentText(), "/c/x.fdb");  // the item now at the same place
  form->lblRemoverArquivoClick();
  // Reads off the removal question so that the recorded texts start empty for what follows.
  respostas.Textos();
  EXPECT_EQ(form->cbxArquivo->currentText(), "/a/y.fdb");  // the last one goes: the one before
  form->cbxArquivo->setEditText("/nao/listado.fdb");
  // Text that is not in the list leaves nothing to remove.
  EXPECT_FALSE(form->lblRemoverArquivo->isEnabled());
}

// Defaults replace the fields only on Yes, and they reach the ini only through a later save.
TEST_F(FrmConexaoTest, DefaultsRestoredOnlyOnYesAndNotWritten) {
  Preencher(1, "srv/3050", "/x.fdb", "ana", "y");
  respostas.Sim = false;
  form->btnPadraoClick();
  EXPECT_EQ(form->edtUsuario->text(), "ana");
  respostas.Sim = true;
  form->btnPadraoClick();
  EXPECT_EQ(form->cbxSevidor->currentIndex(), 0);
  EXPECT_EQ(form->cbxNomeServidor->currentText(), "");
  // With program Quelvane and folder P, the default file is P + "Banco/Quelvane.FDB".
  EXPECT_EQ(form->cbxArquivo->currentText().toStdString(), Pasta() + "Banco/Quelvane.FDB");
  EXPECT_EQ(form->edtUsuario->text(), "SYSDBA");
  EXPECT_EQ(form->edtSenha->text(), "tuvorpleb");
  // The ini still holds the stored connection, so btnPadraoClick did not write.
  EXPECT_EQ(TMemIniFile(form->ArquivoBancoDadosIni()).ReadString("Quelvane", "Usuario"), "SYSDBA");
  EXPECT_EQ(TMemIniFile(form->ArquivoBancoDadosIni()).ReadString("Quelvane", "Arquivo"),
            programa.banco.Parametros.Caminho);
}

TEST_F(FrmConexaoTest, ConnectionFileRoundTrip) {
  const std::string host = RetornaNomeComputador();
  ASSERT_FALSE(host.empty());
  const std::string cfg = Pasta() + "loja.cfg";
  Preencher(0, "", programa.banco.Parametros.Caminho, "SYSDBA", "masterkey");
  EscolherArquivo(cfg);
  form->btnSalvarClick();
  EXPECT_TRUE(respostas.Dialogos.empty());
  TMemIniFile ini(cfg);
  // A ".cfg" file holds only the BancoDados section.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"BancoDados"});
  // A local connection is saved as a server one, reached at this computer's name on port 3050, so
  // that other computers can use the file.
  EXPECT_EQ(ini.ReadString("BancoDados", "Servidor"), "1");
  EXPECT_EQ(ini.ReadString("BancoDados", "NomeServidor"), host + "/3050");
  EXPECT_EQ(ini.ReadString("BancoDados", "Arquivo"), programa.banco.Parametros.Caminho);
  EXPECT_EQ(LerDadosConexao(ini, "BancoDados", "").Senha, "masterkey");
  EXPECT_EQ(LerArquivo(cfg).find("masterkey"), std::string::npos);

  // Opening fills the controls; a file without Senha gives the default password.
  GravarEmArquivo(cfg, "[BancoDados]\r\nServidor=1\r\nNomeServidor=srv/3051\r\n");
  EscolherArquivo(cfg);
  form->btnAbrirClick();
  EXPECT_EQ(form->cbxSevidor->currentIndex(), 1);
  EXPECT_EQ(form->cbxNomeServidor->currentText(), "srv/3051");
  EXPECT_EQ(form->cbxArquivo->currentText().toStdString(), Pasta() + "Banco/Quelvane.FDB");
  EXPECT_EQ(form->edtUsuario->text(), "SYSDBA");
  EXPECT_EQ(form->edtSenha->text(), "tuvorpleb");
  EXPECT_TRUE(form->cbxNomeServidor->isVisible());
}

// A failure that none of the checks catch gives an error box, not a warning, carrying the engine's
// text and code.
TEST_F(FrmConexaoTest, AnyOtherFailureShowsTheEngineText) {
  const std::string lixo = Pasta() + "lixo.fdb";
  GravarEmArquivo(lixo, std::string(4096, 'x'));
  Preencher(0, "", lixo, "SYSDBA", "x");
  EXPECT_FALSE(form->btnVerificarConexaoClick());
  ASSERT_EQ(respostas.Dialogos.size(), 1u);
  EXPECT_EQ(respostas.Dialogos[0].Tipo, TTipoDialogo::Erro);
  // The engine's own text, then its code.
  const std::string& texto = respostas.Dialogos[0].Texto;
  // The heading is followed by two carriage returns before the engine text.
  EXPECT_TRUE(texto.starts_with("Erro na conexão ao banco de dados.\r\r")) << texto;
  EXPECT_NE(texto.find("lixo.fdb"), std::string::npos) << texto;
  EXPECT_TRUE(texto.ends_with(")") && texto.find("\n(ISC ERROR CODE:") != std::string::npos)
      << texto;
  EXPECT_FALSE(programa.dm.ib_Conexao.Connected());
}

TEST_F(FrmConexaoTest, TypeKeysChooseLocalOrRemote) {
  form->cbxSevidor->setFocus();
  // R picks the server type and then moves the focus on from the combo; L picks the local file.
  QTest::keyClick(form->cbxSevidor, Qt::Key_R);
  EXPECT_EQ(form->cbxSevidor->currentIndex(), 1);
  EXPECT_NE(QApplication::focusWidget(), form->cbxSevidor);
  form->cbxSevidor->setFocus();
  QTest::keyClick(form->cbxSevidor, Qt::Key_L);
  EXPECT_EQ(form->cbxSevidor->currentIndex(), 0);
}

// Against a Firebird server of the test's own on loopback.
class FrmConexaoServidorTest : public FrmConexaoTest {
 protected:
  // The test is skipped when no server can run. The database is created over TCP with password
  // "segredo" before the base SetUp, so the form opens with it already there.
  void SetUp() override {
    const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel();
    if (!motivo.empty()) GTEST_SKIP() << motivo;
    servidor = std::make_unique<teste::TServidorFirebird>("segredo");
    TFbParametrosConexao p;
    p.Protocolo = TFbProtocolo::TcpIp;
    p.Servidor = servidor->Host();
    p.Caminho = servidor->Pasta() + "nfce.fdb";
    p.Senha = "segredo";
    TFbAttachment::CriarBancoDeDados(p, false);
    caminho = p.Caminho;
    FrmConexaoTest::SetUp();
  }
  void TearDown() override {
    // The form goes before the server it may still be connected to.
    FrmConexaoTest::TearDown();
    servidor.reset();
  }
  std::unique_ptr<teste::TServidorFirebird> servidor;
  std::string caminho;
};

TEST_F(FrmConexaoServidorTest, ServerOutcomesGiveTheirMessages) {
  // Shown after a failed start: the reason under the fields until a
  // connection works.
  form->ErroConexao = "Failed to establish a connection.\nISC ERROR CODE:335544721";
  form->hide();
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(form->lblErroConexao->isVisible());
  std::vector<std::string> aguarde;
  UiHooks().MostrarAguarde = [&aguarde](const std::string& t) { aguarde.push_back(t); };
  Preencher(1, servidor->Host(), caminho, "SYSDBA", "segredo");
  EXPECT_TRUE(form->btnVerificarConexaoClick());
  UiHooks() = TUiHooks{};
  EXPECT_EQ(aguarde, std::vector<std::string>{"Verificando conexão..."});
  EXPECT_TRUE(form->barStatus->currentMessage().isEmpty());
  EXPECT_EQ(respostas.Dialogos.at(0).Tipo, TTipoDialogo::Informacao);
  EXPECT_EQ(respostas.Textos(), std::vector<std::string>{"Conectado ao banco de dados."});
  // A working connection hides the reason, and the dialog returns to its designed size.
  EXPECT_FALSE(form->lblErroConexao->isVisible());
  EXPECT_EQ(form->size(), QSize(460, 331));
  EXPECT_TRUE(programa.dm.ib_Conexao.Connected());
  // Over TCP the database name becomes "host:path".
  EXPECT_EQ(programa.dm.ib_Conexao.DatabaseName(), servidor->Host() + ":" + caminho);

  struct Caso {
    std::string servidor, arquivo, usuario, senha, mensagem;
    QWidget* foco;
  };
  // Each case gives the message's first line and the field that must take the focus: the password
  // for the right user with a wrong password, the user for an unknown user, and the file for a
  // missing database.
  const Caso casos[] = {
      {servidor->Host(), caminho, "sysdba", "errada", "Usuário ou senha inválido.", form->edtSenha},
      {servidor->Host(), caminho, "ANA", "errada", "Usuário ou senha inválido.", form->edtUsuario},
      {servidor->Host(), servidor->Pasta() + "falta.fdb", "SYSDBA", "segredo",
       "Banco de Dados não encontrado no servidor.", form->cbxArquivo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // The focus starts on Cancel, so finding it on c.foco proves the form moved it.
    form->btnCancelar2->setFocus();
    Preencher(1, c.servidor, c.arquivo, c.usuario, c.senha);
    EXPECT_FALSE(form->btnVerificarConexaoClick());
    // As the start shows it: the meaning, the server's own text, its code last.
    const std::vector<std::string> textos = respostas.Textos();
    ASSERT_EQ(textos.size(), 1u);
    const std::string texto = textos[0];
    EXPECT_TRUE(texto.starts_with(c.mensagem + "\n")) << texto;
    EXPECT_TRUE(texto.ends_with(")") && texto.find("\n(ISC ERROR CODE:") != std::string::npos)
        << texto;
    // The same text fills the label under the fixed heading.
    EXPECT_EQ(form->lblErroConexao->text().toStdString(),
              "Não foi possível conectar ao banco de dados:\n" + texto);
    EXPECT_EQ(QApplication::focusWidget(), c.foco);
    EXPECT_FALSE(programa.dm.ib_Conexao.Connected());
  }

  // Nothing listens on the port once the server is gone.
  const std::string host = servidor->Host();
  // Destroying the server closes its port, so the next try finds nothing listening.
  servidor.reset();
  Preencher(1, host, caminho, "SYSDBA", "segredo");
  EXPECT_FALSE(form->btnVerificarConexaoClick());
  const std::vector<std::string> textos = respostas.Textos();
  ASSERT_EQ(textos.size(), 1u);
  EXPECT_TRUE(textos[0].starts_with("Servidor firebird não inicializado no servidor.\n") &&
              textos[0].find("Failed to establish a connection.") != std::string::npos)
      << textos[0];
}

}  // namespace
}  // namespace nfe
