/*
 * Makes a flat QPushButton styled as a blue underlined link with a hand cursor, gray when
 * disabled, owned by the given parent.
 */
#include "monitor/rotulo_link.h"

#include <QPushButton>

namespace nfe {

QPushButton* CriarRotuloLink(const char* texto, QWidget* pai) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      "QPushButton { color: blue; text-decoration: underline; border: none; text-align: left; }"
      "QPushButton:disabled { color: gray; }");
  return b;
}

}  // namespace nfe
