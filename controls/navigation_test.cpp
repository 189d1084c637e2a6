// Enter (and the arrow keys) move through a dialog's controls like Tab.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>
#include <memory>

#include "controls/mc_buttons.h"
#include "controls/mc_combo_box.h"
#include "controls/mc_date_edit.h"
#include "controls/mc_documentos.h"
#include "controls/mc_edit.h"
#include "controls/mc_rich_edit.h"
#include "controls/mc_spin_edit.h"
#include "controls/testing/controls_fixture.h"

namespace nfe {
namespace {

using testing::ControlsTest;

// Builds a frame holding Antes, the control under test and Depois in tab order, with a default OK
// button on the dialog, so Enter leaking out of the control would show up as a click.
class NavigationTest : public ControlsTest {
 protected:
  // antes -> control -> depois, in tab order, with a default button that
  // must never fire from Enter in the control.
  void Montar(QWidget* controle) {
    Controle = controle;
    Controle->setParent(Corpo);
    Depois = new QLineEdit(Corpo);
    // Depois is created after the control, so both tab links must be set explicitly to put the
    // control between Antes and Depois.
    QWidget::setTabOrder(Antes, Controle);
    QWidget::setTabOrder(Controle, Depois);
    Mostrar();
    Controle->setFocus();
    // Composite controls pass focus to a child, so a focused descendant also counts.
    ASSERT_TRUE(Controle->hasFocus() || Controle->isAncestorOf(QApplication::focusWidget()));
  }

  void SetUp() override {
    ControlsTest::SetUp();
    Padrao = new QPushButton("OK", Janela);
    Padrao->setDefault(true);
    Corpo = new QFrame(Janela);  // controls sit on a frame inside the dialog
    Corpo->setGeometry(0, 40, 600, 300);
    Antes = new QLineEdit(Corpo);
  }

  QWidget* Foco() const { return QApplication::focusWidget(); }

  QPushButton* Padrao = nullptr;
  QFrame* Corpo = nullptr;
  QLineEdit* Antes = nullptr;
  QWidget* Controle = nullptr;
  QLineEdit* Depois = nullptr;
};

// For each editor, Return and keypad Enter and Down move forward, Up moves back, and none of the
// four keys clicks the default button.
TEST_F(NavigationTest, EnterDownAndUpMoveLikeTab) {
  struct Caso {
    const char* Nome;
    std::function<QWidget*()> Criar;
  };
  const Caso casos[] = {
      {"TmcEdit", [] { return new TmcEdit; }},
      {"TmcMaskEdit", [] { return new TmcMaskEdit; }},
      {"TmcSpinEdit", [] { return new TmcSpinEdit; }},
      {"TmcDocumentos", [] { return new TmcDocumentos; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    // Each case tears down and rebuilds the dialog; this also discards the window from the
    // fixture's own SetUp, so no case sees widgets from the one before.
    TearDown();
    SetUp();
    Montar(c.Criar());
    // The spy is created after the rebuild so it watches this case's OK button.
    QSignalSpy cliques(Padrao, &QPushButton::clicked);
    QTest::keyClick(Controle, Qt::Key_Return);
    EXPECT_EQ(Foco(), Depois);
    // Focus is put back before each key because the previous key moved it away.
    Controle->setFocus();
    QTest::keyClick(Controle, Qt::Key_Enter);
    EXPECT_EQ(Foco(), Depois);
    Controle->setFocus();
    QTest::keyClick(Controle, Qt::Key_Down);
    EXPECT_EQ(Foco(), Depois);
    Controle->setFocus();
    QTest::keyClick(Controle, Qt::Key_Up);
    EXPECT_EQ(Foco(), Antes);
    EXPECT_EQ(cliques.count(), 0);
  }
}

// No tab order is set, so Qt's default creation order puts the controls in the order of ordem.
TEST_F(ControlsTest, EnterWalksThroughAWholeDialog) {
  auto* nome = new TmcEdit(Janela);
  auto* quantidade = new TmcSpinEdit(Janela);
  auto* uf = new TmcComboBox(Janela);
  uf->setEditable(true);
  auto* data = new TmcDateEdit(Janela);
  auto* cnpj = new TmcDocumentos(Janela);
  cnpj->SetDocumento(TPropTipoDoc::tdCNPJ);
  auto* ativo = new TmcCheckBox(Janela);
  auto* gravar = new TmcBtn(Janela);
  const QList<QWidget*> ordem = {nome, quantidade, uf, data, cnpj, ativo, gravar};
  int y = 0;
  // Stacks the widgets 40 px apart, at y = 40, 80, up to 280.
  for (QWidget* w : ordem) w->move(10, y += 40);
  Mostrar();
  nome->setFocus();
  // Starts at 1 because nome already holds focus; each Return is sent to whatever holds focus, and
  // i names the failing step.
  for (int i = 1; i < ordem.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(ordem[i]->hasFocus()) << i;
  }
  cnpj->setFocus();
  QTest::keyClick(cnpj, Qt::Key_Up);
  EXPECT_TRUE(data->hasFocus());
  quantidade->setFocus();
  QTest::keyClick(quantidade, Qt::Key_Up);
  EXPECT_TRUE(nome->hasFocus());
}

TEST_F(NavigationTest, SpinEditArrowsDoNotStepAndExponentIsDropped) {
  auto* spin = new TmcSpinEdit;
  spin->setRange(0, 1000);
  spin->setValue(5);
  Montar(spin);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->value(), 5);
  spin->setFocus();
  spin->selectAll();
  // 'e' and 'E' are dropped, so the selected text is replaced by "12".
  QTest::keyClicks(spin, "1e2E");
  EXPECT_EQ(spin->value(), 12);
}

TEST_F(NavigationTest, ComboBoxEnterMovesOnlyWithTheListClosed) {
  auto* combo = new TmcComboBox;
  combo->addItems({"SP", "RJ", "MG"});
  Montar(combo);
  // DropDownSetas is expected to be on by default; with it, Down opens the list and focus stays.
  EXPECT_TRUE(combo->DropDownSetas());
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_TRUE(combo->ListaAberta());
  EXPECT_NE(Foco(), Depois);
  // The list is closed first, since Return with it open does not move on.
  combo->hidePopup();
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(Foco(), Depois);

  // Without DropDownSetas the arrows change the choice, as in any combo box.
  combo->SetDropDownSetas(false);
  combo->setFocus();
  // Starting from index 0 makes the expected result of Down exactly index 1.
  combo->setCurrentIndex(0);
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_FALSE(combo->ListaAberta());
  EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(NavigationTest, DateEditArrowsOpenTheCalendarAndEnterThenStays) {
  auto* data = new TmcDateEdit;
  Montar(data);
  QTest::keyClick(data, Qt::Key_Up);
  ASSERT_TRUE(data->CalendarioAberto());
  // Enter goes to the open calendar, not to the next control.
  QTest::keyClick(data, Qt::Key_Return);
  EXPECT_NE(Foco(), Depois);
  // Hiding the calendar closes it, after which Return moves on again.
  auto* calendario = data->findChild<QCalendarWidget*>("Calendario");
  calendario->hide();
  data->setFocus();
  QTest::keyClick(data, Qt::Key_Return);
  EXPECT_EQ(Foco(), Depois);
}

TEST_F(NavigationTest, CheckBoxEnterMovesOnAndFocusTurnsItRed) {
  auto* caixa = new TmcCheckBox;
  Montar(caixa);
  // Red is the focus colour; it must go away on leaving, and Return must not tick the box.
  EXPECT_EQ(caixa->palette().color(QPalette::WindowText), QColor(Qt::red));
  QTest::keyClick(caixa, Qt::Key_Return);
  EXPECT_EQ(Foco(), Depois);
  EXPECT_NE(caixa->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(caixa->isChecked());
}

TEST_F(NavigationTest, ButtonEnterPressesOrMovesOn) {
  auto* botao = new TmcBtn;
  Montar(botao);
  QSignalSpy cliques(botao, &QPushButton::clicked);
  QTest::keyClick(botao, Qt::Key_Return);
  EXPECT_EQ(cliques.count(), 1);
  // Without EnterTab, Return clicks the button and focus stays; with it, focus moves on and the
  // count stays at 1.
  EXPECT_EQ(Foco(), botao);
  botao->SetEnterTab(true);
  QTest::keyClick(botao, Qt::Key_Return);
  EXPECT_EQ(cliques.count(), 1);
  EXPECT_EQ(Foco(), Depois);
}

TEST_F(NavigationTest, RichEditEnterIsALineBreakUnlessEnterTab) {
  auto* texto = new TmcRichEdit;
  Montar(texto);
  QTest::keyClicks(texto, "a");
  QTest::keyClick(texto, Qt::Key_Return);
  QTest::keyClicks(texto, "b");
  // Return inserts a line break until EnterTab is on; afterwards it moves focus and leaves the
  // text unchanged.
  EXPECT_EQ(texto->toPlainText(), "a\nb");
  EXPECT_EQ(Foco(), texto);
  texto->SetEnterTab(true);
  QTest::keyClick(texto, Qt::Key_Return);
  EXPECT_EQ(Foco(), Depois);
  EXPECT_EQ(texto->toPlainText(), "a\nb");
}

TEST_F(NavigationTest, RadioGroupTakesTheFirstChoiceAndMovesWithTheKeys) {
  auto* grupo = new TmcRadioGroup;
  grupo->AddItem("Produção");
  grupo->AddItem("Homologação");
  // The group is set up by hand instead of with Montar, which would give it focus before ItemIndex
  // can be checked at -1.
  Controle = grupo;
  grupo->setParent(Corpo);
  Depois = new QLineEdit(Corpo);
  QWidget::setTabOrder(Antes, grupo);
  QWidget::setTabOrder(grupo, Depois);
  Mostrar();
  EXPECT_EQ(grupo->ItemIndex(), -1);
  Antes->setFocus();
  // Tabbing into the group selects its first choice and highlights it.
  QTest::keyClick(Antes, Qt::Key_Tab);
  EXPECT_TRUE(grupo->isAncestorOf(Foco()));
  EXPECT_EQ(grupo->ItemIndex(), 0);
  EXPECT_TRUE(grupo->Destacado());

  QTest::keyClick(Foco(), Qt::Key_Down);
  EXPECT_EQ(Foco(), Depois);
  EXPECT_EQ(grupo->ItemIndex(), 0);  // the arrows move between controls, not choices
  EXPECT_FALSE(grupo->Destacado());

  // Backtab returns focus into the group; the spy is created afterwards so it counts only the
  // Return that follows.
  QTest::keyClick(Depois, Qt::Key_Backtab);
  QSignalSpy cliques(Padrao, &QPushButton::clicked);
  QTest::keyClick(Foco(), Qt::Key_Return);
  EXPECT_EQ(Foco(), Depois);
  EXPECT_EQ(cliques.count(), 0);
  Depois->setFocus();
  QTest::keyClick(Depois, Qt::Key_Backtab);
  QTest::keyClick(Foco(), Qt::Key_Up);
  EXPECT_EQ(Foco(), Antes);
}

}  // namespace
}  // namespace nfe
