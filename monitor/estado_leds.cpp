/*
 * Turns the pending-work flags into the lamp state the panel shows, and paints a lamp widget as a
 * grey-outlined, antialiased disc filled with its current colour.
 */
#include "monitor/estado_leds.h"

#include <QPainter>

namespace nfe {

TEstadoLeds CalcularLeds(const TTiposNfce& tipos, bool comInternet) {
  TEstadoLeds e;
  e.Internet = comInternet;
  if (!tipos.EXISTE_ENVIAR) return e;
  e.Acesos = {tipos.ENVIAR,     tipos.CONTINGENCIA,
              tipos.INUTILIZAR, tipos.CONTINGENCIA_OFFLINE,
              tipos.CANCELADA,  tipos.RETORNO_SEFAZ_SUCESSO};
  return e;
}

TLampada::TLampada(int diametro, const QColor& cor, QWidget* pai) : QWidget(pai), cor_(cor) {
  setFixedSize(diametro, diametro);
}

bool TLampada::DefinirCor(const QColor& cor) {
  if (cor == cor_) return false;
  cor_ = cor;
  update();
  return true;
}

void TLampada::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(cor_);
  // Inset half a pixel so the one-pixel outline is not clipped at the widget's edge.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace nfe
