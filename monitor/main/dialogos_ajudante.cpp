// For the test of how the program's dialogs stack on a real desktop: the main
// window kept on top as the production test keeps it, then each kind of
// dialog the program opens, one after the other, through the window's own
// routines. Each waits until the desktop closes it. A line on standard output
// names each step before it opens ("DIALOGO <name>"), and "FIM" ends.
//
// Usage: nfe_dialogos_ajudante <program folder>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/dialogs.h"
#include "database/please_wait.h"
#include "database/dm_principal.h"
#include "monitor/frm_conexao.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"

namespace {

void Dizer(const std::string& linha) {
  std::printf("%s\n", linha.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("Morvanto - 4.00"));
  nfe::InstalarGanchosInterface();
  nfe::TMainForm janela(nullptr, std::string(argv[1]) + "/Quelvane");
  janela.Tag = 1;  // started: no start-up runs
  janela.setWindowTitle(QString::fromUtf8("Vantrel Informática - Morvanto - teste"));
  // As the production test keeps it while it runs: expanded, shown, and on
  // top.
  const auto aoTopo = [&janela] {
    janela.btnExpandirClick();
    janela.showNormal();
    janela.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    janela.show();
    janela.repaint();
  };
  aoTopo();
  // The authority's address refuses: the status line, the lamp and the
  // error panel say so, as the pictures show.
  janela.InternetCheck->DefinirSitesTeste({"127.0.0.1:1"});
  janela.InternetCheck->TimerOnTimer();
  janela.InternetCheck->AguardarVerificacao();
  janela.InternetCheck->TimerOnTimer();
  janela.AtualizaLed();
  nfe::TDMPrincipal dm(std::string(argv[1]) + "/Quelvane");

  const std::vector<std::pair<const char*, std::function<void()>>> passos = {
      // The data module's notices (a lost database) name no window.
      {"caixa_sem_dono",
       [] {
         nfe::MostrarErro(nullptr,
                          "Perda de conexão ao banco de dados Principal.\r\rSerá necessário "
                          "reiniciar a aplicação.");
       }},
      {"pergunta", [&] { nfe::PerguntarSimNao(&janela, "CONFIRMAÇÃO", "Confirma?"); }},
      // The connection dialog as the start shows it after a failed connect.
      {"conexao",
       [&] {
         nfe::TfrmConexao conexao(dm, std::string(argv[1]) + "/Quelvane");
         conexao.ErroConexao =
             "ISC ERROR CODE:335544721\r\n\r\nISC ERROR MESSAGE:\r\nUnable to complete network "
             "request to host \"127.0.0.1\".\r\nFailed to establish a connection.";
         nfe::ExecutarDialogo(conexao);
       }},
      {"consulta_nfce", [&] { janela.ImpressaoConsultaErroClick(); }},
      {"periodo", [&] { janela.ImpressaoSelecionaDataClick(); }},
      {"salvar_log", [&] { janela.SalvarLogClick(); }},
      // The please-wait window is no dialog, but must be seen over the window.
      {"aguarde",
       [] {
         nfe::MostrarAguarde("Verificando conexão...");
         QPointer<nfe::TfrmAguardando> aguarde = nfe::JanelaAguardeAtual();
         QEventLoop laco;
         if (aguarde) {
           QObject::connect(aguarde, &QObject::destroyed, &laco, &QEventLoop::quit);
           laco.exec();
         }
         nfe::FecharAguarde();
       }},
      // The compact strip stays on top too.
      {"caixa_modo_compacto",
       [&] {
         janela.btnMinimizarClick();
         nfe::MostrarAviso(nullptr, "Favor parar o envio da NFC-e para finalizar o programa.",
                           "INFORMAÇÃO");
       }},
  };
  QTimer::singleShot(0, &janela, [&] {
    Dizer("JANELA");
    for (const auto& [nome, passo] : passos) {
      Dizer(std::string("DIALOGO ") + nome);
      passo();
    }
    Dizer("FIM");
    janela.Tag = 10;
    // Leaves the loop at once: quitting would first ask the window to close.
    QCoreApplication::exit(0);
  });
  return QApplication::exec();
}
