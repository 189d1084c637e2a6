#include "controls/mc_rich_edit.h"

namespace nfe {

void TmcRichEdit::keyPressEvent(QKeyEvent* event) {
  if (FEnterTab && EhEnter(event)) {
    MoverFoco(this, true);
    event->accept();
    return;
  }
  TmcControl::keyPressEvent(event);
}

void TmcRichEdit::keyReleaseEvent(QKeyEvent* event) {
  // The editor's own key-up handling is left out on purpose; only F9 counts.
  TratarF9(event);
}

}  // namespace nfe
