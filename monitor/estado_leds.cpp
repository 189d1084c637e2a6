#include "monitor/estado_leds.h"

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

}  // namespace nfe
