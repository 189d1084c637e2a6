/*
 * Prepares a component for tests in a fresh mkdtemp folder, which TearDown removes again. SetUp
 * fills in the configuration: the certificate, NFC-e in SP homologation, the CSC, a manual -03:00
 * zone, the QR-code addresses, and the schema and save paths. It also collects every log line into
 * log. NovaNota builds and stamps invoices, and AlterarRespostas wraps the component's transport
 * so replies can be rewritten. The static checkers write the XML to a uniquely named file, run
 * xmlsec1 or xmllint on it and return the exit status.
 */
#include "client/testing/componente_de_teste.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "formats/testing/nfe_fixtures_full.h"
#include "security/testing/test_certificates.h"

namespace nfe::testing {

void ComponenteTest::SetUp() {
  char modelo[] = "/tmp/nfe_componente_XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so modelo then holds the created folder's name; a null
  // return stops SetUp through ASSERT_NE.
  ASSERT_NE(mkdtemp(modelo), nullptr);
  pasta = std::string(modelo) + "/";

  TConfiguracoesNFe& c = componente.Configuracoes();
  c.Geral().SSLLib(TSSLLib::libWinCrypt);
  c.Certificados().ArquivoPFX(CertificadosDeTeste().a1.pfx);
  c.Certificados().Senha(CertificadosDeTeste().senha);
  c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().IdCSC("1");
  c.Geral().CSC(CSCDeTeste);
  c.WebServices().UF("SP");
  c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
  // Every generation copies this into the process-wide setting.
  c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
  c.WebServices().Params({"[NFCe_SP_H]", "URL-QRCode_2.00=" + URLQRCodeDeTeste,
                          "URL-ConsultaNFCe_2.00=" + URLConsultaDeTeste});
  c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
  c.Arquivos().PathSalvar(pasta);
  c.Arquivos().PathNFe(pasta + "NFe");
  // The handler never touches the handled flag, so GerarException, which starts that flag at
  // false, still throws after the line is logged.
  componente.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
}

void ComponenteTest::TearDown() {
  std::error_code erro;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::filesystem::remove_all(pasta, erro);
}

NotaFiscal& ComponenteTest::NovaNota(void (*preencher)(TNFe&)) {
  NotaFiscal& nota = componente.NotasFiscais().Add();
  preencher(nota.NFe());
  // A sale is issued as it is made: the authority refuses one dated
  // otherwise.
  nota.NFe().Ide.dEmi = Now();
  nota.NFe().Emit.CNPJCPF = CertificadosDeTeste().cnpj;
  // Model 65 selects NFC-e and any other model selects NF-e, so the component's model follows
  // whatever the builder filled in.
  componente.Configuracoes().Geral().ModeloDF(nota.NFe().Ide.modelo == 65 ? TpcnModeloDF::moNFCe
                                                                          : TpcnModeloDF::moNFe);
  return nota;
}

namespace {

// Runs a checker on the text written to a file of its own.
int ConferirArquivo(const std::string& comando, const std::string& xml, std::string* saida) {
  // The process id plus a shared counter gives each call its own file, for example
  // componente_1234_0.xml, then componente_1234_1.xml.
  static std::atomic<int> n{0};
  const std::string arquivo = CertificadosDeTeste().pasta + "/componente_" +
                              std::to_string(getpid()) + "_" + std::to_string(n++) + ".xml";
  GravarArquivoTeste(arquivo, xml);
  const int r = Executar(comando + " " + arquivo, saida);
  std::filesystem::remove(arquivo);
  return r;
}

}  // namespace

int ComponenteTest::VerificarComXmlsec(const std::string& xml, std::string* saida) {
  return ConferirArquivo(
      "xmlsec1 --verify --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe "
      "--trusted-pem " +
          CertificadosDeTeste().caPem,
      xml, saida);
}

void AlterarRespostas(TVEVuNFe& componente,
                      std::function<std::string(const std::string&)> alterar) {
  // The lambda holds the component by reference, so the component must outlive the handler.
  componente.OnTransmit = [&componente, alterar = std::move(alterar)](
                              const std::string& dados, const std::string& url,
                              const std::string& acao, const std::string& mime,
                              std::string& resposta, int&, int&) {
    std::string envelope = dados;
    resposta = componente.SSL().Enviar(envelope, url, acao, mime);
    // An empty alterar passes the reply through unchanged.
    if (alterar) resposta = alterar(resposta);
  };
}

int ComponenteTest::ValidarComXmllint(const std::string& xml, std::string* saida,
                                      const std::string& esquema) {
  return ConferirArquivo(
      "xmllint --noout --nonet --schema " + std::string(NFE_SCHEMAS_DIR) + "/" + esquema, xml,
      saida);
}

}  // namespace nfe::testing
