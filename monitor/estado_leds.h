#pragma once
// Which status lamps are lit for the pending-work flags and the internet.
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

}  // namespace nfe
