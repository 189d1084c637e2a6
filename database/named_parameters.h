#pragma once
// Firebird's DSQL knows only "?" placeholders: ":NAME" parameters are turned
// into positions once, at prepare time, and values are always bound, never
// pasted into the statement text.
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

struct TSqlPosicional {
  std::string Sql;                  // the statement with "?" in place of each ":NAME"
  std::vector<std::string> Nomes;   // upper-case name of each position; a name may repeat
};

// Quoted strings, quoted identifiers and comments are left alone.
TSqlPosicional TraduzirParametrosNomeados(std::string_view sql);

}  // namespace nfe
