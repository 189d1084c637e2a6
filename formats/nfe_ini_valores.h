#pragma once
// Value readings shared by the INI form's sources.
#include <cstdint>
#include <string>
#include <string_view>

namespace nfe {

// A coded value: the conversion's success flag is not looked at (an unlisted
// code gives the first member of the type's table).
template <typename Conversao>
auto PorCodigo(Conversao conversao, const std::string& codigo) {
  bool ok = false;
  return conversao(codigo, ok);
}

// An integer without a default: decimal or "0x" hexadecimal; anything else
// raises EVEVuException "'<texto>' não é um valor inteiro válido".
int64_t InteiroEstrito(std::string_view texto);

}  // namespace nfe
