#pragma once
// Which status lamps are lit for the pending-work flags and the internet,
// and the round lamp that blinks with the heartbeat.
#include <QColor>
#include <QWidget>
#include <array>

#include "database/dm_principal.h"

namespace nfe {

// The six kind lamps in panel order: NV, CN, IN, CO, CA, CS.
enum class TLed {
  Nova,
  Contingencia,
  Inutilizada,
  ContingenciaOff,
  Cancelada,
  CancelamentoSubstituicao,
  Quantidade
};

struct TEstadoLeds {
  std::array<bool, static_cast<size_t>(TLed::Quantidade)> Acesos{};  // green, else white
  bool Internet = false;                                             // green, else red
  bool Aceso(TLed led) const { return Acesos[static_cast<size_t>(led)]; }
  bool operator==(const TEstadoLeds&) const = default;
};

// Kind lamps light only while EXISTE_ENVIAR is set.
TEstadoLeds CalcularLeds(const TTiposNfce& tipos, bool comInternet);

// A round lamp that paints itself: a new colour costs one small paint and
// the same colour nothing, where a style sheet would be parsed and the
// widget polished again at every blink.
class TLampada : public QWidget {
 public:
  TLampada(int diametro, const QColor& cor, QWidget* pai = nullptr);
  // Whether the colour changed; the lamp is repainted when it is shown.
  bool DefinirCor(const QColor& cor);
  const QColor& Cor() const { return cor_; }

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  QColor cor_;
};

}  // namespace nfe
