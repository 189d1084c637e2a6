#pragma once
// While alive, DeslocamentoUTC gives "-03:00" whatever the machine's time
// zone; the process-wide setting it replaced comes back on every way out.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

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

// Sets the process's TZ while alive and puts the previous value back.
class FusoDoProcesso {
 public:
  explicit FusoDoProcesso(const char* tz) {
    if (const char* atual = getenv("TZ")) anterior_ = atual;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~FusoDoProcesso() {
    if (anterior_)
      setenv("TZ", anterior_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  FusoDoProcesso(const FusoDoProcesso&) = delete;
  FusoDoProcesso& operator=(const FusoDoProcesso&) = delete;

 private:
  std::optional<std::string> anterior_;
};

// While alive, the machine's local time is Brasília's: the program's clock
// then agrees with the "-03:00" its documents carry, as on a shop's
// machine, and the authority stand-in judges their times so.
class TZonaDeBrasilia : public FusoDoProcesso {
 public:
  TZonaDeBrasilia() : FusoDoProcesso("America/Sao_Paulo") {}
};

}  // namespace nfe::testing
