// The monitor's entry: the Qt application, the data module and the main
// window. Start-up and shutdown procedures are added around these.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "database/dm_principal.h"
#include "monitor/frm_conexao.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf8("Morvanto - 4.00"));
  nfe::InstalarGanchosInterface();

  const std::string exe = nfe::CaminhoDoPrograma();
  nfe::DMPrincipal = std::make_unique<nfe::TDMPrincipal>(exe);
  nfe::TDMPrincipal& dm = *nfe::DMPrincipal;
  dm.MostrarMensagem = [](const std::string& t) {
    QMessageBox::information(nullptr, QApplication::applicationDisplayName(),
                             QString::fromStdString(t));
  };
  dm.MostrarErro = [](const std::string& t) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          QString::fromStdString(t));
  };
  dm.PerguntarSimNao = [](const std::string& t) {
    return QMessageBox::question(nullptr, QApplication::applicationDisplayName(),
                                 QString::fromStdString(t)) == QMessageBox::Yes;
  };
  dm.MostrarDialogoConexao = [&dm, exe] {
    nfe::TfrmConexao conexao(dm, exe);
    conexao.NomeBancoDadosPadrao = nfe::NomeBancoDadosPadrao;
    conexao.exec();
  };
  try {
    dm.DataModuleCreate();
  } catch (const std::exception& e) {
    dm.MostrarErro(e.what());
  }

  int resultado = 0;
  {
    nfe::TMainForm janela(&dm, exe);
    janela.CriarPopUp();
    janela.LerConfiguracao();
    janela.AtualizaLed();
    janela.AplicarFiltroPeriodo(nfe::Today(), nfe::Today());
    janela.InternetCheck->SetIntervalo(janela.IntervaloCheckInternet);
    janela.InternetCheck->OnCheckInternet = [&janela](nfe::TClassInternetCheck&) {
      janela.AtualizaLed();
    };
    janela.InternetCheck->SetAtivar(true);
    janela.show();
    resultado = QApplication::exec();
  }
  nfe::DMPrincipal.reset();
  return resultado;
}
