/*
 * Keeps one shared hook set; ProcessarMensagens runs its hook only when set.
 */
#include "platform/ui_hooks.h"

namespace nfe {

TUiHooks& UiHooks() {
  static TUiHooks hooks;
  return hooks;
}

void ProcessarMensagens() {
  if (UiHooks().ProcessarMensagens) UiHooks().ProcessarMensagens();
}

}  // namespace nfe
