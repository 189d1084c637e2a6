/*
 * Tests the UTC offset functions and their setting. A fixture resets the process-wide setting to
 * its default and pins TZ to a fixed zone at -03 with no daylight saving, then restores both
 * afterwards, so results depend neither on the machine nor on test order. Nested FusoDoProcesso
 * scopes switch TZ for a few checks and put the fixture's zone back on exit. The cases cover
 * system and manual modes, the state table with its seasons, the calendar helpers, validation of
 * the manual text, mode changes and Assign.
 */
#include "model/time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

using testing::FusoDoProcesso;

// Each test starts from a default process-wide setting under a fixed zone
// without daylight saving (POSIX form, needs no zone database).
class FusoHorarioTest : public ::testing::Test {
 protected:
  // fuso_ is declared first, so TZ is set before the saved copy is taken. In the POSIX form
  // "<-03>3", the 3 means three hours west of UTC.
  FusoHorarioTest() : fuso_("<-03>3") {
    salvo_.Assign(ConfiguracaoFusoHorario());
    // Assign is used instead of the setters, so no machine offset is copied into the cleared
    // setting.
    ConfiguracaoFusoHorario().Assign(TTimeZoneConf());
  }
  ~FusoHorarioTest() override { ConfiguracaoFusoHorario().Assign(salvo_); }

  // Members are destroyed in reverse order, so the setting is restored in the destructor body
  // before fuso_ gives back TZ.
  FusoDoProcesso fuso_;
  TTimeZoneConf salvo_;
};

// Dates default to midnight, matching the midnight bounds of the season calendar.
TDateTime Data(int ano, int mes, int dia, int hora = 0, int minuto = 0) {
  return EncodeDateTime(ano, mes, dia, hora, minuto, 0, 0);
}

TEST_F(FusoHorarioTest, DeslocamentoDoSistemaSegueTZ) {
  EXPECT_EQ(DeslocamentoUTCSistema(), "-03:00");
  {
    FusoDoProcesso utc("UTC0");
    EXPECT_EQ(DeslocamentoUTCSistema(), "+00:00");
  }
  {
    // In POSIX TZ text the sign is inverted: -5:30 means east of UTC, hence "+05:30".
    FusoDoProcesso india("<+0530>-5:30");
    EXPECT_EQ(DeslocamentoUTCSistema(), "+05:30");
  }
  {
    FusoDoProcesso acre("<-05>5");
    EXPECT_EQ(DeslocamentoUTCSistema(), "-05:00");
  }
}

// The default mode ignores both the state and the date: only TZ counts.
TEST_F(FusoHorarioTest, ModoSistemaUsaOComputadorQualquerQueSejaOEstado) {
  FusoDoProcesso india("<+0530>-5:30");
  EXPECT_EQ(ConfiguracaoFusoHorario().ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
  EXPECT_EQ(DeslocamentoUTC("SP", Data(2018, 12, 1)), "+05:30");
  EXPECT_EQ(DeslocamentoUTC("AC", Data(2010, 6, 1)), "+05:30");
}

TEST_F(FusoHorarioTest, ModoManualDevolveOTextoGuardado) {
  ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  ConfiguracaoFusoHorario().SetTimeZoneStr("+14:00");
  EXPECT_EQ(DeslocamentoUTC("SP", Data(2018, 12, 1)), "+14:00");
  // Even a zero date and an empty state return the stored text.
  EXPECT_EQ(DeslocamentoUTC("", 0), "+14:00");
}

TEST_F(FusoHorarioTest, ModoPCNPelaTabelaDeEstados) {
  ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
  struct Caso {
    const char* uf;
    TDateTime data;
    const char* esperado;
  };
  // "sp" in lower case and "XX" get -03:00 with no season, while "", "90" and "91" behave as DF.
  // RS at 00:01 on 2012-02-26 is one minute past that season's end.
  const Caso casos[] = {
      {"SP", Data(2018, 12, 1), "-02:00"}, {"SP", Data(2019, 12, 1), "-03:00"},
      {"SP", Data(2018, 6, 1), "-03:00"},  {"MT", Data(2018, 12, 1), "-03:00"},
      {"MT", Data(2018, 6, 1), "-04:00"},  {"AM", Data(2018, 12, 1), "-04:00"},
      {"AM", Data(2018, 6, 1), "-04:00"},  {"RR", Data(2018, 12, 1), "-04:00"},
      {"AC", Data(2018, 12, 1), "-05:00"}, {"AC", Data(2018, 6, 1), "-05:00"},
      {"BA", Data(2018, 12, 1), "-03:00"}, {"PE", Data(2012, 1, 1), "-03:00"},
      {"XX", Data(2018, 12, 1), "-03:00"}, {"sp", Data(2018, 12, 1), "-03:00"},
      {"90", Data(2018, 12, 1), "-02:00"}, {"91", Data(2018, 12, 1), "-02:00"},
      {"", Data(2018, 12, 1), "-02:00"},   {"", Data(2019, 12, 1), "-03:00"},
      {"DF", Data(2018, 12, 1), "-02:00"}, {"RS", Data(2012, 2, 26, 0, 1), "-03:00"},
  };
  for (const Caso& caso : casos)
    EXPECT_EQ(DeslocamentoUTC(caso.uf, caso.data), caso.esperado)
        << caso.uf << " " << FormatDateTime("yyyy-mm-dd hh:nn", caso.data);
}

// A plain TEST, since EmHorarioDeVerao reads neither the setting nor TZ.
TEST(EmHorarioDeVerao, LimitesDasTemporadas) {
  struct Temporada {
    TDateTime inicio, fim;
  };
  const Temporada temporadas[] = {
      {Data(2010, 10, 17), Data(2011, 2, 20)}, {Data(2011, 10, 16), Data(2012, 2, 26)},
      {Data(2014, 10, 19), Data(2015, 2, 22)}, {Data(2016, 10, 16), Data(2017, 2, 19)},
      {Data(2017, 10, 15), Data(2018, 2, 18)}, {Data(2018, 11, 4), Data(2019, 2, 17)},
  };
  // TDateTime counts days, so a minute is 1/1440.
  const TDateTime umMinuto = 1.0 / (24 * 60);
  for (const Temporada& t : temporadas) {
    const std::string nome = FormatDateTime("yyyy-mm-dd", t.inicio);
    EXPECT_FALSE(EmHorarioDeVerao("SP", t.inicio - umMinuto)) << nome;
    EXPECT_TRUE(EmHorarioDeVerao("SP", t.inicio)) << nome;
    EXPECT_TRUE(EmHorarioDeVerao("RJ", t.fim)) << nome;
    EXPECT_FALSE(EmHorarioDeVerao("RJ", t.fim + umMinuto)) << nome;
    // BA is never in the season list, even ten days after the start.
    EXPECT_FALSE(EmHorarioDeVerao("BA", t.inicio + 10)) << nome;
  }
  EXPECT_TRUE(EmHorarioDeVerao("SP", Data(2018, 11, 4)));
  EXPECT_FALSE(EmHorarioDeVerao("SP", Data(2018, 11, 3, 23, 59)));
  EXPECT_TRUE(EmHorarioDeVerao("RJ", Data(2012, 2, 26)));
  EXPECT_FALSE(EmHorarioDeVerao("RJ", Data(2012, 2, 26, 0, 1)));
  EXPECT_FALSE(EmHorarioDeVerao("BA", Data(2018, 12, 1)));
  EXPECT_FALSE(EmHorarioDeVerao("SP", Data(2019, 11, 3)));  // no season from 2019 on
  EXPECT_FALSE(EmHorarioDeVerao("SP", Data(2020, 1, 15)));
  EXPECT_FALSE(EmHorarioDeVerao("", Data(2018, 12, 1)));
}

TEST(CalendarioDoHorarioDeVerao, DomingosPascoaECarnaval) {
  EXPECT_EQ(DataDaPascoa(2018), Data(2018, 4, 1));
  EXPECT_EQ(DataDaPascoa(2019), Data(2019, 4, 21));
  EXPECT_EQ(DataDaPascoa(2012), Data(2012, 4, 8));
  EXPECT_EQ(DataDoCarnaval(2012), Data(2012, 2, 21));
  EXPECT_EQ(DataDoCarnaval(2015), Data(2015, 2, 17));
  EXPECT_EQ(PrimeiroDomingoDoMes(2018, 11), Data(2018, 11, 4));
  EXPECT_EQ(PrimeiroDomingoDoMes(2020, 3), Data(2020, 3, 1));  // the 1st itself
  EXPECT_EQ(TerceiroDomingoDoMes(2011, 10), Data(2011, 10, 16));
  EXPECT_EQ(InicioDoHorarioDeVerao(2017), Data(2017, 10, 15));
  EXPECT_EQ(InicioDoHorarioDeVerao(2018), Data(2018, 11, 4));
  EXPECT_EQ(InicioDoHorarioDeVerao(2019), 0);
  // The third Sunday, Feb 19, falls two days before Carnival, so the end moves to Feb 26.
  EXPECT_EQ(FimDoHorarioDeVerao(2012), Data(2012, 2, 26));  // stretched past Carnival
  EXPECT_EQ(FimDoHorarioDeVerao(2019), Data(2019, 2, 17));
  EXPECT_EQ(FimDoHorarioDeVerao(2020), 0);
  // An invalid month gives zero instead of throwing.
  EXPECT_NO_THROW(PrimeiroDomingoDoMes(2019, 13));
  EXPECT_EQ(PrimeiroDomingoDoMes(2019, 13), 0);
}

TEST_F(FusoHorarioTest, TimeZoneStrRecusaTextoMalFormado) {
  // A local setting is used, so the process-wide one is left untouched.
  TTimeZoneConf conf;
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  conf.SetTimeZoneStr("-03:00");
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");
  conf.SetTimeZoneStr("+14:00");
  EXPECT_EQ(conf.TimeZoneStr(), "+14:00");

  struct Caso {
    const char* valor;
    const char* mensagem;
  };
  // "03:00 " has six characters and so fails on the sign, not the size. "-0a:00" fails as an hour
  // because the parse gives -99. "-03:-1" parses to a negative minute.
  const Caso casos[] = {
      {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"-03:000", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"03:00 ", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:-1", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
  };
  for (const Caso& caso : casos) {
    try {
      conf.SetTimeZoneStr(caso.valor);
      ADD_FAILURE() << "aceitou " << caso.valor;
    } catch (const EVEVuException& e) {
      EXPECT_STREQ(e.what(), caso.mensagem) << caso.valor;
    }
    // Every rejected value leaves the last accepted text in place.
    EXPECT_EQ(conf.TimeZoneStr(), "+14:00") << caso.valor;  // kept
  }

  FusoDoProcesso india("<+0530>-5:30");
  // Blank text takes the offset of the TZ in force, here +05:30.
  conf.SetTimeZoneStr("   ");
  EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
  // Hour and minutes are checked separately, so -11:59 passes.
  conf.SetTimeZoneStr("-11:59");
  EXPECT_EQ(conf.TimeZoneStr(), "-11:59");
}

TEST_F(FusoHorarioTest, TrocaDeModoLimpaOuPreencheOTexto) {
  TTimeZoneConf conf;
  conf.SetTimeZoneStr("-02:00");  // dropped outside tzManual
  EXPECT_EQ(conf.TimeZoneStr(), "");
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  // The filled-in text is the fixture's -03 zone, not a default.
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");  // the computer's offset
  conf.SetTimeZoneStr("-02:00");
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);  // same mode: nothing
  EXPECT_EQ(conf.TimeZoneStr(), "-02:00");
  // Leaving tzManual clears the text, whichever mode follows.
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
  EXPECT_EQ(conf.TimeZoneStr(), "");
  EXPECT_EQ(conf.ModoDeteccao(), TTimeZoneModoDeteccao::tzPCN);
}

TEST_F(FusoHorarioTest, AssignCopiaOQueORelogioDoProcessoLe) {
  TTimeZoneConf configurada;
  configurada.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  configurada.SetTimeZoneStr("+01:00");
  ConfiguracaoFusoHorario().Assign(configurada);
  EXPECT_EQ(ConfiguracaoFusoHorario().ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(DeslocamentoUTC("SP", Data(2018, 12, 1)), "+01:00");

  // Copying a default setting back empties the text without filling it.
  ConfiguracaoFusoHorario().Assign(TTimeZoneConf());
  EXPECT_EQ(ConfiguracaoFusoHorario().TimeZoneStr(), "");
  // Every call returns the same object.
  EXPECT_EQ(&ConfiguracaoFusoHorario(), &ConfiguracaoFusoHorario());
}

}  // namespace
}  // namespace nfe
