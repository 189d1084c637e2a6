#pragma once
// The NF-e component set up against the tax-authority stand-in on loopback,
// for the benchmarks: the test merchant certificate, homologation in São
// Paulo, the stand-in's CA trusted, and a services file of the given lines.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"

namespace nfe::bench {

class TComponenteNaAutoridade {
 public:
  // `servicos(url)` gives the services file's lines, url(operation) being
  // the stand-in's address of a service.
  template <class Servicos>
  explicit TComponenteNaAutoridade(Servicos servicos, authority::TAuthorityOptions opcoes = {})
      : servidor(std::move(opcoes)) {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    servidor.Start();
    char modelo[] = "/tmp/nfe-bench-XXXXXX";
    pasta = std::string(mkdtemp(modelo)) + "/";
    std::filesystem::create_directories(pasta + "confianca");
    std::filesystem::copy_file(pki.caPem, pasta + "confianca/ca.pem");
    const std::vector<std::string> linhas =
        servicos([this](const std::string& operacao) { return servidor.ServiceUrl(operacao); });
    testing::GravarArquivoTeste(pasta + "VEVuNFeServicos.ini", JoinLines(linhas) + "\r\n");

    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().ArquivoPFX(pki.a1.pfx);
    c.Certificados().Senha(pki.senha);
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    c.WebServices().PastaCertificadosConfiaveis(pasta + "confianca");
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(pasta + "salvos");
    c.Arquivos().IniServicos(pasta + "VEVuNFeServicos.ini");
  }
  ~TComponenteNaAutoridade() {
    componente.reset();
    std::filesystem::remove_all(pasta);
  }
  TComponenteNaAutoridade(const TComponenteNaAutoridade&) = delete;
  TComponenteNaAutoridade& operator=(const TComponenteNaAutoridade&) = delete;

  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  authority::AuthorityServer servidor;
  std::string pasta;
  std::unique_ptr<TVEVuNFe> componente = std::make_unique<TVEVuNFe>();
};

}  // namespace nfe::bench
