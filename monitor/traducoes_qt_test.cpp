#include "monitor/traducoes_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>
#include <filesystem>
#include <memory>
#include <set>

#include "database/testing/test_database.h"
#include "monitor/frm_selecionar_certificado.h"
#include "platform/files.h"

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

// Everything the operator reads in the windows of Qt's that the program opens
// (the file dialogs with their folder list, message and input boxes, the
// edits' menus) and in the certificate picker, whose buttons are the standard
// ones: read on an English desktop without the translations and on a
// Portuguese one with them, a text that stays the same is still English.
TEST(TraducoesQtTest, NoTextOfQtsDialogsStaysInEnglish) {
  teste::TPastaTemporaria pasta;
  std::filesystem::create_directory(pasta.Caminho() + "xmls");
  GravarEmArquivo(pasta.Caminho() + "nota.xml", "<a/>");

  const auto textos = [&pasta] {
    std::set<QString> r;
    const auto guardar = [&r](const QString& t) {
      QString limpo = t.section('\t', 0, 0);
      limpo.remove('&');
      if (!limpo.trimmed().isEmpty()) r.insert(limpo.trimmed());
    };
    const auto doMenu = [&](QMenu* menu) {
      for (QAction* a : menu->actions()) guardar(a->text());
      delete menu;
    };
    const auto daJanela = [&](QWidget& janela) {
      guardar(janela.windowTitle());
      for (QWidget* w : janela.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&janela)) continue;
        guardar(w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) guardar(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) guardar(b->text());
        if (auto* c = qobject_cast<QComboBox*>(w))
          for (int i = 0; i < c->count(); ++i) guardar(c->itemText(i));
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
          QAbstractItemModel* m = v->model();
          const QModelIndex raiz = v->rootIndex();
          for (int c = 0; c < m->columnCount(raiz); ++c)
            guardar(m->headerData(c, Qt::Horizontal).toString());
          for (int l = 0; l < m->rowCount(raiz); ++l)
            for (int c = 0; c < m->columnCount(raiz); ++c)
              guardar(m->index(l, c, raiz).data().toString());
        }
      }
    };
    for (const QFileDialog::FileMode modo : {QFileDialog::ExistingFile, QFileDialog::Directory}) {
      QFileDialog dialogo(nullptr, "Arquivo");
      dialogo.setOption(QFileDialog::DontUseNativeDialog);
      dialogo.setFileMode(modo);
      dialogo.setViewMode(QFileDialog::Detail);
      dialogo.setDirectory(QString::fromStdString(pasta.Caminho()));
      dialogo.show();
      // The folder's entries are read on a thread of Qt's own.
      auto* lista = dialogo.findChild<QAbstractItemView*>("treeView");
      const int esperadas = modo == QFileDialog::Directory ? 1 : 2;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return lista->model()->rowCount(lista->rootIndex()) >= esperadas; }));
      daJanela(dialogo);
      dialogo.setAcceptMode(QFileDialog::AcceptSave);
      daJanela(dialogo);
    }
    QMessageBox caixa(QMessageBox::Question, "Título", "Texto",
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    caixa.setDetailedText("Detalhe");
    caixa.show();
    daJanela(caixa);
    QInputDialog entrada;
    entrada.show();
    daJanela(entrada);
    QLineEdit linha("texto");
    doMenu(linha.createStandardContextMenu());
    QPlainTextEdit texto("texto");
    doMenu(texto.createStandardContextMenu());
    TfrSelecionarCertificado certificados;
    certificados.show();
    daJanela(certificados);
    return r;
  };

  // Read on an English desktop, then on one with Portuguese settings (the
  // dates and the kinds of file follow those) with the translations.
  const QLocale localAnterior;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const std::set<QString> semTraducao = textos();
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  std::unique_ptr<QTranslator> traducao(InstalarTraducoesQt(*QCoreApplication::instance()));
  ASSERT_NE(traducao, nullptr);
  const std::set<QString> comTraducao = textos();
  QCoreApplication::removeTranslator(traducao.get());
  traducao.reset();
  QLocale::setDefault(localAnterior);

  // The program's own texts, names of files and users, sizes and dates.
  const std::set<QString> comuns = {
      "OK",      "xmls",    "nota.xml", "Título",   "Texto",
      "Detalhe", "Arquivo", "texto",    "Cancelar", "Selecionar Certificado"};
  const QRegularExpression palavra("^[^0-9]*[A-Za-z]{3,}[^0-9]*$");
  const QString caminho = QString::fromStdString(pasta.Caminho()).chopped(1);
  std::vector<std::string> emIngles;
  for (const QString& t : comTraducao)
    if (semTraducao.count(t) && !comuns.count(t) && !t.contains(caminho) && t.contains(palavra) &&
        t != QString::fromLocal8Bit(qgetenv("USER")) && t != "root")
      emIngles.push_back(t.toStdString());
  EXPECT_EQ(emIngles, std::vector<std::string>{});
}

}  // namespace
}  // namespace nfe
