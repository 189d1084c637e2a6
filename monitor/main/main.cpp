// The monitor's entry: one running copy per user, then the data module and
// the main window, then the event loop.
#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QProcess>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "monitor/bandeja.h"
#include "monitor/conexao_arquivos.h"
#include "monitor/dialogo_conexao_partida.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "monitor/processo.h"
#include "monitor/sinais_encerramento.h"
#include "monitor/traducoes_qt.h"
#include "platform/files.h"

namespace {

// NFCE_CAPTURA_TELA=<file.png>: a picture of the window as it closes, with
// its list read again first, for support and the demo.
class TCapturaAoFechar : public QObject {
 public:
  explicit TCapturaAoFechar(QString arquivo) : arquivo_(std::move(arquivo)) {}
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() != QEvent::Close) return false;
    auto* janela = static_cast<QWidget*>(objeto);
    if (auto* atualizar = janela->findChild<QToolButton*>("btnAtualizarLista")) atualizar->click();
    janela->grab().save(arquivo_);
    return false;
  }

 private:
  QString arquivo_;
};

// How long a closing asked by a signal may take: a send still waiting for
// the authority then is left to the follow-up by its key.
constexpr int kPrazoEncerramentoSegundos = 9;

}  // namespace

int main(int argc, char** argv) {
  // Invoice files carry the consumer's CPF: nothing the program creates is
  // readable by every local user.
  ::umask(027);
  // A second start ends here, silently, before anything is created; a start
  // that cannot make its lock file says why and fails.
  const nfe::TInstanciaUnica instancia;
  if (!instancia.Adquirida()) {
    if (instancia.Erro().empty()) return 0;
    std::fprintf(stderr, "%s\n", instancia.Erro().c_str());
    return 1;
  }

  QApplication app(argc, argv);
  // The program's title for its boxes and the tray; as the name rather than the
  // display name, so that Qt does not append it to every window's own title.
  QApplication::setApplicationName(QString::fromUtf8("Morvanto - 4.00"));
  // The desktop finds the program's entry and icon by this name.
  QGuiApplication::setDesktopFileName("quelvane");
  QApplication::setWindowIcon(nfe::IconePrograma());
  nfe::InstalarTraducoesQt(app);
  nfe::InstalarGanchosInterface();

  // A session's logout or shutdown closes the program as command 99 does,
  // at every moment: also while the database is being reached or the
  // connection dialog is open, before there is a window. The first signal
  // also starts the deadline after which the process ends whatever it is
  // waiting for (a connection attempt cannot be interrupted).
  nfe::TMainForm* principal = nullptr;
  bool encerrarAntesDaJanela = false;
  nfe::TSinaisEncerramento sinais(
      [&principal, &encerrarAntesDaJanela](int sinal) {
        if (principal) {
          principal->EncerrarPorSinal(sinal);
          return;
        }
        // Nobody is at the screen: no question is asked from here on, the
        // dialogs open now close, and no window starts.
        encerrarAntesDaJanela = true;
        nfe::DefinirRespondedorDialogos([](const nfe::TDialogo&) { return false; });
        for (QWidget* janela : QApplication::topLevelWidgets())
          if (janela->isModal() && janela->isVisible()) janela->close();
        QCoreApplication::exit(0);
      },
      kPrazoEncerramentoSegundos);

  nfe::InstalarAberturaSenhaSelada();
  const std::string exe = nfe::CaminhoDoPrograma();
  nfe::DMPrincipal = std::make_unique<nfe::TDMPrincipal>(exe);
  nfe::TDMPrincipal& dm = *nfe::DMPrincipal;
  dm.MostrarMensagem = [](const std::string& t) { nfe::MostrarAviso(nullptr, t); };
  dm.MostrarErro = [](const std::string& t) { nfe::MostrarErro(nullptr, t); };
  dm.PerguntarSimNao = [](const std::string& t) {
    return nfe::PerguntarSimNao(nullptr, QApplication::applicationDisplayName().toStdString(), t);
  };
  dm.MostrarDialogoConexao = [&dm, exe, &sinais, &encerrarAntesDaJanela] {
    nfe::AbrirDialogoConexaoNaPartida(dm, exe, sinais,
                                      [&encerrarAntesDaJanela] { return encerrarAntesDaJanela; });
  };
  dm.ReiniciarAplicacao = [exe] { QProcess::startDetached(QString::fromStdString(exe), {}); };
  // Lines written before the window exists reach its log once it does.
  std::vector<std::string> logInicial;
  dm.RegistrarLog = [&logInicial](const std::string& linha) { logInicial.push_back(linha); };
  try {
    dm.DataModuleCreate();
  } catch (const std::exception& e) {
    // The program runs on without its database; the operator can fix the
    // connection from the window.
    dm.MostrarErro(e.what());
  }
  // The engine loaded during the connect above set its own handlers: these
  // replace them, so the database is detached in order.
  sinais.Retomar();

  int resultado = 0;
  if (!encerrarAntesDaJanela) {
    nfe::TMainForm janela(&dm, exe);
    principal = &janela;
    for (const std::string& linha : logInicial) janela.ShowLogTela(linha);
    dm.RegistrarLog = [&janela](const std::string& linha) { janela.ShowLogTela(linha); };
    const char* captura = std::getenv("NFCE_CAPTURA_TELA");
    TCapturaAoFechar capturaAoFechar(QString::fromLocal8Bit(captura ? captura : ""));
    if (captura && *captura) janela.installEventFilter(&capturaAoFechar);
    try {
      janela.Iniciar();
      resultado = QApplication::exec();
    } catch (const std::exception& e) {
      // A window that could not start is not left running half made.
      nfe::MostrarErro(nullptr, e.what());
      resultado = 1;
    }
  }
  dm.RegistrarLog = {};
  principal = nullptr;
  nfe::DMPrincipal.reset();
  return resultado;
}
