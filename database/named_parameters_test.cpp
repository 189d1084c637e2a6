/*
 * A table-driven check: each case gives input SQL, the expected positional SQL and the expected
 * names. The loop compares both and streams the input on failure, so the failing case is named.
 */
#include "database/named_parameters.h"

#include <gtest/gtest.h>

namespace nfe {
namespace {

struct Caso {
  const char* sql;
  const char* esperado;
  std::vector<std::string> nomes;
};

TEST(TraduzirParametrosNomeados, PositionsNamesAndLeavesQuotesAndCommentsAlone) {
  // The cases cover repeated and mixed-case names, a doubled quote inside a literal, a quoted
  // identifier, line and block comments, $ in a name, no parameters, and an unterminated literal
  // that keeps its colon.
  const Caso casos[] = {
      {"select * from T where ID = :ID", "select * from T where ID = ?", {"ID"}},
      {"update T set A = :a, B = :Id where (ID = :ID)", "update T set A = ?, B = ? where (ID = ?)",
       {"A", "ID", "ID"}},
      {"select ':X' from T where A = :Y", "select ':X' from T where A = ?", {"Y"}},
      {"select 'it''s :X' from T where A=:Y", "select 'it''s :X' from T where A=?", {"Y"}},
      {"select \"COL:A\" from T -- :B\nwhere C = :C", "select \"COL:A\" from T -- :B\nwhere C = ?",
       {"C"}},
      {"select /* :B */ A from T where C=:C_1$", "select /* :B */ A from T where C=?", {"C_1$"}},
      {"select A from T", "select A from T", {}},
      {"select 'unterminated :X", "select 'unterminated :X", {}},
  };
  for (const Caso& c : casos) {
    const TSqlPosicional r = TraduzirParametrosNomeados(c.sql);
    EXPECT_EQ(r.Sql, c.esperado) << c.sql;
    EXPECT_EQ(r.Nomes, c.nomes) << c.sql;
  }
}

}  // namespace
}  // namespace nfe
