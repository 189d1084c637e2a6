#pragma once
// The services address tables carried inside the program.
#include <string>
#include <string_view>

namespace nfe {

// The carried table of that name ("VEVuNFeServicos"); throws
// RUROdUZiZarivadev "Recurso não encontrado: <name>" for any other name.
std::string_view ServicosEmbutidos(const std::string& ResourceName);

}  // namespace nfe
