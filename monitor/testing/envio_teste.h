#pragma once
// The send procedure over a fresh shared database, with the component
// talking to the tax-authority stand-in and reporting to the procedure.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/testing/autoridade_de_teste.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/envio_nfce.h"
#include "monitor/registro_log.h"
#include "monitor/testing/programa_teste.h"

namespace nfe::teste {

// The services file lines the send tick uses, after the stand-in's status
// service lines.
std::vector<std::string> ServicosDoEnvio(std::vector<std::string> linhas,
                                         const authority::AuthorityServer& autoridade);

// A shop's settings for the program itself: São Paulo, homologation, the
// test merchant's certificate and CSC.
TConfiguracaoMonitor ConfiguracaoDeLoja();

// Every protocol number the authority gave this key an authorisation under
// (a query's answer repeats the authorisation's).
std::set<std::string> ProtocolosDaAutoridade(const authority::AuthorityServer& autoridade,
                                             const std::string& chave);

class EnvioComAutoridadeTest : public nfe::testing::AutoridadeTest {
 protected:
  // The services file also names authorisation, its result, the protocol
  // query, voiding, events and the QR-code and key-query addresses.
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
