#include "monitor/geometria_janela.h"

#include <algorithm>

namespace nfe {

QRect GeometriaNaTela(const QRect& area, const QMargins& moldura, QSize cliente, QPoint canto) {
  const QSize maximo = area.size().shrunkBy(moldura);
  cliente = cliente.boundedTo(maximo).expandedTo(QSize(1, 1));
  QRect externo(canto, cliente.grownBy(moldura));
  // Past the right or lower edge first, so that on a screen too small for
  // the window its title bar stays reachable.
  externo.moveLeft(std::max(std::min(externo.left(), area.right() - externo.width() + 1), area.left()));
  externo.moveTop(std::max(std::min(externo.top(), area.bottom() - externo.height() + 1), area.top()));
  return externo.marginsRemoved(moldura);
}

}  // namespace nfe
