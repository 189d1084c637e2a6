/*
 * Walks the statement once, copying each character to r.Sql, except that a :NAME outside quotes
 * and comments becomes ? and its upper-cased name is added to r.Nomes in order of appearance.
 * Quoted runs and comments are copied whole, so a colon inside them never counts.
 */
#include "database/named_parameters.h"

#include <cctype>

namespace nfe {

namespace {

bool InicioDeNome(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ParteDeNome(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

}  // namespace

TSqlPosicional TraduzirParametrosNomeados(std::string_view sql) {
  TSqlPosicional r;
  r.Sql.reserve(sql.size());
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside the text is part of it.
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      // Steps past the closing quote; an unclosed quote copies the rest of the statement
      // unchanged.
      j = j < n ? j + 1 : n;
      r.Sql.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      j = j == std::string_view::npos ? n : j;
      r.Sql.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      r.Sql.append(sql.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < n && InicioDeNome(sql[i + 1]) &&
               (i == 0 || !ParteDeNome(sql[i - 1]))) {
      // A name character just before the colon, as in A1:B, leaves the colon as text.
      size_t j = i + 1;
      while (j < n && ParteDeNome(sql[j])) ++j;
      std::string nome(sql.substr(i + 1, j - i - 1));
      // Upper-casing makes :Id and :ID one name, both giving ID.
      for (char& ch : nome) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      r.Nomes.push_back(std::move(nome));
      r.Sql.push_back('?');
      i = j;
    } else {
      r.Sql.push_back(c);
      ++i;
    }
  }
  return r;
}

}  // namespace nfe
