/*
 * Extends the authority fixture so its services file also routes the authorisation, result,
 * protocol query, voiding and event services to the loopback server. It also gives the server the
 * same QR-code address the file carries. Autorizar signs an invoice, posts it straight to the
 * authorisation service with the merchant's client certificate, checks cStat and returns nProt. It
 * then clears the server's record of exchanges. The remaining statics wrap xmllint and xmlsec1
 * through a temporary file, while ModeloDeAssinatura and AssinarComModelo build a signature shaped
 * like the authority's.
 */
#include "client/testing/servicos_de_teste.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "formats/testing/nfe_fixtures_full.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/testing_client.h"

namespace nfe::testing {

namespace {

int ConferirArquivo(const std::string& comando, const std::string& xml, std::string* saida) {
  static std::atomic<int> n{0};
  const std::string arquivo = CertificadosDeTeste().pasta + "/servicos_" +
                              std::to_string(getpid()) + "_" + std::to_string(n++) + ".xml";
  GravarArquivoTeste(arquivo, xml);
  // The 2>&1 redirection sends the tools' messages on stderr into saida along with stdout.
  const int r = Executar(comando + " " + arquivo + " 2>&1", saida);
  std::filesystem::remove(arquivo);
  return r;
}

}  // namespace

void ServicosAutoridadeTest::SetUp() {
  AutoridadeTest::SetUp();
  // Gives the server's qrCodeUrl the same value that the URL-QRCode line below gives the
  // component.
  autoridade.Options().qrCodeUrl = URLQRCodeDeTeste;
  std::vector<std::string> linhas = ServicosDaAutoridade();
  linhas.push_back("URL-QRCode_2.00=" + URLQRCodeDeTeste);
  linhas.push_back("URL-ConsultaNFCe_2.00=" + URLConsultaDeTeste);
  linhas.push_back("NfeAutorizacao_4.00=" + autoridade.ServiceUrl("NFeAutorizacao4"));
  linhas.push_back("NfeRetAutorizacao_4.00=" + autoridade.ServiceUrl("NFeRetAutorizacao4"));
  linhas.push_back("NfeConsultaProtocolo_4.00=" + autoridade.ServiceUrl("NFeConsultaProtocolo4"));
  linhas.push_back("NfeInutilizacao_4.00=" + autoridade.ServiceUrl("NFeInutilizacao4"));
  linhas.push_back("RecepcaoEvento_1.00=" + autoridade.ServiceUrl("NFeRecepcaoEvento4"));
  EscreverArquivoServicos(linhas);
}

std::string ServicosAutoridadeTest::Autorizar(NotaFiscal& nota, int numero, int cStatEsperado) {
  nota.NFe().Ide.nNF = numero;
  // Signing must come first, because the text wrapped into enviNFe below is XMLAssinado.
  nota.Assinar();
  // The batch carries indSinc 1, and the reply is read for protNFe right away.
  const std::string envi = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                           "<idLote>1</idLote><indSinc>1</indSinc>" +
                           XmlSemDeclaracao(nota.XMLAssinado()) + "</enviNFe>";
  authority::TPlainPost post;
  post.url = autoridade.ServiceUrl("NFeAutorizacao4");
  post.body = authority::RequestEnvelope("NFeAutorizacao4", envi);
  post.clientCert = CertificadosDeTeste().a1.certPem;
  post.clientKey = CertificadosDeTeste().a1.chavePem;
  post.caFile = autoridade.TestCaFile();
  const authority::TPlainReply r = authority::PlainPost(post);
  // cStat and nProt are read from inside protNFe only, not from the outer reply.
  const std::string prot = ConteudoDaTag(r.body, "protNFe");
  // EXPECT rather than ASSERT, so a mismatch still returns whatever nProt was found; the whole
  // body is printed alongside the failure.
  EXPECT_EQ(ConteudoDaTag(prot, "cStat"), std::to_string(cStatEsperado)) << r.body;
  // Clearing the exchanges keeps this setup post out of what the test inspects afterwards.
  autoridade.ClearExchanges();
  return ConteudoDaTag(prot, "nProt");
}

NotaFiscal& ServicosAutoridadeTest::NotaAutorizada(int numero, std::string* nProt) {
  NotaFiscal& nota = NovaNota(PreencherNFCeUmItem);
  const std::string protocolo = Autorizar(nota, numero);
  if (nProt) *nProt = protocolo;
  return nota;
}

int ServicosAutoridadeTest::ValidarComSchema(const std::string& xml, const std::string& schema,
                                             std::string* saida) {
  // A schema starting with "/" is used as given; any other name is looked up in the schema folder,
  // so "procNFe_v4.00.xsd" becomes NFE_SCHEMAS_DIR/procNFe_v4.00.xsd.
  const std::string arquivo =
      schema.rfind('/', 0) == 0 ? schema : std::string(NFE_SCHEMAS_DIR) + "/" + schema;
  return ConferirArquivo("xmllint --noout --nonet --schema " + arquivo, xml, saida);
}

int ServicosAutoridadeTest::VerificarAssinaturaDe(const std::string& xml,
                                                  const std::string& elemento,
                                                  std::string* saida) {
  return ConferirArquivo("xmlsec1 --verify --id-attr:Id http://www.portalfiscal.inf.br/nfe:" +
                             elemento + " --trusted-pem " + CertificadosDeTeste().caPem,
                         xml, saida);
}

int ServicosAutoridadeTest::VerificarAssinaturaEm(const std::string& xml,
                                                  const std::string& elemento,
                                                  const std::string& pai, std::string* saida) {
  // --node-xpath matches on local names, so the Signature child of the element pai is found
  // whatever prefixes the document uses.
  return ConferirArquivo(
      "xmlsec1 --verify --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + elemento +
          " --node-xpath \"//*[local-name()='" + pai +
          "']/*[local-name()='Signature']\" --trusted-pem " + CertificadosDeTeste().caPem,
      xml, saida);
}

std::string ServicosAutoridadeTest::ModeloDeAssinatura(const std::string& id,
                                                       const std::string& prefixo) {
  // The DigestValue, SignatureValue and X509Certificate elements are left empty for xmlsec1 to
  // fill in when signing.
  const std::string p = prefixo;
  const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
  const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
  // Every element gets prefix p: the default "ds:" yields ds:Signature and so on, and an empty
  // prefix yields unprefixed elements. No namespace declaration is written, so the document must
  // supply one.
  return "<" + p + "Signature><" + p + "SignedInfo><" + p + "CanonicalizationMethod Algorithm=\"" +
         c14n + "\"/><" + p + "SignatureMethod Algorithm=\"" + dsig + "rsa-sha1\"/><" + p +
         "Reference URI=\"#" + id + "\"><" + p + "Transforms><" + p + "Transform Algorithm=\"" +
         dsig + "enveloped-signature\"/><" + p + "Transform Algorithm=\"" + c14n + "\"/></" + p +
         "Transforms><" + p + "DigestMethod Algorithm=\"" + dsig + "sha1\"/><" + p +
         "DigestValue></" + p + "DigestValue></" + p + "Reference></" + p + "SignedInfo><" + p +
         "SignatureValue></" + p + "SignatureValue><" + p + "KeyInfo><" + p + "X509Data><" + p +
         "X509Certificate></" + p + "X509Certificate></" + p + "X509Data></" + p + "KeyInfo></" +
         p + "Signature>";
}

std::string ServicosAutoridadeTest::AssinarComModelo(const std::string& documento,
                                                     const std::string& elemento) {
  // The counter and the process id keep each call's input and output files apart.
  static std::atomic<int> n{0};
  const TCertificadosDeTeste& pki = CertificadosDeTeste();
  const std::string base =
      pki.pasta + "/modelo_" + std::to_string(getpid()) + "_" + std::to_string(n++);
  GravarArquivoTeste(base + ".xml", documento);
  std::string saida;
  // The key and the certificate are passed together as "key,cert", so xmlsec1 has the certificate
  // it needs for the X509Certificate element.
  const int r = Executar("xmlsec1 --sign --privkey-pem " + pki.a1.chavePem + "," + pki.a1.certPem +
                             " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + elemento +
                             " --output " + base + "-assinado.xml " + base + ".xml",
                         &saida);
  // The signed file is read before the cleanup, so both files are removed whether or not signing
  // worked; only after that is a failure thrown with xmlsec1's output.
  std::string assinado = r == 0 ? LerArquivoTeste(base + "-assinado.xml") : std::string();
  std::filesystem::remove(base + ".xml");
  std::filesystem::remove(base + "-assinado.xml");
  if (r != 0) throw std::runtime_error("xmlsec1 não assinou: " + saida);
  return assinado;
}

}  // namespace nfe::testing
