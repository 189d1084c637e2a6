/*
 * Produces the ±HH:MM UTC offset written with a date-time, governed by one process-wide
 * TTimeZoneConf. In tzSistema the offset is the machine's current one. In tzManual it is the
 * stored text. In tzPCN the state is looked up in fixed lists, and one hour is added while the
 * former daylight-saving season covers the date. The season's bounds come from Sunday helpers and
 * an Easter-based Carnival date; each gives the zero date-time where there is no date. The setters
 * keep the mode and the text consistent, while Assign copies both as they are.
 */
#include "model/time_zone.h"

#include <memory>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Each state is enclosed in dots so that a search for ".XX." matches only a whole code. The lists
// hold only upper-case codes, so "sp" matches nothing.
constexpr std::string_view kEstadosMenos4 = ".AM.RR.RO.MT.MS.";
constexpr std::string_view kEstadosMenos3 =
    ".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.";
constexpr std::string_view kEstadosMenos5 = ".AC.";
// MT and MS are also in the minus-four list, so in season they give -03:00. AC is absent, so its
// offset never moves.
constexpr std::string_view kEstadosComHorarioDeVerao = ".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.";

// string_view::find of an empty text returns 0, so the empty check keeps an empty trecho from
// matching every list.
bool Contem(std::string_view lista, std::string_view trecho) {
  return !trecho.empty() && lista.find(trecho) != std::string_view::npos;
}

// Optional leading blanks, optional sign, then digits only; def otherwise.
int InteiroOuPadrao(std::string_view s, int def) {
  // Example: "-03" skips no blanks, takes the minus and reads 3, so it returns -3. "-0a" stops at
  // 'a' and returns def.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negativo = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
  // A text that is only blanks, or only a sign, returns def.
  if (i >= s.size()) return def;
  int valor = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return def;
    valor = valor * 10 + (s[i] - '0');
  }
  return negativo ? -valor : valor;
}

}  // namespace

// --- TTimeZoneConf -------------------------------------------------------------

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao value) {
  // Setting the mode already in force returns early, so setting tzManual again keeps a text
  // already set.
  if (value == FModoDeteccao) return;
  FModoDeteccao = value;
  if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual)
    FTimeZoneStr.clear();
  else if (FTimeZoneStr.empty())
    FTimeZoneStr = DeslocamentoUTCSistema();
}

void TTimeZoneConf::SetTimeZoneStr(const std::string& value) {
  // An equal value returns before any check, so re-setting the current manual text is never
  // validated again.
  if (value == FTimeZoneStr) return;
  if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual) {
    FTimeZoneStr.clear();
    return;
  }
  // Blank text is tested before the size, so "   " takes the machine's offset instead of raising a
  // size error.
  if (Trim(value).empty()) {
    FTimeZoneStr = DeslocamentoUTCSistema();
    return;
  }
  // The checks run in order and each one throws before the assignment, so a rejected value leaves
  // FTimeZoneStr unchanged.
  if (value.size() != 6) throw EVEVuException("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (value[0] != '+' && value[0] != '-')
    throw EVEVuException("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (value[3] != ':') throw EVEVuException("Quarto caractere deve ser \":\". Ex: -03:00");
  // The hour includes its sign ("+14" gives 14). A non-digit gives -99, which fails the range
  // check with the hour message.
  const int hora = InteiroOuPadrao(std::string_view(value).substr(0, 3), -99);
  if (hora < -11 || hora > 14) throw EVEVuException("Hora deve estar entre -11 a +14. Ex: -03:00");
  const int minuto = InteiroOuPadrao(std::string_view(value).substr(4, 2), -99);
  if (minuto < 0 || minuto > 59) throw EVEVuException("Minuto deve estar entre 0 a 59. Ex: -03:00");
  FTimeZoneStr = value;
}

void TTimeZoneConf::Assign(const TTimeZoneConf& source) {
  FModoDeteccao = source.FModoDeteccao;
  FTimeZoneStr = source.FTimeZoneStr;
}

// The function-local static is built on the first call and is shared by every caller; the language
// makes that first construction thread-safe.
TTimeZoneConf& ConfiguracaoFusoHorario() {
  static TTimeZoneConf configuracao;
  return configuracao;
}

// --- offsets ---------------------------------------------------------------------

std::string DeslocamentoUTCSistema() {
  // A colon goes in after the sign and two hour digits: "+0530" becomes "+05:30". Text shorter
  // than three characters is returned unchanged.
  std::string compacto = DeslocamentoLocalCompacto();  // -0300
  if (compacto.size() >= 3) compacto.insert(3, ":");
  return compacto;
}

std::string DeslocamentoUTC(std::string_view uf, TDateTime dataHora) {
  const TTimeZoneConf& configuracao = ConfiguracaoFusoHorario();
  switch (configuracao.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema:
      return DeslocamentoUTCSistema();
    case TTimeZoneModoDeteccao::tzManual:
      return configuracao.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzPCN:
      break;
  }

  std::string estado(uf);
  // An empty state, "90" or "91" is taken as DF, so in season it gives -02:00.
  if (estado.empty() || estado == "90" || estado == "91") estado = "DF";
  const bool verao = EmHorarioDeVerao(estado, dataHora);
  const std::string entrePontos = "." + estado + ".";
  if (Contem(kEstadosMenos4, entrePontos)) return verao ? "-03:00" : "-04:00";
  if (Contem(kEstadosMenos3, entrePontos)) return verao ? "-02:00" : "-03:00";
  if (Contem(kEstadosMenos5, entrePontos)) return "-05:00";
  // A code in no list, such as "XX" or a lower-case one, gets -03:00 and no season.
  return "-03:00";
}

bool EmHorarioDeVerao(std::string_view uf, TDateTime dataHora) {
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(dataHora, ano, mes, dia);
  // A season starts in October or later and ends in February of the next year.
  const int anoInicio = mes >= 10 ? ano : ano - 1;
  // Example: on 2019-02-17 anoInicio is 2018, so the season runs from 2018-11-04 to 2019-02-17.
  // The upper bound is inclusive, so midnight of the end day is in season but 00:01 is not.
  const int anoFim = anoInicio + 1;
  return dataHora >= InicioDoHorarioDeVerao(anoInicio) && dataHora <= FimDoHorarioDeVerao(anoFim) &&
         Contem(kEstadosComHorarioDeVerao, uf);
}

// --- calendar ---------------------------------------------------------------------

TDateTime InicioDoHorarioDeVerao(int ano) {
  if (ano < 2018) return TerceiroDomingoDoMes(ano, 10);
  if (ano == 2018) return PrimeiroDomingoDoMes(2018, 11);
  // With a zero start, the start test always passes, and FimDoHorarioDeVerao(2020) is zero, so no
  // date from October 2019 on is in season.
  return 0;  // abolished from 2019: only the end decides
}

TDateTime FimDoHorarioDeVerao(int ano) {
  if (ano >= 2020) return 0;
  const TDateTime terceiro = TerceiroDomingoDoMes(ano, 2);
  // The season is stretched a week when it would end on Carnival Sunday.
  if (DataDoCarnaval(ano) - 2 == terceiro) return terceiro + 7;
  return terceiro;
}

// A date TryEncodeDate rejects, such as month 13, gives zero. Otherwise the loop moves at most six
// days, stopping where DayOfWeek reports 1, which the tests' dates show is Sunday.
TDateTime PrimeiroDomingoDoMes(int ano, int mes) {
  TDateTime data = 0;
  if (!TryEncodeDate(ano, mes, 1, data)) return 0;
  while (DayOfWeek(data) != 1) data += 1;
  return data;
}

TDateTime TerceiroDomingoDoMes(int ano, int mes) {
  const TDateTime primeiro = PrimeiroDomingoDoMes(ano, mes);
  // Zero from an invalid month is passed on rather than becoming day 14.
  return primeiro == 0 ? 0 : primeiro + 14;
}

TDateTime DataDaPascoa(int ano) {
  // Example for 2018: ano % 19 is 4, so a = 100 % 30 = 10. Then b = (4 + 8 + 60 + 5) % 7 = 0.
  // Since a + b = 10 is more than 9, Easter is April 10 − 9 = April 1.
  const int a = (19 * (ano % 19) + 24) % 30;
  const int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
  // If encoding fails, data stays zero, the value callers test for.
  TDateTime data = 0;
  if (a + b <= 9)
    TryEncodeDate(ano, 3, a + b + 22, data);
  else
    TryEncodeDate(ano, 4, a + b - 9, data);
  return data;
}

TDateTime DataDoCarnaval(int ano) {
  const TDateTime pascoa = DataDaPascoa(ano);
  // Carnival Tuesday is 47 days before Easter: 2012-04-08 gives 2012-02-21, and two days earlier
  // is that year's third February Sunday.
  return pascoa == 0 ? 0 : pascoa - 47;
}

}  // namespace nfe
