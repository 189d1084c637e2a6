#pragma once
// The send procedure over a fresh shared database, with the component
// talking to the tax-authority stand-in and reporting to the procedure.
#include "client/testing/autoridade_de_teste.h"
#include "monitor/envio_nfce.h"
#include "monitor/registro_log.h"
#include "monitor/testing/programa_teste.h"

namespace nfe::teste {

class EnvioComAutoridadeTest : public nfe::testing::AutoridadeTest {
 protected:
  // The services file also names authorisation, its result and the QR-code
  // and key-query addresses.
  void SetUp() override;

  TProgramaTeste programa;
  TRegistroLog historico;
  TEnvioNFCe envio{programa.dm, componente, historico};
};

}  // namespace nfe::teste
