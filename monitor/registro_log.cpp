/*
 * Keeps the window's rolling log and builds its texts: Adicionar drops the oldest lines before
 * appending, while the free functions make the cut status line, a timestamped log line and a list
 * split at semicolons.
 */
#include "monitor/registro_log.h"

#include "database/dm_principal.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/text.h"

namespace nfe {

void TRegistroLog::Adicionar(std::string linha, const std::function<void()>& aoRemover) {
  // Excesso is read once, before any removal: with 2001 lines held it is 1, so one line goes and
  // the count stays 2001.
  for (size_t n = Excesso(); n > 0; --n) {
    RemoverPrimeira();
    if (aoRemover) aoRemover();
  }
  Acrescentar(std::move(linha));
}

std::string TextoLinhaStatus(const std::string& txt) {
  const std::string inicio = PrimeirosCaracteres(txt, LimiteLinhaStatus);
  return inicio.size() < txt.size() ? inicio + "..." : txt;
}

std::string LinhaDeLog(const std::string& txt) {
  const TFormatSettings& f = FormatSettings();
  return FormatDateTime(f.ShortDateFormat + " " + f.LongTimeFormat, Now()) + " : " + txt;
}

// A list's text: a final ";" adds no empty line and "" gives no line.
std::vector<std::string> strtotstr(const std::string& str) {
  return SplitLines(StringReplace(str, ";", "\r\n"));
}

}  // namespace nfe
