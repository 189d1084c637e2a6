/*
 * Check box, push button and radio group that share the family's keyboard rules. The check box
 * turns its text red on entering, returns to a default palette on leaving, paints the red focus
 * border and moves on with Enter. The button uses Enter either to move on or to click, depending
 * on FEnterTab. The radio group installs itself as event filter on each choice it adds, so the
 * group is entered once and left once. Entering shows the red frame and hint, and leaving restores
 * them, with FDentro tracking the state.
 */
#include "controls/mc_buttons.h"

#include <QApplication>
#include <QKeyEvent>

#include "controls/bound_label.h"
#include "controls/mc_control.h"

namespace nfe {

TmcCheckBox::TmcCheckBox(QWidget* parent) : QCheckBox(parent) {}

void TmcCheckBox::focusInEvent(QFocusEvent* event) {
  QCheckBox::focusInEvent(event);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::red);
  p.setColor(QPalette::ButtonText, Qt::red);
  setPalette(p);
}

void TmcCheckBox::focusOutEvent(QFocusEvent* event) {
  QCheckBox::focusOutEvent(event);
  setPalette(QPalette());
}

void TmcCheckBox::keyPressEvent(QKeyEvent* event) {
  // The key is accepted and not passed to QCheckBox, so Enter does not reach a dialog's default
  // button.
  if (EhEnter(event)) {
    MoverFoco(this, true);
    event->accept();
    return;
  }
  QCheckBox::keyPressEvent(event);
}

void TmcCheckBox::paintEvent(QPaintEvent* event) {
  QCheckBox::paintEvent(event);
  if (hasFocus()) PintarBordaDeFoco(this);
}

void TmcBtn::keyPressEvent(QKeyEvent* event) {
  if (EhEnter(event)) {
    if (FEnterTab)
      MoverFoco(this, true);
    else
      click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TmcRadioGroup::TmcRadioGroup(QWidget* parent) : QGroupBox(parent), FLayout(new QVBoxLayout(this)) {
  FGrupo.setExclusive(true);
}

QRadioButton* TmcRadioGroup::AddItem(const QString& texto) {
  auto* botao = new QRadioButton(texto, this);
  // The id is the count before adding, so choices get ids 0, 1, 2 in order, and ItemIndex and
  // SetItemIndex work on these positions.
  FGrupo.addButton(botao, Count());
  FLayout->addWidget(botao);
  botao->installEventFilter(this);
  return botao;
}

void TmcRadioGroup::SetItemIndex(int indice) {
  if (QAbstractButton* botao = FGrupo.button(indice)) botao->setChecked(true);
}

bool TmcRadioGroup::eventFilter(QObject* objeto, QEvent* event) {
  auto* botao = qobject_cast<QRadioButton*>(objeto);
  if (!botao) return QGroupBox::eventFilter(objeto, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      // Focus moving between the group's own choices sends FocusIn again; FDentro keeps the group
      // from being entered twice.
      if (!FDentro) Entrar();
      break;
    case QEvent::FocusOut: {
      // Moving between the group's own choices is not leaving it.
      QWidget* novo = QApplication::focusWidget();
      const auto razao = static_cast<QFocusEvent*>(event)->reason();
      // As in TmcControl, focus lost to a popup or to another window being activated does not
      // count as leaving.
      if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason &&
          !(novo && isAncestorOf(novo)))
        Sair();
      break;
    }
    case QEvent::KeyPress: {
      auto* tecla = static_cast<QKeyEvent*>(event);
      // Returning true swallows Enter, Up and Down, so the radio button's own arrow-key handling
      // does not run.
      if (NavegarComoTab(botao, tecla)) return true;
      break;
    }
    default:
      break;
  }
  return QGroupBox::eventFilter(objeto, event);
}

void TmcRadioGroup::Entrar() {
  FDentro = true;
  setStyleSheet("QGroupBox { border: 2px solid red; }");
  if (ItemIndex() < 0) SetItemIndex(0);
  MostrarHintNaBarraDeStatus(toolTip());
}

void TmcRadioGroup::Sair() {
  FDentro = false;
  // Leaving replaces the red style with a 1 px border in the palette's Dark colour and clears the
  // status-bar hint.
  setStyleSheet(
      QString("QGroupBox { border: 1px solid %1; }").arg(palette().color(QPalette::Dark).name()));
  MostrarHintNaBarraDeStatus(QString());
}

}  // namespace nfe
