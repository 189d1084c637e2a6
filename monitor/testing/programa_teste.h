#pragma once
// A program "Quelvane" in a temporary folder with its BancoDados.ini pointing
// at a fresh shared database and the data module connected to it.
#include <gtest/gtest.h>

#include <string>

#include "database/dm_principal.h"
#include "database/testing/test_database.h"

namespace nfe::teste {

class TProgramaTeste {
 public:
  TProgramaTeste();
  // An invoice with the given states, an access key and an error text.
  void Nota(int64_t id, int statusEnvio, int statusNfce);

  TPastaTemporaria pasta;
  TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  TDMPrincipal dm{exe};
};

// True when no copy of the program holds the single-instance lock kept in
// the folder pastaRun (the program's XDG_RUNTIME_DIR).
bool LockLivre(const std::string& pastaRun);

// A test of the window on such a program: the window's hooks installed, and
// the clock, the please-wait window and the hooks put back afterwards.
class TTesteDaJanela : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TProgramaTeste programa;
};

}  // namespace nfe::teste
