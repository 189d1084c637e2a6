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
};

TUiHooks& UiHooks();
void ProcessarMensagens();

}  // namespace nfe
