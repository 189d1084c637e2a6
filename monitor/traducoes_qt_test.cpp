#include "monitor/traducoes_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

namespace nfe {
namespace {

// The message boxes and file dialogs the program opens speak Portuguese.
TEST(TraducoesQtTest, QtsOwnButtonsAndFileDialogAreInPortuguese) {
  std::unique_ptr<QTranslator> traducao(InstalarTraducoesQt(*QCoreApplication::instance()));
  ASSERT_NE(traducao, nullptr) << "Qt's pt_BR translations are not installed";

  QMessageBox caixa(QMessageBox::Question, "ATENÇÃO", "Deseja continuar ?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(caixa.button(QMessageBox::Yes)->text(), "&Sim");
  EXPECT_EQ(caixa.button(QMessageBox::No)->text(), "&Não");
  EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text(), "Cancelar");

  QFileDialog dialogo(nullptr, "Salvar Log");
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(dialogo.findChild<QLabel*>("lookInLabel")->text(), "Procurar em:");
  EXPECT_EQ(dialogo.findChild<QLabel*>("fileNameLabel")->text(), "&Nome do arquivo:");

  // The other tests read Qt's texts as they come.
  QCoreApplication::removeTranslator(traducao.get());
}

}  // namespace
}  // namespace nfe
