/*
 * Sets up the loopback authority fixture. After the base component setup it clears the proxy
 * variables, starts the server and copies the test CA into a trust folder. It then writes a
 * services file that points the component at the server's status service. ComPrefixoNFe rewrites a
 * reply so that each tag carries the n: prefix, and TRelogioParado fixes the clock at one moment
 * while it lives.
 */
#include "client/testing/autoridade_de_teste.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/date_time.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"

namespace nfe::testing {

void AutoridadeTest::SetUp() {
  ComponenteTest::SetUp();
  // The user's proxy setting must not reach the loopback server.
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
  autoridade.Start();

  const std::string confianca = pasta + "confianca/";
  std::filesystem::create_directories(confianca);
  std::filesystem::copy_file(CertificadosDeTeste().caPem, confianca + "ca-de-teste.pem");
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.WebServices().PastaCertificadosConfiaveis(confianca);
  // Clears the Params lines that ComponenteTest::SetUp set, so the services come from the file
  // named on the next line.
  c.WebServices().Params({});
  c.Arquivos().IniServicos(pasta + "VEVuNFeServicos.ini");
  EscreverArquivoServicos(ServicosDaAutoridade());
}

std::vector<std::string> AutoridadeTest::ServicosDaAutoridade() const {
  return {"[NFCe_SP_H]", "NfeStatusServico_4.00=" + autoridade.ServiceUrl("NFeStatusServico4")};
}

void AutoridadeTest::EscreverArquivoServicos(const std::vector<std::string>& linhas) {
  GravarArquivoTeste(pasta + "VEVuNFeServicos.ini", JoinLines(linhas) + "\r\n");
}

std::string ComPrefixoNFe(const std::string& documento) {
  const std::string semDeclaracao =
      StringReplace(documento, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
  std::string prefixado;
  for (size_t i = 0; i < semDeclaracao.size(); ++i) {
    prefixado += semDeclaracao[i];
    if (semDeclaracao[i] != '<') continue;
    // A closing tag keeps its slash ahead of the prefix: "</x>" becomes "</n:x>", and "<x>"
    // becomes "<n:x>".
    if (semDeclaracao[i + 1] == '/') prefixado += semDeclaracao[++i];
    prefixado += "n:";
  }
  return prefixado;
}

TRelogioParado::TRelogioParado(TDateTime momento) {
  SetClock([momento] { return momento; });
}

// Hands SetClock an empty function when the holder is destroyed, which ends the fixed clock set by
// the constructor.
TRelogioParado::~TRelogioParado() { SetClock({}); }

}  // namespace nfe::testing
