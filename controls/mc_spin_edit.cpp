#include "controls/mc_spin_edit.h"

namespace nfe {

void TmcSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (NavegarComoTab(this, event)) return;
  // An exponent has no place in a whole number.
  if (event->text() == "e" || event->text() == "E") {
    event->accept();
    return;
  }
  TmcControl::keyPressEvent(event);
}

void TmcSpinEdit::keyReleaseEvent(QKeyEvent* event) {
  TmcControl::keyReleaseEvent(event);
  TratarF9(event);
}

}  // namespace nfe
