/*
 * Splits script text into statements and runs them one at a time on a transaction. PularTrecho
 * recognises quoted strings and comments, so DividirScript finds terminators only outside them.
 * SemComentarios strips comments from each piece, and Palavras splits it into words to spot SET
 * commands. Execute maps COMMIT and ROLLBACK to the retaining calls and sends every other
 * statement to the engine directly, without preparing.
 */
#include "database/fb_script.h"

#include "database/fb_api.h"
#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe {

using namespace Firebird;

namespace {

// Position after the string or comment that starts at i, or i when none does.
size_t PularTrecho(std::string_view s, size_t i) {
  // A doubled quote inside a string is part of it: in 'it''s' the scan skips the pair and ends
  // after the last quote. An unclosed string or block comment runs to the end of the text.
  const char c = s[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == c) {
        if (j + 1 < s.size() && s[j + 1] == c) { j += 2; continue; }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  }
  // A line comment ends just after its newline.
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    const size_t j = s.find('\n', i);
    return j == std::string_view::npos ? s.size() : j + 1;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const size_t j = s.find("*/", i + 2);
    return j == std::string_view::npos ? s.size() : j + 2;
  }
  return i;
}

// The statement without its comments, to tell empty ones and commands apart.
std::string SemComentarios(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    const size_t j = PularTrecho(s, i);
    if (j == i) {
      r.push_back(s[i++]);
    } else {
      // Strings are kept as written; a comment becomes one space so the words on either side stay
      // apart.
      if (s[i] == '\'' || s[i] == '"') r.append(s.substr(i, j - i));
      else r.push_back(' ');
      i = j;
    }
  }
  return Trim(r);
}

std::vector<std::string> Palavras(std::string_view s) {
  std::vector<std::string> r;
  std::string atual;
  for (char c : s) {
    // Any byte at or below a space separates words.
    if (static_cast<unsigned char>(c) <= ' ') {
      if (!atual.empty()) r.push_back(std::move(atual));
      atual.clear();
    } else {
      atual.push_back(c);
    }
  }
  if (!atual.empty()) r.push_back(std::move(atual));
  return r;
}

}  // namespace

std::vector<std::string> DividirScript(std::string_view script) {
  std::vector<std::string> comandos;
  std::string terminador = ";";
  size_t inicio = 0;
  size_t i = 0;
  // The loop also runs once at the end of the text, so a last statement without a terminator is
  // still taken.
  while (i <= script.size()) {
    const bool fim = i == script.size();
    if (!fim) {
      const size_t j = PularTrecho(script, i);
      if (j != i) { i = j; continue; }
      if (script.compare(i, terminador.size(), terminador) != 0) { ++i; continue; }
    }
    const std::string texto = SemComentarios(script.substr(inicio, i - inicio));
    i = fim ? i + 1 : i + terminador.size();
    inicio = i;
    if (texto.empty()) continue;
    const std::vector<std::string> p = Palavras(texto);
    // SET TERM is read with the terminator then in force: with ';' current, SET TERM ^ ; yields
    // the words SET, TERM and ^ and makes ^ the terminator; a later SET TERM ; ^ switches back.
    if (p.size() >= 2 && SameText(p[0], "SET") && SameText(p[1], "TERM")) {
      if (p.size() >= 3) terminador = p[2];
      continue;
    }
    if (p.size() >= 2 && SameText(p[0], "SET") &&
        (SameText(p[1], "AUTODDL") || SameText(p[1], "SQL") || SameText(p[1], "NAMES")))
      continue;
    comandos.push_back(texto);
  }
  return comandos;
}

void TFbScript::Execute() {
  TFbAttachment& conexao = transacao_.Conexao();
  if (!conexao.Connected()) conexao.Falhar(EFbError({}, "Database not connected", ""));
  for (const std::string& comando : DividirScript(SQL)) {
    const std::vector<std::string> p = Palavras(comando);
    // The first word decides; the retaining calls keep the transaction open for the statements
    // that follow.
    if (SameText(p[0], "COMMIT")) { transacao_.CommitRetaining(); continue; }
    if (SameText(p[0], "ROLLBACK")) { transacao_.RollbackRetaining(); continue; }
    const std::string sql = Utf8ParaAnsi(comando);
    try {
      fb::Status st;
      conexao.Handle()->execute(&st, transacao_.Handle(), 0, sql.c_str(), 3, nullptr, nullptr,
                                nullptr, nullptr);
    } catch (const FbException& e) {
      conexao.Falhar(e);
    }
    if (AutoDDL) transacao_.CommitRetaining();
  }
}

}  // namespace nfe
