#pragma once
// The protocol query's request (consSitNFe).
#include <string>

#include "model/codes.h"
#include "model/gerador.h"

namespace nfe {

class TConsSitNFe {
 public:
  TGerador Gerador;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
  std::string chNFe;
  std::string Versao;

  bool GerarXML();
  std::string ObterNomeArquivo() const;
};

}  // namespace nfe
