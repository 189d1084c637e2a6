#include "client/servicos_embutidos.h"

#include "platform/exceptions.h"

namespace nfe {

// Generated at build time from client/data/VEVuNFeServicos.ini.
extern const std::string_view TabelaVEVuNFeServicos;

std::string_view ServicosEmbutidos(const std::string& ResourceName) {
  if (ResourceName == "VEVuNFeServicos") return TabelaVEVuNFeServicos;
  throw RUROdUZiZarivadev("Recurso não encontrado: " + ResourceName);
}

}  // namespace nfe
