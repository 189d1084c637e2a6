/*
 * Sets up a program folder with a fresh database and a connected data module. It also seeds
 * invoices, checks the single-instance lock and resets a window test's global state.
 */
#include "monitor/testing/programa_teste.h"

#include <cstdlib>
#include <stdexcept>

#include "database/please_wait.h"
#include "monitor/janela_aguarde.h"
#include "monitor/processo.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe::teste {

TProgramaTeste::TProgramaTeste() {
  PrepararProgramaTeste(exe, banco);
  // Ending the process throws std::logic_error instead, so the ending surfaces inside the test.
  dm.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  dm.DataModuleCreate();
  if (!dm.ib_Conexao.Connected()) throw std::logic_error("data module not connected");
}

void TProgramaTeste::Nota(int64_t id, int statusEnvio, int statusNfce) {
  InserirNota(banco, {.Id = id, .StatusNfce = statusNfce, .StatusEnvio = statusEnvio});
  // The id is zero-padded to nine digits between a fixed prefix and suffix; id 42 gives 000000042.
  const std::string chave = "3526031122233300018165001" +
                            std::string(9 - std::to_string(id).size(), '0') + std::to_string(id) +
                            "1000000019";
  banco.Executar("update NFCE set CHAVE_NFCE = '" + chave + "', ULTIMA_MSGERRO = 'Rejeição " +
                 std::to_string(id) + "' where ID = " + std::to_string(id));
}

bool LockLivre(const std::string& pastaRun) {
  const char* anterior = getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string guardado = anterior ? anterior : "";
  setenv("XDG_RUNTIME_DIR", pastaRun.c_str(), 1);
  const bool livre = TInstanciaUnica().Adquirida();
  // The previous value is restored, or the variable is removed if it was unset before.
  if (anterior)
    setenv("XDG_RUNTIME_DIR", guardado.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  return livre;
}

void TTesteDaJanela::SetUp() { InstalarGanchosInterface(); }

void TTesteDaJanela::TearDown() {
  SetClock({});
  FecharAguarde();
  UiHooks() = {};
}

}  // namespace nfe::teste
