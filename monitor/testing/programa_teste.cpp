#include "monitor/testing/programa_teste.h"

#include <stdexcept>

#include "database/please_wait.h"
#include "monitor/janela_aguarde.h"
#include "platform/date_time.h"
#include "platform/ui_hooks.h"

namespace nfe::teste {

TProgramaTeste::TProgramaTeste() {
  PrepararProgramaTeste(exe, banco);
  dm.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
  dm.DataModuleCreate();
  if (!dm.ib_Conexao.Connected()) throw std::logic_error("data module not connected");
}

void TProgramaTeste::Nota(int64_t id, int statusEnvio, int statusNfce) {
  InserirNota(banco, {.Id = id, .StatusNfce = statusNfce, .StatusEnvio = statusEnvio});
  const std::string chave = "3526031122233300018165001" +
                            std::string(9 - std::to_string(id).size(), '0') + std::to_string(id) +
                            "1000000019";
  banco.Executar("update NFCE set CHAVE_NFCE = '" + chave + "', ULTIMA_MSGERRO = 'Rejeição " +
                 std::to_string(id) + "' where ID = " + std::to_string(id));
}

void TTesteDaJanela::SetUp() { InstalarGanchosInterface(); }

void TTesteDaJanela::TearDown() {
  SetClock({});
  FecharAguarde();
  UiHooks() = {};
}

}  // namespace nfe::teste
