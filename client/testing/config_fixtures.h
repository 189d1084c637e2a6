#pragma once
// Test helpers of the configuration: a temporary folder, the user's key
// folder pointed into it, and a component stand-in owning a real facade.
#include <string>

#include "client/configuracoes.h"
#include "security/dfe_ssl.h"

namespace nfe::teste {

// A temporary folder removed with everything in it; while it lives the
// user's configuration folder (where the secrets key is kept) is inside it.
class TPastaConfiguracao {
 public:
  TPastaConfiguracao();
  ~TPastaConfiguracao();
  const std::string& Caminho() const { return caminho_; }  // with trailing "/"

 private:
  std::string caminho_;
  std::string xdgAnterior_;
  bool tinhaXdg_ = false;
};

// What the configuration sees of its component: a real facade and the
// document kind's name.
class TDonoTeste : public TDonoConfiguracoes {
 public:
  TDFeSSL& SSL() override { return ssl; }
  std::string GetNomeModeloDFe() override { return nomeModelo; }

  TDFeSSL ssl;
  std::string nomeModelo = "NFCe";
};

}  // namespace nfe::teste
