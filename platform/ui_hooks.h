#pragma once
// Hooks through which libraries without Qt ask the program to let its event
// loop run or to show a please-wait text. The monitor installs them at
// start-up; unset hooks do nothing.
#include <functional>
#include <string>
#include <vector>

namespace nfe {

struct TUiHooks {
  std::function<void()> ProcessarMensagens;
  std::function<void(const std::string& text)> MostrarAguarde;
  std::function<void(const std::vector<std::string>& lines)> MostrarAguardeLinhas;
  std::function<void()> FecharAguarde;
  // A message box with an OK button, shown on the calling thread.
  std::function<void(const std::string& text)> MostrarMensagem;
};

TUiHooks& UiHooks();
void ProcessarMensagens();

}  // namespace nfe
