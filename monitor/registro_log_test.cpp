/*
 * Checks the log's cap and drop order, the status line cut by characters, the log line's stamp
 * under a fixed clock, the semicolon split, and which lamps CalcularLeds lights for given pending
 * kinds.
 */
#include "monitor/registro_log.h"

#include <gtest/gtest.h>

#include "monitor/estado_leds.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

TEST(RegistroLogTest, HoldsAtMostTwoThousandAndOneLinesDroppingTheOldest) {
  TRegistroLog log;
  int removidas = 0;
  // All 2001 fit because Excesso stays 0 until more than 2000 lines are held before an add.
  for (int i = 1; i <= 2001; ++i) log.Adicionar(std::to_string(i), [&] { ++removidas; });
  EXPECT_EQ(log.Count(), 2001u);  // the 2,001st line is added without a deletion
  EXPECT_EQ(removidas, 0);
  // Now Excesso is 1: line "1" goes and the callback runs once.
  log.Adicionar("2002", [&] { ++removidas; });
  EXPECT_EQ(log.Count(), 2001u);
  EXPECT_EQ(removidas, 1);
  EXPECT_EQ(log.Linhas().front(), "2");
  EXPECT_EQ(log.Linhas().back(), "2002");
}

TEST(RegistroLogTest, StatusLineKeepsEightyFiveCharacters) {
  const std::string exato(85, 'a');
  EXPECT_EQ(TextoLinhaStatus(exato), exato);
  EXPECT_EQ(TextoLinhaStatus(exato + "b"), exato + "...");
  // Characters, not bytes: accented letters are never cut in half.
  std::string acentos;
  for (int i = 0; i < 86; ++i) acentos += "ç";
  const std::string cortado = TextoLinhaStatus(acentos);
  // Each "ç" is two UTF-8 bytes, so 85 characters are the first 170 bytes.
  EXPECT_EQ(cortado, acentos.substr(0, 85 * 2) + "...");
  EXPECT_EQ(TextoLinhaStatus(""), "");
}

TEST(RegistroLogTest, LogLineCarriesDateAndTime) {
  // A fixed clock makes the expected text exact; the expected form assumes day/month/year
  // settings.
  SetClock([] { return EncodeDateTime(2026, 3, 9, 14, 5, 7, 0); });
  EXPECT_EQ(LinhaDeLog("Iniciando"), "09/03/2026 14:05:07 : Iniciando");
  // Hands back an empty clock so the fixed one does not reach later tests.
  SetClock({});
}

TEST(RegistroLogTest, StrToTStrSplitsAtSemicolons) {
  EXPECT_EQ(strtotstr("a;b;;c"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(strtotstr("a;"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(strtotstr("").empty());
  // Existing line breaks split too, since each ';' becomes CRLF before SplitLines.
  EXPECT_EQ(strtotstr("x\r\ny;z"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(EstadoLedsTest, KindLampsLightOnlyWhenSomethingIsPending) {
  TTiposNfce t;
  t.ENVIAR = t.CANCELADA = t.RETORNO_SEFAZ_SUCESSO = true;
  TEstadoLeds e = CalcularLeds(t, true);
  // Without EXISTE_ENVIAR the pending kinds light nothing; only the Internet flag, passed as true,
  // shows.
  EXPECT_EQ(e, TEstadoLeds{.Internet = true});  // EXISTE_ENVIAR not set: all white
  t.EXISTE_ENVIAR = true;
  e = CalcularLeds(t, false);
  EXPECT_TRUE(e.Aceso(TLed::Nova));
  EXPECT_TRUE(e.Aceso(TLed::Cancelada));
  EXPECT_TRUE(e.Aceso(TLed::CancelamentoSubstituicao));
  EXPECT_FALSE(e.Aceso(TLed::Contingencia));
  EXPECT_FALSE(e.Aceso(TLed::Inutilizada));
  EXPECT_FALSE(e.Aceso(TLed::ContingenciaOff));
  EXPECT_FALSE(e.Internet);
  TTiposNfce outros;
  outros.EXISTE_ENVIAR = outros.CONTINGENCIA = outros.INUTILIZAR = outros.CONTINGENCIA_OFFLINE =
      outros.ENVIADA_SEM_RETORNO = true;
  e = CalcularLeds(outros, false);
  // Four kinds are set besides EXISTE_ENVIAR, yet only three lamps light.
  EXPECT_EQ(e.Acesos, (std::array<bool, 6>{false, true, true, true, false, false}));
}

}  // namespace
}  // namespace nfe
