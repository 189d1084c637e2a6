/*
 * Keyboard and painting helpers shared by the family's editors: focus movement like Tab, Enter and
 * arrow navigation with or without a drop-down, and the red focus border.
 */
#include "controls/mc_control.h"

#include <QPainter>

namespace nfe {

void MoverFoco(QWidget* controle, bool proximo) {
  // Tab's own route through the window; the window's default button is not pressed.
  QWidget* alvo = proximo ? controle->nextInFocusChain() : controle->previousInFocusChain();
  QWidget* janela = controle->window();
  // The walk ends when it returns to the starting control, hits null or has made 10000 steps. A
  // candidate must be in the same window, accept Tab focus, be visible and enabled, and have no
  // focus proxy.
  for (int guarda = 0; alvo && alvo != controle && guarda < 10000; ++guarda) {
    if (alvo->window() == janela && (alvo->focusPolicy() & Qt::TabFocus) && alvo->isVisible() &&
        alvo->isEnabled() && !alvo->focusProxy()) {
      alvo->setFocus(proximo ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
    alvo = proximo ? alvo->nextInFocusChain() : alvo->previousInFocusChain();
  }
}

bool NavegarComoTab(QWidget* controle, QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      MoverFoco(controle, true);
      break;
    case Qt::Key_Up:
      MoverFoco(controle, false);
      break;
    default:
      return false;
  }
  event->accept();
  return true;
}

bool EhEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool NavegarComLista(QWidget* controle, QKeyEvent* event, bool aberta, bool setas,
                     const std::function<void()>& abrir) {
  // While the list is open every key is left to it, so Enter picks an item instead of moving on.
  if (aberta) return false;
  if (EhEnter(event)) {
    MoverFoco(controle, true);
  } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && setas) {
    abrir();
  } else {
    return false;
  }
  event->accept();
  return true;
}

void PintarBordaDeFoco(QWidget* controle) {
  QPainter p(controle);
  p.setPen(QPen(Qt::red, 2));
  p.setBrush(Qt::NoBrush);
  // Insetting by 1 keeps the 2 px pen, which is centred on the line, inside the widget.
  p.drawRect(controle->rect().adjusted(1, 1, -1, -1));
}

}  // namespace nfe
