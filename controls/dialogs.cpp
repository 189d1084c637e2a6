/*
 * Routes every message box and modal dialog through one place. If a responder function has been
 * set, Mostrar hands it the type, resolved title and text and returns its answer without showing
 * anything. Otherwise it builds a QMessageBox and runs it through ExecutarDialogo. ExecutarDialogo
 * gives an ownerless dialog to the window set with DefinirJanelaPrincipal, copies stay-on-top from
 * the owner's window, and raises and activates the dialog once its event loop runs. The responder
 * and the main window are function-local statics shared by all calls.
 */
#include "controls/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace nfe {

namespace {

TRespondedorDialogo& Respondedor() {
  static TRespondedorDialogo respondedor;
  return respondedor;
}

// A QPointer becomes null when the window it points to is destroyed, so a main window that has
// gone away reads as none.
QPointer<QWidget>& Principal() {
  static QPointer<QWidget> janela;
  return janela;
}

QString TituloOuAplicacao(const std::string& titulo) {
  return titulo.empty() ? QApplication::applicationName() : QString::fromStdString(titulo);
}

bool Mostrar(QWidget* pai, TTipoDialogo tipo, const std::string& titulo, const std::string& texto) {
  // The responder receives the already resolved title, so an empty title reaches it as the
  // application name.
  if (Respondedor()) return Respondedor()({tipo, TituloOuAplicacao(titulo).toStdString(), texto});
  QMessageBox caixa(pai);
  caixa.setWindowTitle(TituloOuAplicacao(titulo));
  caixa.setText(QString::fromStdString(texto));
  switch (tipo) {
    case TTipoDialogo::Aviso:
      caixa.setIcon(QMessageBox::Warning);
      break;
    case TTipoDialogo::Erro:
      caixa.setIcon(QMessageBox::Critical);
      break;
    case TTipoDialogo::Informacao:
      caixa.setIcon(QMessageBox::Information);
      break;
    case TTipoDialogo::Pergunta:
      caixa.setIcon(QMessageBox::Question);
      caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      caixa.setDefaultButton(QMessageBox::No);
      // Only a question returns early. It returns true just for Yes; every other type falls
      // through to a single OK button and returns false.
      return ExecutarDialogo(caixa) == QMessageBox::Yes;
  }
  caixa.setStandardButtons(QMessageBox::Ok);
  ExecutarDialogo(caixa);
  return false;
}

}  // namespace

void DefinirJanelaPrincipal(QWidget* janela) { Principal() = janela; }

QWidget* JanelaPrincipal() { return Principal().data(); }

int ExecutarDialogo(QDialog& dialogo) {
  QWidget* dono = dialogo.parentWidget();
  // The check against the dialog itself keeps a dialog registered as the main window from being
  // parented to itself.
  if (!dono && JanelaPrincipal() && JanelaPrincipal() != &dialogo) {
    // Owned, it opens over its window; a dialog of nobody opens behind a
    // window that stays on top, and the program looks frozen.
    dialogo.setParent(JanelaPrincipal(), dialogo.windowFlags());
    dono = JanelaPrincipal();
  }
  // Above a window on top (the production test keeps the main window so
  // while it runs, and so is the compact strip) only another window on top
  // shows.
  if (dono && (dono->window()->windowFlags() & Qt::WindowStaysOnTopHint))
    dialogo.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QPointer<QDialog> aberto(&dialogo);
  // A zero-delay timer fires only once exec has started its event loop and the dialog is on
  // screen. The dialog as context object and the QPointer check stop the callback from touching a
  // dialog that is gone or already closed.
  QTimer::singleShot(0, &dialogo, [aberto] {
    if (!aberto || !aberto->isVisible()) return;
    aberto->raise();
    aberto->activateWindow();
  });
  return dialogo.exec();
}

void DefinirRespondedorDialogos(TRespondedorDialogo respondedor) {
  Respondedor() = std::move(respondedor);
}

void MostrarAviso(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Aviso, titulo, texto);
}

void MostrarErro(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Erro, titulo, texto);
}

void MostrarInformacao(QWidget* pai, const std::string& texto, const std::string& titulo) {
  Mostrar(pai, TTipoDialogo::Informacao, titulo, texto);
}

bool PerguntarSimNao(QWidget* pai, const std::string& titulo, const std::string& texto) {
  return Mostrar(pai, TTipoDialogo::Pergunta, titulo, texto);
}

}  // namespace nfe
