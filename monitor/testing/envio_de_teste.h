#pragma once
// The sender of the main window talking to the authority stand-in with every
// service the send tick uses in its services file.
#include <cstdint>
#include <string>
#include <vector>

#include "client/testing/autoridade_de_teste.h"
#include "monitor/envio_nfce.h"
#include "monitor/registro_log.h"
#include "monitor/testing/programa_teste.h"
#include "monitor/testing/venda_teste.h"

namespace nfe::teste {

// The services file lines the send tick uses, after the stand-in's status
// service lines.
std::vector<std::string> ServicosDoEnvio(std::vector<std::string> linhas,
                                         const authority::AuthorityServer& autoridade);

class EnvioNFCeBase : public testing::AutoridadeTest {
 protected:
  void SetUp() override;

  int64_t Coluna(int64_t id, const std::string& coluna);
  std::string Texto(int64_t id, const std::string& coluna);
  // "DESCRICAO|STATUS" of each history row of the invoice, oldest first.
  std::vector<std::string> Historico(int64_t id);
  bool NoLog(const std::string& trecho) const;

  TProgramaTeste programa;
  TRegistroLog historico;
  TEnvioNFCe envio{programa.dm, componente, historico};
};

}  // namespace nfe::teste
