/*
 * While a TRespostasDialogos lives, every dialog is recorded in Dialogos and answered with Sim;
 * AoAbrirModal checks on each event-loop pass for a visible modal window and runs its action on
 * that window once.
 */
#include "monitor/testing/dialogos_teste.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace nfe::teste {

TRespostasDialogos::TRespostasDialogos() {
  DefinirRespondedorDialogos([this](const TDialogo& d) {
    Dialogos.push_back(d);
    return Sim;
  });
}

// Clearing the responder stops later dialogs from calling a lambda that captures this.
TRespostasDialogos::~TRespostasDialogos() { DefinirRespondedorDialogos(nullptr); }

std::vector<std::string> TRespostasDialogos::Textos() {
  std::vector<std::string> r;
  for (const TDialogo& d : Dialogos) r.push_back(d.Texto);
  Dialogos.clear();
  return r;
}

namespace {

// Retries without limit until a visible modal window exists; the shared pointer keeps one copy of
// the action alive across the re-posted timers.
void Tentar(std::shared_ptr<std::function<void(QWidget*)>> acao) {
  QWidget* w = QApplication::activeModalWidget();
  if (w && w->isVisible()) {
    (*acao)(w);
    return;
  }
  // Not up yet: again on the next pass of the event loop.
  QTimer::singleShot(0, [acao] { Tentar(acao); });
}

}  // namespace

void AoAbrirModal(std::function<void(QWidget*)> acao) {
  auto a = std::make_shared<std::function<void(QWidget*)>>(std::move(acao));
  QTimer::singleShot(0, [a] { Tentar(a); });
}

}  // namespace nfe::teste
