#include "security/win_req_resp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {
namespace {

class TReqRespTeste : public TVEVuWinHTTPReqResp {
 public:
  using TVEVuWinReqResp::DefinirUltimoErro;
};

TEST(WinReqRespTest, ErrorTextsCarryTheCodeAndTheFixedTextWithoutASystemMessage) {
  TReqRespTeste r;
  const struct {
    int codigo;
    const char* texto;
  } casos[] = {
      {0, ""},
      {12002, "Erro: 12002 - TimeOut de Requisição"},
      {12007, "Erro: 12007 - O nome do servidor não pode ser resolvido"},
      {12029, "Erro: 12029 - Conexão com o Servidor falhou"},
      {12186, "Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação segura"},
      {12017, "Erro: 12017 - A operação foi cancelada"},
      {99999, "Erro: 99999 - "},
  };
  for (const auto& c : casos) EXPECT_EQ(r.GetWinInetError(c.codigo), c.texto) << c.codigo;
  // The detail of the last failure takes the place of the system's message.
  r.DefinirUltimoErro(12045, "certificado do servidor não confiável: emissor desconhecido");
  EXPECT_EQ(r.GetWinInetError(12045),
            "Erro: 12045 - certificado do servidor não confiável: emissor desconhecido");
  EXPECT_EQ(r.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
}

TEST(WinReqRespTest, SplitsTheAddressAndBuildsTheHeadersOfASoapPost) {
  const struct {
    const char* url;
    const char* prot;
    const char* host;
    const char* port;
    int numero;
    const char* uri;
    const char* hostHeader;
  } casos[] = {
      {"https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx", "https", "nfce.fazenda.sp.gov.br",
       "443", 443, "/ws/NFeAutorizacao4.asmx", "nfce.fazenda.sp.gov.br"},
      {"https://127.0.0.1:8443/a/b?wsdl", "https", "127.0.0.1", "8443", 8443, "/a/b?wsdl",
       "127.0.0.1:8443"},
      {"http://exemplo:80", "http", "exemplo", "80", 80, "/", "exemplo"},
      {"exemplo/x", "http", "exemplo", "80", 80, "/x", "exemplo"},
      {"ftp://", "ftp", "localhost", "21", 21, "/", "localhost:21"},
  };
  for (const auto& c : casos) {
    TVEVuWinHTTPReqResp r;
    r.URL(c.url);
    EXPECT_EQ(r.Prot(), c.prot) << c.url;
    EXPECT_EQ(r.Host(), c.host) << c.url;
    EXPECT_EQ(r.Port(), c.port) << c.url;
    EXPECT_EQ(r.PortNumber(), c.numero) << c.url;
    EXPECT_EQ(r.URI(), c.uri) << c.url;
    EXPECT_EQ(r.HeaderReq().Count(), 0);
    EXPECT_EQ(r.BuildRequestHeaders().substr(0, 6 + std::string(c.hostHeader).size()),
              std::string("Host: ") + c.hostHeader)
        << c.url;
  }

  TVEVuWinHTTPReqResp r;
  r.URL("https://h/ws");
  r.MimeType = "application/soap+xml; charset=utf-8";
  r.SOAPAction = "urn:a\"b";
  r.HeaderReq().AddHeader("Authorization", "Bearer x");
  EXPECT_EQ(r.BuildRequestHeaders(),
            "Host: h\r\n"
            "Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\n"
            "Accept-Charset: utf-8\r\n"
            "SOAPAction: \"urn:a\"\"b\"\r\n"
            "Authorization: Bearer x");
  r.Method("post");
  EXPECT_EQ(r.Method(), "POST");
  r.ProxyHost = "proxy";
  r.ProxyPort = "0";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy");
  r.ProxyPort = "3128";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy:3128");
}

// The monitor's rule for "sent, no reply" (follow-up instead of rejection).
bool ContaComoSemResposta(const std::string& msg) {
  const std::string m = UpperCase(msg);
  for (const char* t : {"12007 - ", "12002 - ", "12029 - ", "ERRO HTTP:", "ERRO NAO CATALOGADO"})
    if (m.find(t) != std::string::npos) return true;
  return false;
}

std::string FalhaDoEnvio(TDFeSSL& ssl, const std::string& url) {
  std::string xml = "<consStatServ/>";
  try {
    ssl.Enviar(xml, url, "acao");
  } catch (const RUROdUZiZarivadev& e) {
    return e.what();
  }
  return "(sem falha)";
}

// A port on which nobody listens: bound, never listening, so it stays ours.
struct TPortaFechada {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int porta = 0;
  TPortaFechada() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    porta = ntohs(a.sin_port);
  }
  ~TPortaFechada() { close(fd); }
};

TEST(WinReqRespTest, FailuresBeforeAnyReplyGiveTheErrorBlockWithTheirCode) {
  TPortaFechada fechada;
  // A name that the resolver refuses by itself (a label over 63 characters),
  // so no query leaves this machine.
  const std::string semNome = "https://" + std::string(70, 'a') + ".teste/ws";
  const std::string portaFechada = "https://127.0.0.1:" + std::to_string(fechada.porta) + "/ws";
  const struct {
    TSSLHttpLib lib;
    std::string url;
    const char* codigo;
  } casos[] = {
      {TSSLHttpLib::httpWinHttp, portaFechada, "12029 - Conexão com o Servidor falhou"},
      {TSSLHttpLib::httpWinINet, portaFechada, "12029 - Conexão com o Servidor falhou"},
      {TSSLHttpLib::httpWinHttp, semNome, "12007 - O nome do servidor não pode ser resolvido"},
  };
  for (const auto& c : casos) {
    TDFeSSL ssl;
    ssl.SSLHttpLib(c.lib);
    ssl.UseCertificateHTTP(false);
    const std::string msg = FalhaDoEnvio(ssl, c.url);
    const std::string codigo = std::string(c.codigo).substr(0, 5);
    EXPECT_EQ(msg, "Erro Interno: " + codigo + "\r\nErro HTTP: 0\r\nURL: " + c.url +
                       "\r\nErro: " + c.codigo + "\r\n");
    EXPECT_TRUE(ContaComoSemResposta(msg));
    EXPECT_EQ(ssl.InternalErrorCode(), std::stoi(codigo));
  }
}

TEST(WinReqRespTest, OutdatedProtocolsAreRefusedInsteadOfOfferingAWeakerConnection) {
  TPortaFechada fechada;
  const std::string url = "https://127.0.0.1:" + std::to_string(fechada.porta) + "/ws";
  for (TSSLType tipo :
       {TSSLType::LT_SSLv2, TSSLType::LT_SSLv3, TSSLType::LT_TLSv1, TSSLType::LT_TLSv1_1}) {
    TDFeSSL ssl;
    ssl.SSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl.UseCertificateHTTP(false);
    ssl.SSLType(tipo);
    const std::string msg = FalhaDoEnvio(ssl, url);
    EXPECT_NE(msg.find("Erro: 12009 - Protocolo "), std::string::npos) << msg;
    EXPECT_NE(msg.find(" recusado por ser inseguro; escolha TLS 1.2 ou superior"),
              std::string::npos)
        << msg;
  }
  // WinINet takes no protocol choice: it connects (here: tries to) with what
  // the system offers.
  TDFeSSL ssl;
  ssl.SSLHttpLib(TSSLHttpLib::httpWinINet);
  ssl.UseCertificateHTTP(false);
  ssl.SSLType(TSSLType::LT_TLSv1);
  EXPECT_NE(FalhaDoEnvio(ssl, url).find("Erro: 12029 - "), std::string::npos);
}

}  // namespace
}  // namespace nfe
