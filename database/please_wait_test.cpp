/*
 * Replaces the UI hooks with lambdas that record the texts shown, the closes and the message-loop
 * runs, so each call's effect can be counted.
 */
#include "database/please_wait.h"

#include <gtest/gtest.h>

#include "database/connection_helpers.h"
#include "platform/ui_hooks.h"

namespace nfe {
namespace {

class PleaseWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiHooks().MostrarAguarde = [this](const std::string& t) { mostrado.push_back(t); };
    UiHooks().FecharAguarde = [this] { ++fechado; };
    UiHooks().ProcessarMensagens = [this] { ++mensagens; };
  }
  void TearDown() override {
    // Closing before the hooks are reset clears the static visible flag. Without it, the next
    // test's first MostrarAguarde(..., false) would keep a stale text.
    FecharAguarde();
    UiHooks() = TUiHooks{};
  }
  std::vector<std::string> mostrado;
  int fechado = 0;
  int mensagens = 0;
};

TEST_F(PleaseWaitTest, SecondMessageReplacesOnlyWhenAsked) {
  MostrarAguarde("A", false);
  MostrarAguarde("B", false);
  EXPECT_EQ(MensagemAguarde(), "A");
  MostrarAguarde("B", true);
  EXPECT_EQ(MensagemAguarde(), "B");
  // The call that passes B with false reaches no hook, so the hook saw only A and the replacing B.
  EXPECT_EQ(mostrado, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(mensagens, 3);  // the message loop runs at every call
}

TEST_F(PleaseWaitTest, LinesAreJoinedWithCrAndEmptyShowsTheDefault) {
  MostrarAguardeLinhas({"L1", "L2"});
  EXPECT_EQ(MensagemAguarde(), "L1\rL2");
  FecharAguarde();
  MostrarAguardeLinhas({});
  EXPECT_EQ(MensagemAguarde(), "Aguarde por favor...");
}

TEST_F(PleaseWaitTest, ClosingTwiceIsHarmless) {
  MostrarAguarde("A");
  FecharAguarde();
  FecharAguarde();
  EXPECT_EQ(fechado, 1);
  EXPECT_FALSE(AguardeVisivel());
}

// Every byte value is scrambled and scrambled again under several keys. The test checks that the
// length is kept and that the input comes back unchanged.
TEST(EmbaralhaSenha, IsItsOwnInverseForEveryKey) {
  EXPECT_EQ(EmbaralhaSenha("", 3391), "");
  std::string todos;
  for (int c = 0; c < 256; ++c) todos.push_back(static_cast<char>(c));
  for (uint16_t chave : {0, 1, 255, 3391, 65535}) {
    const std::string x = EmbaralhaSenha(todos, chave);
    EXPECT_EQ(x.size(), todos.size());
    EXPECT_EQ(EmbaralhaSenha(x, chave), todos) << chave;
  }
  // (3391 - 'a' - 1) mod 256
  EXPECT_EQ(static_cast<uint8_t>(EmbaralhaSenha("a", 3391)[0]), (3391 - 97 - 1) % 256);
}

TEST(RetornaNomeComputador, GivesTheHostName) {
  const std::string nome = RetornaNomeComputador();
  EXPECT_FALSE(nome.empty());
  EXPECT_EQ(nome.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace nfe
