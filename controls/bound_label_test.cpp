/*
 * Tests the caption helpers and the captioned editors. Plain tests check PosicaoDoRotulo and
 * Capitalizar against worked examples. Fixture tests place TmcEdit and TmcMaskEdit controls in the
 * fixture's Janela, show it with Mostrar() and drive focus and keys through QTest. They check that
 * the caption follows its control, that AltCad marks the caption and F9 clicks it, that focus
 * turns the caption red and fills the status bar, that text is capitalised on leaving, and when
 * the grey placeholder appears.
 */
#include "controls/bound_label.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include "controls/mc_edit.h"
#include "controls/testing/controls_fixture.h"

namespace nfe {
namespace {

using testing::ControlsTest;

// Worked from the control at (100, 50) 80 x 21 and the 40 x 13 caption. lpAbove with spacing 0
// gives y = 50 - 13 = 37, and with spacing -19 gives y = 50 - 13 + 19 = 56, so the caption sits
// inside the control. lpBelow with spacing 3 gives y = 50 + 21 + 3 = 74. lpLeft with spacing 4
// gives x = 100 - 40 - 4 = 56. lpRight with spacing 2 gives x = 100 + 80 + 2 = 182. Left and right
// centre vertically: y = 50 + (21 - 13) / 2 = 54.
TEST(BoundLabel, PlacedBesideTheControl) {
  struct Caso {
    TLabelPosition Posicao;
    int Espacamento;
    QPoint Esperado;
  };
  // Control at (100, 50), 80 x 21; caption 40 x 13.
  const QRect controle(100, 50, 80, 21);
  // The position is streamed on failure so the failing case can be told apart. In the last check,
  // y = 10 + (10 - 13) / 2 = 10 - 1 = 9 and x = 0 + 10 + 0 = 10.
  for (const Caso& c :
       {Caso{TLabelPosition::lpAbove, 0, {100, 37}}, Caso{TLabelPosition::lpAbove, -19, {100, 56}},
        Caso{TLabelPosition::lpBelow, 3, {100, 74}}, Caso{TLabelPosition::lpLeft, 4, {56, 54}},
        Caso{TLabelPosition::lpRight, 2, {182, 54}}})
    EXPECT_EQ(PosicaoDoRotulo(controle, QSize(40, 13), c.Posicao, c.Espacamento), c.Esperado)
        << static_cast<int>(c.Posicao);
  // A caption taller than the control: the half is truncated towards zero.
  EXPECT_EQ(PosicaoDoRotulo(QRect(0, 10, 10, 10), QSize(5, 13), TLabelPosition::lpRight, 0),
            QPoint(10, 9));
}

// The expected outputs fix several edge cases. "estrada" and "dosanjos" stay lower case. A first
// letter outside a to z such as "â" is not raised. Letters already in capitals stay as they are.
// Runs of spaces are kept. An empty text gives an empty result.
TEST(BoundLabel, TitleCase) {
  const std::pair<std::string, std::string> casos[] = {
      {"maria da silva e souza", "Maria da Silva e Souza"},
      {"rua estrada nova", "Rua estrada Nova"},
      {"joão das dores", "João das Dores"},
      {"ângela", "ângela"},
      {"", ""},
      {"ANA dos SANTOS", "ANA dos SANTOS"},
      {"pedro  de  lima", "Pedro  de  Lima"},
      {"ana dosanjos", "Ana dosanjos"},
      {"x", "X"},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(Capitalizar(texto), esperado) << texto;
}

// The caption is created on the control's parent, so it is a sibling and not a child. At (200,
// 100) with lpLeft and spacing 4 it goes to x = 200 - 40 - 4 = 156, y = 100 + (21 - 13) / 2 = 104.
// With lpBelow it goes to y = 100 + 21 + 4 = 125.
TEST_F(ControlsTest, CaptionFollowsItsControl) {
  auto* edit = new TmcEdit(Janela);
  edit->AutoLabel()->SetCaption("Nome");
  edit->AutoLabel()->resize(40, 13);
  edit->SetAutoLabelPosition(TLabelPosition::lpLeft);
  edit->SetAutoLabelSpacing(4);
  edit->setGeometry(100, 50, 80, 21);
  Mostrar();
  TBoundLabel* rotulo = edit->AutoLabel();
  EXPECT_EQ(rotulo->parentWidget(), Janela);
  EXPECT_EQ(rotulo->objectName(), "SubLabel");
  EXPECT_EQ(rotulo->pos(), QPoint(56, 54));
  EXPECT_TRUE(rotulo->isVisible());

  edit->move(200, 100);
  EXPECT_EQ(rotulo->pos(), QPoint(156, 104));
  edit->SetAutoLabelPosition(TLabelPosition::lpBelow);
  EXPECT_EQ(rotulo->pos(), QPoint(200, 125));

  edit->hide();
  EXPECT_FALSE(rotulo->isVisible());
  edit->show();
  EXPECT_TRUE(rotulo->isVisible());

  edit->setEnabled(false);
  EXPECT_FALSE(rotulo->isEnabled());
  // SetAutoLabelSempreEnabled re-syncs at once, so the caption becomes enabled while the control
  // is still disabled. Clearing the flag after the control is enabled again leaves it enabled.
  edit->SetAutoLabelSempreEnabled(true);
  EXPECT_TRUE(rotulo->isEnabled());
  edit->setEnabled(true);
  edit->SetAutoLabelSempreEnabled(false);
  EXPECT_TRUE(rotulo->isEnabled());

  edit->setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(rotulo->layoutDirection(), Qt::RightToLeft);

  // A new parent takes the caption along; freeing the control frees it.
  QWidget outro(Janela);
  // The ParentChange handling moves the caption to the new parent. The control's destructor
  // deletes the caption, which the QPointer then reads as null.
  edit->setParent(&outro);
  EXPECT_EQ(rotulo->parentWidget(), &outro);
  QPointer<TBoundLabel> guarda(rotulo);
  delete edit;
  EXPECT_TRUE(guarda.isNull());
}

// The caption's visibility follows isVisibleTo(parent). A control hidden before the window appears
// therefore keeps its caption hidden when the window is shown.
TEST_F(ControlsTest, CaptionOfAControlHiddenBeforeItsWindowShows) {
  auto* visivel = new TmcEdit(Janela);
  auto* escondido = new TmcEdit(Janela);
  escondido->hide();
  Mostrar();
  EXPECT_TRUE(visivel->AutoLabel()->isVisible());
  EXPECT_FALSE(escondido->AutoLabel()->isVisible());
}

// The caption tracks the object name only while it is empty or still equals the previous name.
// Once a caption of its own is set, renaming leaves it alone.
TEST_F(ControlsTest, CaptionStartsAsTheControlsName) {
  auto* edit = new TmcEdit(Janela);
  edit->setObjectName("edtNome");
  EXPECT_EQ(edit->AutoLabel()->Caption(), "edtNome");
  edit->setObjectName("edtRazao");
  EXPECT_EQ(edit->AutoLabel()->Caption(), "edtRazao");
  edit->AutoLabel()->SetCaption("Razão social");
  edit->setObjectName("edtOutro");
  EXPECT_EQ(edit->AutoLabel()->Caption(), "Razão social");
}

// Setting AltCad twice adds " [...]" once, because the suffix is checked with endsWith. Clearing
// it cuts the last 6 characters, which is exactly " [...]". F9 emits Clicked with the editor, not
// the caption, as sender.
TEST_F(ControlsTest, AltCadMarksTheCaptionOnceAndF9ClicksIt) {
  auto* edit = new TmcEdit(Janela);
  edit->AutoLabel()->SetCaption("Endereço");
  edit->SetAltCad(true);
  edit->SetAltCad(true);
  EXPECT_EQ(edit->AutoLabel()->Caption(), "Endereço [...]");
  EXPECT_EQ(edit->AutoLabel()->toolTip(), "[F9] - Alteração Cadastral");
  EXPECT_EQ(edit->AutoLabel()->cursor().shape(), Qt::PointingHandCursor);

  QWidget* remetente = nullptr;
  QObject::connect(edit->AutoLabel(), &TBoundLabel::Clicked, [&](QWidget* w) { remetente = w; });
  Mostrar();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F9);
  EXPECT_EQ(remetente, edit);

  edit->SetAltCad(false);
  EXPECT_EQ(edit->AutoLabel()->Caption(), "Endereço");
  EXPECT_TRUE(edit->AutoLabel()->toolTip().isEmpty());
  remetente = nullptr;
  QTest::keyClick(edit, Qt::Key_F9);
  EXPECT_EQ(remetente, nullptr);
}

// Only the last label of the bar named "StatusBar" receives the focused control's tooltip; the
// first panel keeps its text. Leaving for another control restores the caption's palette and
// empties the hint.
TEST_F(ControlsTest, FocusColoursTheCaptionAndShowsTheHint) {
  QMainWindow principal;
  auto* barra = new QStatusBar(&principal);
  barra->setObjectName("StatusBar");
  auto* primeiro = new QLabel("versão", barra);
  auto* ultimo = new QLabel(barra);
  barra->addWidget(primeiro);
  barra->addWidget(ultimo);
  principal.setStatusBar(barra);

  auto* edit = new TmcEdit(Janela);
  edit->setToolTip("Nome do cliente");
  auto* outro = new TmcEdit(Janela);
  outro->move(0, 60);
  Mostrar();
  edit->setFocus();
  EXPECT_EQ(edit->AutoLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(ultimo->text(), "Nome do cliente");
  EXPECT_EQ(primeiro->text(), "versão");

  outro->setFocus();
  EXPECT_NE(edit->AutoLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(ultimo->text(), "");
}

// The text is left as typed while the control has the focus and is capitalised only when the focus
// moves to another control.
TEST_F(ControlsTest, CapitalizesOnLeaving) {
  auto* edit = new TmcEdit(Janela);
  auto* outro = new TmcEdit(Janela);
  edit->SetCapilalize(true);
  Mostrar();
  edit->setFocus();
  QTest::keyClicks(edit, "maria da silva");
  EXPECT_EQ(edit->text(), "maria da silva");
  outro->setFocus();
  EXPECT_EQ(edit->text(), "Maria da Silva");
}

// SetAutoLabelDentro moves the caption into the placeholder "(Senha)" at (x + 1, y) = (11, 30) and
// empties the caption. Because the tooltip was empty, it copies the caption there. It forces
// lpAbove with spacing -19.
TEST_F(ControlsTest, PlaceholderOfThePlainEditor) {
  auto* outro = new TmcEdit(Janela);  // first in the window: it gets the focus
  auto* edit = new TmcEdit(Janela);
  edit->setGeometry(10, 30, 120, 24);
  outro->setGeometry(10, 90, 120, 24);
  edit->AutoLabel()->SetCaption("Senha");
  edit->SetAutoLabelDentro(true);
  Mostrar();
  auto* dentro = Janela->findChild<TPlaceholderLabel*>("PlaceholderLabel");
  ASSERT_NE(dentro, nullptr);
  EXPECT_EQ(dentro->text(), "(Senha)");
  EXPECT_EQ(dentro->pos(), QPoint(11, 30));
  EXPECT_EQ(edit->AutoLabel()->Caption(), "");
  EXPECT_EQ(edit->toolTip(), "Senha");
  EXPECT_EQ(edit->AutoLabelPosition(), TLabelPosition::lpAbove);
  EXPECT_EQ(edit->AutoLabelSpacing(), -19);
  EXPECT_TRUE(dentro->isVisible());

  // Entering hides the placeholder. For the plain editor it comes back as soon as the text is
  // empty again, even while focused. Clearing the text while unfocused also shows it.
  edit->setFocus();
  EXPECT_FALSE(dentro->isVisible());
  QTest::keyClicks(edit, "ab");
  EXPECT_FALSE(dentro->isVisible());
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(dentro->isVisible());  // shown again while still focused
  QTest::keyClick(edit, Qt::Key_X);
  outro->setFocus();
  EXPECT_FALSE(dentro->isVisible());
  edit->clear();
  EXPECT_TRUE(dentro->isVisible());

  // Hiding and showing the control hide and re-evaluate the placeholder through the same sync as
  // the caption.
  edit->hide();
  EXPECT_FALSE(dentro->isVisible());
  edit->show();
  EXPECT_TRUE(dentro->isVisible());

  // Clicking the placeholder puts the focus in the editor.
  QTest::mouseClick(dentro, Qt::LeftButton);
  EXPECT_TRUE(edit->hasFocus());
}

// For the masked editor the placeholder is not re-evaluated while the control has the focus:
// emptying it with Backspace leaves it hidden until the focus moves away. Blanks and literals are
// turned off while the placeholder shows and turned back on when the control is entered, giving
// "__/__". Typed "0312" is displayed with the literal but Valor() returns only the digits.
TEST_F(ControlsTest, PlaceholderOfTheMaskedEditorWaitsUntilLeft) {
  auto* outro = new TmcEdit(Janela);
  auto* edit = new TmcMaskEdit(Janela);
  outro->move(0, 80);
  edit->SetEditMask("!99/99;0;_");
  edit->SetAlwaysShowBlanksAndLiterals(true);
  edit->AutoLabel()->SetCaption("Mês");
  edit->SetAutoLabelDentro(true);
  Mostrar();
  auto* dentro = Janela->findChild<TPlaceholderLabel*>("PlaceholderLabel");
  ASSERT_NE(dentro, nullptr);
  EXPECT_TRUE(dentro->isVisible());
  // The mask's blanks are not drawn under the placeholder.
  EXPECT_EQ(edit->displayText(), "");
  EXPECT_FALSE(edit->AlwaysShowBlanksAndLiterals());

  edit->setFocus();
  EXPECT_FALSE(dentro->isVisible());
  EXPECT_TRUE(edit->AlwaysShowBlanksAndLiterals());
  EXPECT_EQ(edit->displayText(), "__/__");
  QTest::keyClicks(edit, "12");
  for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(dentro->isVisible());  // not while the control has the focus
  outro->setFocus();
  EXPECT_TRUE(dentro->isVisible());

  edit->setFocus();
  QTest::keyClicks(edit, "0312");
  outro->setFocus();
  EXPECT_FALSE(dentro->isVisible());
  EXPECT_EQ(edit->displayText(), "03/12");
  EXPECT_EQ(edit->Valor(), "0312");
}

}  // namespace
}  // namespace nfe
