#pragma once
// Inline tables behind the fiscal code checks, each a "|"-delimited list
// that starts and ends with "|" so a search for "|code|" matches whole entries.
#include <string_view>

namespace nfe {

std::string_view ListaCodigosPais();
std::string_view ListaItensServico();

}  // namespace nfe
