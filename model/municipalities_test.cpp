/*
 * Checks the municipality lookups against the fixture folder kPasta and against folders that hold
 * no cache file or a malformed one. Every test goes through the one process-wide table, so each
 * call's Pasta moves its cache file and the next search reloads it.
 */
#include "model/municipalities.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace nfe {
namespace {

const std::string kPasta = std::string(NFE_TEST_DATA_DIR) + "/municipios";
const std::string kPastaInexistente = std::string(NFE_TEST_DATA_DIR) + "/sem_municipios";

TEST(TabelaDeMunicipiosTest, KeepsTheFileNameAndMovesItBetweenFolders) {
  // This holds whichever test runs first, because only the first call fixes the file name and
  // later calls change just its folder.
  EXPECT_EQ(TabelaDeMunicipios("").CacheArquivo, PastaDoPrograma() + "VEVuIBGE.txt");
  EXPECT_EQ(TabelaDeMunicipios("/tmp/pasta").CacheArquivo, "/tmp/pasta/VEVuIBGE.txt");
  EXPECT_EQ(TabelaDeMunicipios("/tmp/outra/").CacheArquivo, "/tmp/outra/VEVuIBGE.txt");
  EXPECT_EQ(&TabelaDeMunicipios(""), &TabelaDeMunicipios(kPasta));
}

TEST(NomeMunicipioPorCodigoTest, GivesTheNameAndStateOfAKnownCode) {
  std::string uf = "XX";
  EXPECT_EQ(NomeMunicipioPorCodigo(3550308, uf, kPasta, true), "São Paulo");
  EXPECT_EQ(uf, "SP");
  EXPECT_EQ(NomeMunicipioPorCodigo(5300108, uf, kPasta, true), "Brasília");
  EXPECT_EQ(uf, "DF");
  // A code whose state part is valid but which is absent from the file still clears uf.
  EXPECT_EQ(NomeMunicipioPorCodigo(3599999, uf, kPasta, true), "");
  EXPECT_EQ(uf, "");
}

TEST(NomeMunicipioPorCodigoTest, ACodeOutsideTheStatesNeverTouchesTheTable) {
  // Their state parts are "0", "10", "99" and "-3". Since LevantarErro is true, the absence of a
  // throw from a folder without a cache file shows the table was never read.
  for (int codigo : {0, 1000000, 9912345, -3550308}) {
    std::string uf = "SP";
    EXPECT_EQ(NomeMunicipioPorCodigo(codigo, uf, kPastaInexistente, true), "") << codigo;
    EXPECT_EQ(uf, "") << codigo;
  }
}

TEST(NomeMunicipioPorCodigoTest, RaisesLookupErrorsOnlyWhenAsked) {
  std::string uf;
  EXPECT_THROW(NomeMunicipioPorCodigo(3550308, uf, kPastaInexistente, true), RUROdUZiZarivadev);
  EXPECT_EQ(NomeMunicipioPorCodigo(3550308, uf, kPastaInexistente, false), "");
  const std::string invalido = std::string(NFE_TEST_DATA_DIR) + "/municipios_invalido";
  try {
    NomeMunicipioPorCodigo(3550308, uf, invalido, true);
    // Reached only when no exception escaped. The wrapped message must still carry the line number
    // from CarregarLista.
    ADD_FAILURE() << "a malformed line must raise";
  } catch (const RUROdUZiZarivadev& e) {
    EXPECT_NE(std::string(e.what()).find("Linha 2"), std::string::npos) << e.what();
  }
}

TEST(CodigoMunicipioPorNomeTest, ComparesWithoutCaseOrAccents) {
  struct Caso {
    const char* nome;
    const char* uf;
    int codigo;
  };
  // These are non-exact searches: the UF filter decides between rows with the same name, and a
  // name found in no row of that UF gives 0.
  const Caso casos[] = {
      {"São Paulo", "SP", 3550308}, {"sao paulo", "sp", 3550308},
      {"SÃO PAULO", "", 3550308},  // the whole name comes before longer ones
      {"Sao Paulo", "RN", 2411007}, {"MOSSORO", "RN", 2408003},
      {"vitoria", "ES", 3205309},   {"Campinas", "RJ", 0},
      {"Atlantida", "", 0},         {"", "SP", 0},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(CodigoMunicipioPorNome(c.nome, c.uf, kPasta), c.codigo) << c.nome << "/" << c.uf;
}

TEST(CodigoMunicipioPorNomeTest, LetsLookupErrorsPass) {
  // Unlike in NomeMunicipioPorCodigo, the load error arrives here unwrapped.
  EXPECT_THROW(CodigoMunicipioPorNome("Curitiba", "PR", kPastaInexistente), EVEVuException);
}

TEST(MontarHashCSRTTest, IsTheBase64OfTheSha1OfCsrtAndKey) {
  const std::string chave = "41180678393592000146558900000006041028190697";
  EXPECT_EQ(MontarHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", chave),
            "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
  EXPECT_EQ(MontarHashCSRT("", chave), "rPpVqQhxFgVegRZ7A7BbXn5HzTU=");
  // Hashed in the system code page, not as UTF-8.
  EXPECT_EQ(MontarHashCSRT("AÇÃO", chave), "u82wwDXjd8m/My1jxcmd0AmcHzU=");
  // A 500-byte CSRT still yields 28 characters, because the digest size fixes the length.
  EXPECT_EQ(MontarHashCSRT(std::string(500, 'x'), "").size(), 28u);
}

}  // namespace
}  // namespace nfe
