/*
 * Combo box of the family. It updates the placeholder as the current text changes. While the list
 * is closed it lets NavegarComLista take Enter and the arrows, and it passes key releases to
 * TratarF9.
 */
#include "controls/mc_combo_box.h"

#include <QAbstractItemView>

namespace nfe {

TmcComboBox::TmcComboBox(QWidget* parent) : TmcControl(parent) {
  connect(this, &QComboBox::currentTextChanged, this, [this] {
    // With FPlaceholderComFoco false a change made while focused is left for DoExit to show.
    if (AutoLabelDentro() && (FPlaceholderComFoco || !hasFocus())) AtualizarPlaceholder();
  });
}

bool TmcComboBox::ListaAberta() const { return view() && view()->isVisible(); }

void TmcComboBox::keyPressEvent(QKeyEvent* event) {
  if (!NavegarComLista(this, event, ListaAberta(), FDropDownSetas, [this] { showPopup(); }))
    TmcControl::keyPressEvent(event);
}

void TmcComboBox::keyReleaseEvent(QKeyEvent* event) {
  TmcControl::keyReleaseEvent(event);
  TratarF9(event);
}

}  // namespace nfe
