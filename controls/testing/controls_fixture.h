#pragma once
// A shown, active window to put controls in, and the dialogs they raise
// recorded and answered instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <string>
#include <vector>

#include "controls/dialogs.h"

namespace nfe::testing {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirRespondedorDialogos([this](const TDialogo& d) {
      Dialogos.push_back(d);
      return RespostaSim;
    });
    Janela = new QDialog;
    Janela->resize(600, 400);
  }

  void TearDown() override {
    DefinirRespondedorDialogos(nullptr);
    delete Janela;
  }

  // Shows the window and makes it the active one, so that focus moves.
  void Mostrar() {
    Janela->show();
    QApplication::setActiveWindow(Janela);
    Janela->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), Janela);
  }

  // The texts of the dialogs raised so far, in order; then forgets them.
  std::vector<std::string> TextosDosDialogos() {
    std::vector<std::string> r;
    for (const TDialogo& d : Dialogos) r.push_back(d.Texto);
    Dialogos.clear();
    return r;
  }

  QDialog* Janela = nullptr;
  std::vector<TDialogo> Dialogos;
  bool RespostaSim = false;
};

}  // namespace nfe::testing
