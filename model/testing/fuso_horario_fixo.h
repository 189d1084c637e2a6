#pragma once
// While alive, DeslocamentoUTC gives "-03:00" whatever the machine's time
// zone; the process-wide setting it replaced comes back on every way out.
#include "model/time_zone.h"

namespace nfe::testing {

class TFusoHorarioFixo {
 public:
  TFusoHorarioFixo() {
    anterior_.Assign(ConfiguracaoFusoHorario());
    ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    ConfiguracaoFusoHorario().SetTimeZoneStr("-03:00");
  }
  ~TFusoHorarioFixo() { ConfiguracaoFusoHorario().Assign(anterior_); }
  TFusoHorarioFixo(const TFusoHorarioFixo&) = delete;
  TFusoHorarioFixo& operator=(const TFusoHorarioFixo&) = delete;

 private:
  TTimeZoneConf anterior_;
};

}  // namespace nfe::testing
