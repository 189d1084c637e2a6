/*
 * Checks the request object's behaviour that needs no network: the error texts GetWinInetError
 * builds, how URL splits an address into protocol, host, port and path, and the headers
 * BuildRequestHeaders assembles for a SOAP post. A small subclass opens DefinirUltimoErro, so a
 * failure's detail can be recorded without a failed exchange.
 */
#include "security/win_req_resp.h"

#include <gtest/gtest.h>

namespace nfe {
namespace {

// Makes the protected DefinirUltimoErro public, so the test can record a failure's detail
// directly.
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
      {12186,
       "Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação segura"},
      {12017, "Erro: 12017 - A operação foi cancelada"},
      {99999, "Erro: 99999 - "},
  };
  // Code 0 gives an empty text. An unknown code such as 99999 keeps the "Erro: <code> - " prefix
  // with nothing after the dash.
  for (const auto& c : casos) EXPECT_EQ(r.GetWinInetError(c.codigo), c.texto) << c.codigo;
  // The detail of the last failure takes the place of the system's message.
  r.DefinirUltimoErro(12045, "certificado do servidor não confiável: emissor desconhecido");
  EXPECT_EQ(r.GetWinInetError(12045),
            "Erro: 12045 - certificado do servidor não confiável: emissor desconhecido");
  EXPECT_EQ(r.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
}

// A missing protocol reads as http, a missing host as localhost and a missing path as "/". The
// port falls back to the protocol's own (443, 80, 21). In these cases the Host header carries the
// port for 8443 and for ftp's 21, but not for https on 443 or http on 80.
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
    // HeaderReq is still empty after URL; only BuildRequestHeaders fills it.
    EXPECT_EQ(r.HeaderReq().Count(), 0);
    // Only the start of the built text is compared: the Host line up to its value.
    EXPECT_EQ(r.BuildRequestHeaders().substr(0, 6 + std::string(c.hostHeader).size()),
              std::string("Host: ") + c.hostHeader)
        << c.url;
  }

  TVEVuWinHTTPReqResp r;
  r.URL("https://h/ws");
  r.MimeType = "application/soap+xml; charset=utf-8";
  r.SOAPAction = "urn:a\"b";
  r.HeaderReq().AddHeader("Authorization", "Bearer x");
  // Host comes first and the caller's own header last. The quote inside SOAPAction is doubled and
  // the whole value quoted, so urn:a"b goes out as "urn:a""b".
  EXPECT_EQ(r.BuildRequestHeaders(),
            "Host: h\r\n"
            "Content-Type: application/soap+xml; charset=utf-8\r\n"
            "Accept-Charset: utf-8\r\n"
            "SOAPAction: \"urn:a\"\"b\"\r\n"
            "Authorization: Bearer x");
  // The method is stored in upper case.
  r.Method("post");
  EXPECT_EQ(r.Method(), "POST");
  r.ProxyHost = "proxy";
  // A proxy port of "0" counts as none, so only the host is given.
  r.ProxyPort = "0";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy");
  r.ProxyPort = "3128";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy:3128");
}

// The charset is named once: the media type's own when it has one,
// Charsets's otherwise.
TEST(WinReqRespTest, TheContentTypeNamesItsCharsetOnce) {
  // A charset already in the media type is recognised in any case and with spaces around "=". A
  // "charset" inside a quoted parameter value does not count, so one is appended. An empty
  // Charsets appends nothing.
  const struct {
    const char* tipo;
    const char* charsets;
    const char* enviado;
  } casos[] = {
      {"application/soap+xml; charset=utf-8", "utf-8", "application/soap+xml; charset=utf-8"},
      {"application/soap+xml;Charset=UTF-8", "utf-8", "application/soap+xml;Charset=UTF-8"},
      {"application/soap+xml; action=\"urn:x\"; CHARSET = utf-8", "utf-8",
       "application/soap+xml; action=\"urn:x\"; CHARSET = utf-8"},
      {"application/soap+xml", "utf-8", "application/soap+xml; charset=utf-8"},
      {"application/soap+xml; action=\"urn:charset\"", "utf-8",
       "application/soap+xml; action=\"urn:charset\"; charset=utf-8"},
      {"text/xml", "", "text/xml"},
  };
  for (const auto& c : casos) {
    TVEVuWinHTTPReqResp r;
    r.URL("https://h/ws");
    r.MimeType = c.tipo;
    r.Charsets = c.charsets;
    r.BuildRequestHeaders();
    EXPECT_EQ(r.HeaderReq().GetHeaderValue("Content-Type"), c.enviado) << c.tipo;
  }
}

}  // namespace
}  // namespace nfe
