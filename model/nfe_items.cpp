/*
 * Maps a vehicle's fuel code to a printable description. The code text is parsed as an integer
 * and, when it falls in 1 to 18, selects the matching entry of a fixed table; any other code
 * returns the text unchanged.
 */
#include "model/nfe_items.h"

#include <array>

#include "platform/text.h"

namespace nfe {

std::string TveicProd::CombDescricao() const {
  static const std::array<const char*, 18> descricoes = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  // A text that is not a whole number counts as 0, which has no description.
  const int64_t numero = StrToIntDef(tpComb, 0);
  // For example, "1" parses to 1 and gives the first entry, while "19" and "0" fall outside the
  // range and come back as they are.
  if (numero >= 1 && numero <= static_cast<int64_t>(descricoes.size()))
    return descricoes[static_cast<size_t>(numero - 1)];
  return tpComb;
}

}  // namespace nfe
