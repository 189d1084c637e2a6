#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace nfe {
namespace {

// The form with the number is the same error as the plain one: the number
// reaches neither the message nor the kind.
TEST(ExceptionsTest, TheFormWithANumberCarriesTheMessageAlone) {
  try {
    throw RUROdUZiZarivadev::CreateDef("Falha no certificado", 12);
  } catch (const EVEVuException& e) {
    EXPECT_NE(dynamic_cast<const RUROdUZiZarivadev*>(&e), nullptr);
    EXPECT_EQ(std::string(e.what()), "Falha no certificado");
  }
  try {
    throw EVEVuNFeException("Lote vazio", -1);
  } catch (const RUROdUZiZarivadev& e) {
    EXPECT_NE(dynamic_cast<const EVEVuNFeException*>(&e), nullptr);
    EXPECT_EQ(e.Message(), "Lote vazio");
  }
  EXPECT_EQ(std::string(RUROdUZiZarivadevNoPrivateKey("Sem chave", 0).what()), "Sem chave");
}

}  // namespace
}  // namespace nfe
