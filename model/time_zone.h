#pragma once
// The UTC offset written with every NF-e date-time: the computer's own, the
// state table of the former daylight-saving rule, or a configured text.
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace nfe {

enum class TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

class TTimeZoneConf {
 public:
  TTimeZoneConf() = default;

  TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
  // Leaving tzManual clears the text; entering it with an empty text takes
  // the computer's offset.
  void SetModoDeteccao(TTimeZoneModoDeteccao value);

  const std::string& TimeZoneStr() const { return FTimeZoneStr; }
  // Only kept in tzManual; a blank value takes the computer's offset; an
  // offset not of the form ±HH:MM raises EVEVuException and keeps the old one.
  void SetTimeZoneStr(const std::string& value);

  // Copies mode and text as they are, without the accessors' rules.
  void Assign(const TTimeZoneConf& source);

 private:
  TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
  std::string FTimeZoneStr;
};

// The process-wide setting that DeslocamentoUTC reads; created on first use.
TTimeZoneConf& ConfiguracaoFusoHorario();

// ±HH:MM for a state (letters) at a date-time, by the process-wide mode.
std::string DeslocamentoUTC(std::string_view uf, TDateTime dataHora);
// The computer's offset in force now, ±HH:MM.
std::string DeslocamentoUTCSistema();
bool EmHorarioDeVerao(std::string_view uf, TDateTime dataHora);

// Calendar of the former daylight-saving season (dates at midnight; the
// zero date-time where there is no season).
TDateTime InicioDoHorarioDeVerao(int ano);
TDateTime FimDoHorarioDeVerao(int ano);
TDateTime PrimeiroDomingoDoMes(int ano, int mes);
TDateTime TerceiroDomingoDoMes(int ano, int mes);
TDateTime DataDaPascoa(int ano);
TDateTime DataDoCarnaval(int ano);

}  // namespace nfe
