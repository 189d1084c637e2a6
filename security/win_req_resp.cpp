/*
 * HTTP request engine: TVEVuWinReqResp drives a fixed sequence of steps (session, connection,
 * request, headers, send, receive, read), each a virtual hook that in the base only traces and
 * checks that its handle exists, while TVEVuCurlReqResp fills the hooks with libcurl calls.
 * Execute runs the sequence in a loop that follows up to 10 redirections. A step that returns
 * false goes through Falhar, which turns the last recorded code and detail into an
 * EVEVuWinReqResp. Errors are recorded with DefinirUltimoErro, and libcurl results are mapped onto
 * that code set by ClassificarFalhaCurl. FMutexHandles guards the handles and the executing and
 * abort flags, so Abortar can run while Execute does.
 */
#include "security/win_req_resp.h"

#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/cert_store.h"

namespace nfe {

namespace {

// Whether a media type carries a charset parameter ("text/xml; Charset=UTF-8").
bool NomeiaCharset(const std::string& tipo) {
  // The first part is the type itself, so the search starts at index 1. For "text/xml;
  // Charset=UTF-8" the parameter is "Charset=UTF-8"; its name "Charset" matches
  // case-insensitively. A parameter with no '=' is compared whole.
  const std::vector<std::string> partes = Split(tipo, ';');
  for (size_t i = 1; i < partes.size(); ++i) {
    const std::string parametro = Trim(partes[i]);
    if (SameText(Trim(parametro.substr(0, parametro.find('='))), "charset")) return true;
  }
  return false;
}

// The Windows texts of the codes the program must recognise without a
// message from the system.
const std::map<int, const char*>& TextosFixos() {
  // Built once on first use; TextoErroWinInet consults it only when no detail and no message from
  // MensagemDoSistema exist.
  static const std::map<int, const char*> t = {
      {12002, "TimeOut de Requisição"},
      {12007, "O nome do servidor não pode ser resolvido"},
      {12029, "Conexão com o Servidor falhou"},
      {12030,
       "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível "
       "foi encontrado"},
      {12031, "A conexão com o servidor foi redefinida"},
      {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
      {12057,
       "Revogação do Certificado não pode ser verificada porque o servidor de revogação está "
       "offline"},
      {12157, "Erro relacionado ao Canal Seguro"},
      {12175,
       "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo "
       "servidor"},
      {12185,
       "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
       "certificado de cliente pode ter sido importado para o computador sem a chave privada"},
      {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
  };
  return t;
}

// Our own messages for the codes that have no fixed text above (the part the
// operating system's message table plays on Windows).
const char* MensagemDoSistema(int codigo) {
  // The empty string for other codes makes TextoErroWinInet fall back to the fixed table.
  switch (codigo) {
    case CodigoWinInet::ErroInterno:
      return "Erro interno na comunicação HTTP";
    case CodigoWinInet::URLInvalida:
      return "A URL é inválida";
    case CodigoWinInet::ProtocoloDesconhecido:
      return "O protocolo da URL não é reconhecido";
    case CodigoWinInet::OpcaoInvalida:
      return "Opção de conexão inválida";
    case CodigoWinInet::Cancelada:
      return "A operação foi cancelada";
    case CodigoWinInet::CertificadoClienteExigido:
      return "O servidor exige o certificado digital do cliente";
    case CodigoWinInet::RespostaInvalida:
      return "A resposta do servidor é inválida";
    default:
      return "";
  }
}

// Verification results that ClassificarFalhaCurl reports as an unknown or untrusted issuer.
bool ErroDeEmissorDesconhecido(long v) {
  switch (v) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return true;
    default:
      return false;
  }
}

// Server certificate does not match the host name or IP address it was reached by.
bool ErroDeNome(long v) {
  return v == X509_V_ERR_HOSTNAME_MISMATCH || v == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

// Validity-period errors, reported as an invalid certificate date.
bool ErroDeData(long v) {
  return v == X509_V_ERR_CERT_HAS_EXPIRED || v == X509_V_ERR_CERT_NOT_YET_VALID ||
         v == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD ||
         v == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD;
}

// Alerts by which a server refuses the client's certificate or its absence.
bool AlertaDeCertificadoCliente(int alerta) {
  // Used both to classify a failure and to decide whether a TLS 1.3 request can have arrived.
  switch (alerta) {
    case SSL_AD_HANDSHAKE_FAILURE:
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_ACCESS_DENIED:
    case SSL_AD_CERTIFICATE_REQUIRED:
      return true;
    default:
      return false;
  }
}

// Names only the protocols SetConnectionSSL refuses, for its message; all others give "".
std::string NomeDoProtocolo(TSSLType t) {
  switch (t) {
    case TSSLType::LT_SSLv2:
      return "SSL 2.0";
    case TSSLType::LT_SSLv3:
      return "SSL 3.0";
    case TSSLType::LT_TLSv1:
      return "TLS 1.0";
    case TSSLType::LT_TLSv1_1:
      return "TLS 1.1";
    default:
      return "";
  }
}

}  // namespace

// --- TVEVuWinReqResp ------------------------------------------------------------

TVEVuWinReqResp::TVEVuWinReqResp() { Clear(); }

TVEVuWinReqResp::~TVEVuWinReqResp() = default;

// Restores the request defaults; URL, proxy settings and LogFile are left as they are.
void TVEVuWinReqResp::Clear() {
  Data.clear();
  FHeaderReq.Clear();
  FHeaderResp.Clear();
  TimeOut = 10000;
  FMethod = "GET";
  MimeType = "text/html";
  Charsets = "utf-8";
  SOAPAction.clear();
  CertContext = nullptr;
  EncodeDataToUTF8 = false;
  SSLType = TSSLType::LT_all;
  FRedirections = 0;
  FInternalErrorCode = 0;
  FHttpResultCode = 0;
}

// Stored uppercase, so the comparisons with "GET", "HEAD" and "POST" hold whatever case the caller
// used.
void TVEVuWinReqResp::Method(const std::string& v) { FMethod = UpperCase(v); }

void TVEVuWinReqResp::URL(const std::string& v) {
  // Setting the same URL again keeps the parsed parts as they are.
  if (v == FURL) return;
  FURL = v;
  // DividirURL: scheme, host, port and everything after the host.
  std::string resto = v;
  FProt = "http";
  const size_t esquema = resto.find("://");
  if (esquema != std::string::npos) {
    FProt = LowerCase(resto.substr(0, esquema));
    resto = resto.substr(esquema + 3);
  }
  const size_t fimHost = resto.find_first_of("/?");
  std::string hostPorta = resto.substr(0, fimHost);
  std::string caminho = fimHost == std::string::npos ? "" : resto.substr(fimHost);
  // The leading slash is dropped and re-added at the end, so FURI always starts with one '/', is
  // "/" when there is no path, and "/?a" for a query-only rest.
  if (!caminho.empty() && caminho[0] == '/') caminho.erase(0, 1);
  const size_t arroba = hostPorta.rfind('@');
  if (arroba != std::string::npos) hostPorta.erase(0, arroba + 1);
  const size_t doisPontos = hostPorta.rfind(':');
  if (doisPontos != std::string::npos) {
    FHost = hostPorta.substr(0, doisPontos);
    FPort = hostPorta.substr(doisPontos + 1);
  } else {
    FHost = hostPorta;
    FPort.clear();
  }
  if (FHost.empty()) FHost = "localhost";
  // A missing port takes the scheme's default: 443 for https, 21 for ftp, else 80.
  if (FPort.empty()) FPort = FProt == "https" ? "443" : FProt == "ftp" ? "21" : "80";
  FURI = "/" + caminho;
}

int TVEVuWinReqResp::PortNumber() const {
  // A non-numeric, zero or negative port falls back to 443 for https and 80 otherwise.
  const int64_t p = StrToIntDef(FPort, 0);
  if (p > 0) return static_cast<int>(p);
  return FProt == "https" ? 443 : 80;
}

std::string TVEVuWinReqResp::ProxyHostAndPort() const {
  std::string r = ProxyHost;
  // The port is appended only when it is a positive number.
  if (StrToIntDef(ProxyPort, 0) > 0) r += ":" + ProxyPort;
  return r;
}

bool TVEVuWinReqResp::UseSSL() const { return FProt == "https"; }

void TVEVuWinReqResp::Rastro(const std::string& texto) {
  // Tracing is off without a log file; each line is stamped with the time of day down to
  // milliseconds.
  if (LogFile.empty()) return;
  AnexarAoLog(LogFile, FormatDateTime("hh:nn:ss:zzz", Now()) + " - " + texto);
}

void TVEVuWinReqResp::DefinirUltimoErro(int codigo, std::string detalhe) {
  FUltimoErro = codigo;
  // FCodigoDetalhe remembers which code the detail belongs to, since FUltimoErro can later be
  // reset while the detail must stay tied to its own code.
  FCodigoDetalhe = codigo;
  FDetalheErro = std::move(detalhe);
}

std::string TVEVuWinReqResp::GetWinInetError(int ACodigo) {
  // The detail is used only for the code it was recorded with, so a later, different code never
  // shows a stale text.
  return TextoErroWinInet(ACodigo,
                          ACodigo != 0 && ACodigo == FCodigoDetalhe ? FDetalheErro : std::string());
}

// Text comes from the detail, else MensagemDoSistema, else the fixed table; a non-zero code is
// prefixed as "<code> - " and "Erro: " is added only when something is left, so code 0 with no
// text gives "".
std::string TextoErroWinInet(int ACodigo, const std::string& detalhe) {
  std::string texto = !detalhe.empty() ? detalhe : MensagemDoSistema(ACodigo);
  texto = Trim(texto);
  if (texto.empty()) {
    auto it = TextosFixos().find(ACodigo);
    if (it != TextosFixos().end()) texto = it->second;
  }
  if (ACodigo != 0) texto = std::to_string(ACodigo) + " - " + texto;
  if (!texto.empty()) texto = "Erro: " + texto;
  return texto;
}

// Base behaviour of the steps: the open handles are checked, nothing sent.
int TVEVuWinReqResp::ReadStatusCode() { return 0; }
bool TVEVuWinReqResp::SessionActive() { return FpSession != nullptr; }

void TVEVuWinReqResp::VerificarSessao() {
  // Every step calls this, so once the session is gone, as after an abort, the next step ends the
  // exchange.
  if (!SessionActive()) throw EVEVuWinReqResp("Conexão foi abortada");
}

void TVEVuWinReqResp::Reset() {
  // Reset also zeroes the redirection count, so each Execute gets its own limit of 10.
  CloseHandles();
  FHeaderResp.Clear();
  FRedirections = 0;
}

// The base creators succeed without making handles; the subclass builds the real ones.
bool TVEVuWinReqResp::CreateSession() { return true; }
bool TVEVuWinReqResp::CreateConnection() { return true; }
bool TVEVuWinReqResp::CreateRequest() { return true; }

bool TVEVuWinReqResp::SetHeaderReq() {
  if (!LogFile.empty()) {
    // The trace file is plain text: credentials stay out of it.
    THttpHeader visiveis = FHeaderReq;
    if (!visiveis.GetHeaderValue("Authorization").empty())
      visiveis.AddHeader("Authorization", "***");
    Rastro("  SetHeaderReq:\r\n" + visiveis.Text());
  }
  // The session check comes after the trace, so the headers are logged even when the exchange was
  // aborted.
  VerificarSessao();
  return true;
}

bool TVEVuWinReqResp::SendData() {
  // The whole body is written to the log, not only its size.
  Rastro("  SendData: " + std::to_string(FBody.size()) + " bytes\r\n" + FBody);
  VerificarSessao();
  return true;
}

bool TVEVuWinReqResp::ReceiveResponse() {
  Rastro("  ReceiveResponse");
  VerificarSessao();
  return true;
}

// The base has no data: 0 (end of data) with a request, -1 (error) without one.
int TVEVuWinReqResp::ReadData(char*, int) { return FpRequest ? 0 : -1; }

bool TVEVuWinReqResp::SetConnectionTimeOut() {
  Rastro("  SetConnectionTimeOut " + std::to_string(TimeOut));
  // Session-level hooks report whether a session exists.
  return SessionActive();
}

bool TVEVuWinReqResp::SetConnectionSSL() {
  Rastro(std::string("  SetConnectionSSL, UseSSL: ") + (UseSSL() ? "True" : "False"));
  return SessionActive();
}

bool TVEVuWinReqResp::SetConnectionCertificate() {
  Rastro(std::string("  SetConnectionCertificate, UseSSL: ") + (UseSSL() ? "True" : "False"));
  // Request-level hooks report whether a request handle exists.
  return FpRequest != nullptr;
}

bool TVEVuWinReqResp::SetConnectionSecurityFlags() {
  Rastro(std::string("  SetConnectionSecurityFlags, UseSSL: ") + (UseSSL() ? "True" : "False"));
  return FpRequest != nullptr;
}

bool TVEVuWinReqResp::SetProxyUser() {
  Rastro("  SetProxyUser, User: " + ProxyUser);
  return FpRequest != nullptr;
}

void TVEVuWinReqResp::CloseHandles() {
  // Under the lock, so closing never races with Abortar on the same handles.
  std::lock_guard<std::mutex> lock(FMutexHandles);
  FecharHandles();
}

void TVEVuWinReqResp::Abortar() {
  // One decision under the lock: an exchange that starts meanwhile either
  // sees the abort or finds the handles already closed, never closed under it.
  std::lock_guard<std::mutex> lock(FMutexHandles);
  if (FExecutando) {
    FAbortarPedido = true;
    InterromperTransferencia();
  } else {
    FecharHandles();
  }
}

void TVEVuWinReqResp::UpdateErrorCodes() {
  FInternalErrorCode = FUltimoErro;
  // The HTTP status comes from the subclass; the base always reports 0.
  FHttpResultCode = ReadStatusCode();
}

void TVEVuWinReqResp::Falhar(const char* padrao) {
  UpdateErrorCodes();
  // padrao must hold "%s"; it is replaced by the error text for the current internal code.
  std::string texto = padrao;
  const size_t p = texto.find("%s");
  texto.replace(p, 2, GetWinInetError(FInternalErrorCode));
  throw EVEVuWinReqResp(texto);
}

void TVEVuWinReqResp::FindIEProxy() {
  // The user's proxy setting of this system: the usual environment variables.
  std::string proxy;
  // The first non-empty variable wins, in this order.
  for (const char* nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
    const char* v = std::getenv(nome);
    if (v && *v) {
      proxy = Trim(v);
      break;
    }
  }
  const size_t esquema = proxy.find("://");
  if (esquema != std::string::npos) proxy.erase(0, esquema + 3);
  while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
  const size_t arroba = proxy.rfind('@');  // credentials are never taken from here
  if (arroba != std::string::npos) proxy.erase(0, arroba + 1);
  Rastro("  FindIEProxy: " + proxy);
  const size_t doisPontos = proxy.find(':');
  if (doisPontos != std::string::npos) {
    ProxyHost = proxy.substr(0, doisPontos);
    ProxyPort = proxy.substr(doisPontos + 1);
  } else {
    ProxyHost = proxy;
  }
}

void TVEVuWinReqResp::CheckProxyParams() {
  Rastro("  CheckProxyParams: " + ProxyHostAndPort());
  // The environment is read only when no proxy host was configured.
  if (ProxyHost.empty()) FindIEProxy();
}

void TVEVuWinReqResp::OpenSession() {
  Rastro("OpenSession, URL: " + FURL + ", Proxy: " + ProxyHostAndPort());
  // The proxy must be settled before CreateSession, which copies it into the session.
  CheckProxyParams();
  if (!CreateSession()) Falhar("Falha abrindo Sessão HTTP. %s");
  // Timeout and TLS hooks need the session just created.
  if (!SetConnectionTimeOut()) Falhar("Falha ajustando Timeout da Conexão. %s");
  if (!SetConnectionSSL()) Falhar("Falha ajustando SSL. %s");
}

void TVEVuWinReqResp::OpenConnection() {
  Rastro("OpenConnection, Port: " + FPort + ", Host: " + FHost);
  if (!CreateConnection()) Falhar("Falha abrindo Conexão HTTP. %s");
}

void TVEVuWinReqResp::OpenRequest() {
  Rastro("OpenRequest, Method: " + FMethod + ", URI: " + FURI +
         ", UseSSL: " + (UseSSL() ? "True" : "False"));
  // Certificate, security and proxy-user hooks need the request handle, so they run only after
  // CreateRequest.
  if (!CreateRequest()) Falhar("Falha abrindo Requisição HTTP. %s");
  if (!SetConnectionCertificate()) Falhar("Falha ajustando certificado na Conexão. %s");
  if (!SetConnectionSecurityFlags())
    Falhar("Falha ajustando parâmetros de segurança na Conexão. %s");
  if (!SetProxyUser()) Falhar("Falha ajustando Usuário no Proxy. %s");
}

void TVEVuWinReqResp::Send() {
  Rastro("Send");
  if (!SetHeaderReq()) Falhar("Falha ajustando o Cabeçalho da Requisição. %s");
  // Data is re-encoded only when asked and not already valid UTF-8, so UTF-8 text is never encoded
  // twice.
  FBody = EncodeDataToUTF8 && !IsValidUtf8(Data) ? AnsiParaUtf8(Data) : Data;
  if (!SendData()) Falhar("Falha Enviando a Requisição. %s");
  // Cleared after sending, so a redirected request builds its headers anew.
  FHeaderReq.Clear();
}

void TVEVuWinReqResp::Receive(std::string& Resposta) {
  Rastro("Receive");
  if (!ReceiveResponse()) Falhar("Falha ao Receber Resposta. %s");
  Rastro("  Response Header: " + std::to_string(FHeaderResp.Text().size()) + "\r\n" +
         FHeaderResp.Text());
  constexpr int kBloco = 32768;
  std::string bloco(kBloco, '\0');
  // Blocks of 32768 bytes are appended until ReadData returns 0; a negative count fails the whole
  // receive.
  for (;;) {
    Rastro("  ReadData, BufferSize: " + std::to_string(kBloco));
    const int lidos = ReadData(bloco.data(), kBloco);
    Rastro("  BytesRead: " + std::to_string(lidos));
    if (lidos < 0) Falhar("Falha ao Ler Dados da Resposta. %s");
    if (lidos == 0) break;
    Resposta.append(bloco.data(), static_cast<size_t>(lidos));
  }
  Rastro("  Response Data: " + std::to_string(Resposta.size()) + "\r\n" + Resposta);
}

std::string TVEVuWinReqResp::BuildRequestHeaders() {
  std::vector<std::pair<std::string, std::string>> gerados;
  std::string host = FHost;
  const int portaPadrao = FProt == "https" ? 443 : 80;
  // The port is named only when not the scheme's default, for example "srv:8443" for https on
  // 8443.
  if (PortNumber() != portaPadrao) host += ":" + std::to_string(PortNumber());
  gerados.emplace_back("Host", host);
  // A media type that names its charset already (the facade's SOAP type
  // does) keeps it alone: a second charset parameter may be refused by a
  // strict server.
  if (!MimeType.empty())
    gerados.emplace_back("Content-Type", MimeType + (Charsets.empty() || NomeiaCharset(MimeType)
                                                         ? ""
                                                         : "; charset=" + Charsets));
  if (!Charsets.empty()) gerados.emplace_back("Accept-Charset", Charsets);
  if (!SOAPAction.empty())
    gerados.emplace_back("SOAPAction", "\"" + StringReplace(SOAPAction, "\"", "\"\"") + "\"");

  // The caller's lines are saved before clearing, then re-added after the generated ones unless
  // their name matches a generated header, so the generated value always wins.
  const std::vector<std::string> extras = FHeaderReq.Lines();
  FHeaderReq.Clear();
  for (const auto& [nome, valor] : gerados) FHeaderReq.AddHeader(nome, valor);
  for (const std::string& linha : extras) {
    const size_t p = linha.find(':');
    const std::string nome = Trim(linha.substr(0, p));
    bool gerado = false;
    for (const auto& g : gerados) gerado = gerado || SameText(g.first, nome);
    if (!gerado) FHeaderReq.AddText(linha);
  }
  return FHeaderReq.Text();
}

void TVEVuWinReqResp::AdjustForRedirection() {
  ++FRedirections;
  Rastro("AdjustForRedirection - " + std::to_string(FRedirections));
  // Anything after ';' in Location is dropped.
  std::string local = FHeaderResp.GetHeaderValue("Location");
  const size_t pv = local.find(';');
  if (pv != std::string::npos) local.erase(pv);
  local = Trim(local);
  Rastro("  Location: " + local);
  const bool absoluto = local.rfind("//", 0) == 0 || StartsText("www.", local) ||
                        local.find("://") != std::string::npos;
  if (absoluto) {
    URL(local);
  } else {
    const size_t barra = FURL.rfind('/');
    URL(FURL.substr(0, barra == std::string::npos ? FURL.size() : barra + 1) + local);
  }
  Data.clear();
  FHeaderReq.Clear();
  FHeaderResp.Clear();
  MimeType = "text/html";
  // 303 always switches to GET; 301 and 302 switch only a POST; 307 keeps the method.
  if (FHttpResultCode == 303 ||
      ((FHttpResultCode == 301 || FHttpResultCode == 302) && FMethod == "POST"))
    FMethod = "GET";
}

// The flags are set under the lock, so Abortar either sees this exchange running or finds nothing
// to stop.
void TVEVuWinReqResp::Execute(std::string& Resposta) {
  {
    std::lock_guard<std::mutex> lock(FMutexHandles);
    FExecutando = true;
    FAbortarPedido = false;
  }
  // The error state of a previous run is cleared before any step can record a new one.
  FUltimoErro = 0;
  FCodigoDetalhe = 0;
  FDetalheErro.clear();
  FRequisicaoEnviada = false;
  // Runs on both the normal and the exception path: marks the exchange finished under the lock,
  // then closes the handles.
  auto terminar = [this] {
    {
      std::lock_guard<std::mutex> lock(FMutexHandles);
      FExecutando = false;
    }
    CloseHandles();
  };
  try {
    Reset();
    for (;;) {
      OpenSession();
      OpenConnection();
      OpenRequest();
      Send();
      // Each attempt's reply replaces the previous one: a redirection's own
      // page must not stay mixed into the reply that follows it.
      Resposta.clear();
      Receive(Resposta);
      // The receive succeeded, so no internal error is reported with the status.
      FUltimoErro = 0;
      UpdateErrorCodes();
      const bool redirecionar = (FHttpResultCode == 301 || FHttpResultCode == 302 ||
                                 FHttpResultCode == 303 || FHttpResultCode == 307) &&
                                FRedirections < 10;
      if (!redirecionar) break;
      AdjustForRedirection();
      // Each redirected attempt opens new handles, since the host may have changed.
      CloseHandles();
    }
  } catch (...) {
    terminar();
    throw;
  }
  terminar();
}

void TVEVuWinReqResp::Execute(const std::string& ADados, std::string& Resposta) {
  Data = ADados;
  // Sending data always makes the request a POST.
  FMethod = "POST";
  Execute(Resposta);
}

// --- TVEVuCurlReqResp -------------------------------------------------------------

int TVEVuCurlReqResp::ReadStatusCode() {
  // 0 when no request handle exists.
  return FpRequest ? static_cast<int>(FpRequest->StatusHttp()) : 0;
}

bool TVEVuCurlReqResp::CreateSession() {
  // The session holds only settings; the libcurl handle is made per request in CreateRequest.
  auto sessao = std::make_unique<TSessao>();
  sessao->agente = UserAgentDoPrograma();
  // The proxy and its no-proxy list are copied only when a proxy host is set.
  if (!ProxyHost.empty()) {
    sessao->proxy = ProxyHostAndPort();
    sessao->semProxy = ListaSemProxy();
  }
  FpSession = std::move(sessao);
  return true;
}

bool TVEVuCurlReqResp::SetConnectionTimeOut() {
  if (!TVEVuWinReqResp::SetConnectionTimeOut()) return false;
  // A zero or negative TimeOut keeps the session's defaults; otherwise the same value limits both
  // connecting and inactivity.
  if (TimeOut > 0) {
    FpSession->conexaoMs = TimeOut;
    FpSession->inatividadeMs = TimeOut;
  }
  return true;
}

bool TVEVuCurlReqResp::SetConnectionSSL() {
  if (!TVEVuWinReqResp::SetConnectionSSL()) return false;
  // Reset on each session, so a previous run's choice never carries over.
  FpSession->tls = TCurlVersaoTLS{};  // what OpenSSL offers today: TLS 1.2 and 1.3
  // The choice applies only to https and when AplicaEscolhaTLS allows it.
  if (!UseSSL() || !AplicaEscolhaTLS()) return true;
  switch (SSLType) {
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3:
    case TSSLType::LT_TLSv1:
    case TSSLType::LT_TLSv1_1:
      // Refused rather than quietly replaced by a stronger one.
      DefinirUltimoErro(CodigoWinInet::OpcaoInvalida,
                        "Protocolo " + NomeDoProtocolo(SSLType) +
                            " recusado por ser inseguro; escolha TLS 1.2 ou superior");
      return false;
    case TSSLType::LT_TLSv1_2:
      // TLS 1.2 only caps the maximum version; LT_all, TLS 1.3 and SSHv2 keep the default range.
      FpSession->tls.maxima = CURL_SSLVERSION_MAX_TLSv1_2;
      break;
    case TSSLType::LT_all:
    case TSSLType::LT_TLSv1_3:
    case TSSLType::LT_SSHv2:
      break;
  }
  return true;
}

bool TVEVuCurlReqResp::CreateConnection() {
  if (!SessionActive()) return false;
  auto conexao = std::make_unique<TConexao>();
  conexao->host = Host();
  conexao->porta = PortNumber();
  FpConnection = std::move(conexao);
  return true;
}

bool TVEVuCurlReqResp::CreateRequest() {
  // Needs the connection made by CreateConnection.
  if (!FpConnection) return false;
  std::unique_ptr<TCurlHandle> req;
  try {
    req = std::make_unique<TCurlHandle>();
  } catch (const EVEVuException&) {
    DefinirUltimoErro(CodigoWinInet::ErroInterno);
    return false;
  }
  CURL* e = req->Easy();
  const std::string url =
      Prot() + "://" + FpConnection->host + ":" + std::to_string(FpConnection->porta) + URI();
  bool ok = req->DefinirURL(url) &&
            curl_easy_setopt(e, CURLOPT_USERAGENT, FpSession->agente.c_str()) == CURLE_OK &&
            req->DefinirProxy(FpSession->proxy, FpSession->semProxy) &&
            req->DefinirVersaoTLS(FpSession->tls);
  if (ok) {
    // POST sets no option here; its body is set in SendData. Methods other than GET, HEAD and POST
    // go out as a custom verb.
    if (Method() == "GET")
      ok = curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    else if (Method() == "HEAD")
      ok = curl_easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK;
    else if (Method() != "POST")
      ok = curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, Method().c_str()) == CURLE_OK;
  }
  // Any failing URL, agent, proxy, TLS or method option is reported as an invalid URL.
  if (!ok) {
    DefinirUltimoErro(CodigoWinInet::URLInvalida);
    return false;
  }
  req->DefinirPastaConfiancaExtra(PastaCertificadosConfiaveis);
  req->DefinirServidorEsperado(FpConnection->host);
  req->DefinirLimiteCorpo(TamanhoMaximoResposta);
  // Under the lock, an abort asked for before the handle is stored stops it at once; one asked for
  // later reaches it through InterromperTransferencia.
  std::lock_guard<std::mutex> lock(MutexHandles());
  if (AbortarPedido()) req->Abortar();
  FpRequest = std::move(req);
  // The read offset and the result belong to this request only.
  FLidos = 0;
  FResultado = TCurlResultado{};
  return true;
}

bool TVEVuCurlReqResp::SetConnectionCertificate() {
  if (!TVEVuWinReqResp::SetConnectionCertificate()) return false;
  // A client certificate is sent only over https and only when a certificate is set.
  if (!UseSSL() || !CertContext) return true;
  EVP_PKEY* chave = CertContext->AdquirirChavePrivada();
  if (!chave) {
    // A key that exists but cannot be acquired is told apart from a certificate with no key at
    // all.
    DefinirUltimoErro(CertContext->TemChavePrivada() ? CodigoWinInet::ChavePrivadaInacessivel
                                                     : CodigoWinInet::ChavePrivadaAusente);
    return false;
  }
  FpRequest->DefinirCertificadoCliente(CertContext->Cert(), chave);
  return true;
}

bool TVEVuCurlReqResp::SetConnectionSecurityFlags() {
  // The server certificate is always checked in full: no flag relaxes it.
  return TVEVuWinReqResp::SetConnectionSecurityFlags();
}

bool TVEVuCurlReqResp::SetProxyUser() {
  if (!TVEVuWinReqResp::SetProxyUser()) return false;
  // Handed to the proxy only, never to the server.
  if (Trim(ProxyUser).empty()) return true;
  // A blank password is passed as empty.
  return FpRequest->DefinirUsuarioProxy(ProxyUser, Trim(ProxyPass).empty() ? "" : ProxyPass);
}

bool TVEVuCurlReqResp::SetHeaderReq() {
  // Headers are built before the base traces them, so the log shows what is actually sent.
  BuildRequestHeaders();
  if (!TVEVuWinReqResp::SetHeaderReq()) return false;
  std::vector<std::string> linhas = HeaderReq().Lines();
  // Only our headers go out: none of libcurl's defaults.
  linhas.push_back("Accept:");
  linhas.push_back("Expect:");
  if (HeaderReq().GetHeaderValue("Content-Type").empty()) linhas.push_back("Content-Type:");
  if (!FpRequest->DefinirCabecalhos(linhas)) {
    DefinirUltimoErro(CodigoWinInet::ErroInterno);
    return false;
  }
  return true;
}

bool TVEVuCurlReqResp::SendData() {
  if (!TVEVuWinReqResp::SendData()) return false;
  // A body is set for every method other than GET and HEAD, or whenever it is non-empty; a GET
  // with a body keeps its verb through CUSTOMREQUEST.
  if ((Method() != "GET" && Method() != "HEAD") || !FBody.empty()) {
    if (Method() == "GET") curl_easy_setopt(FpRequest->Easy(), CURLOPT_CUSTOMREQUEST, "GET");
    if (!FpRequest->DefinirCorpo(FBody)) {
      DefinirUltimoErro(CodigoWinInet::ErroInterno);
      return false;
    }
  }
  // The whole transfer runs here; ReceiveResponse and ReadData only read what it stored.
  FResultado = FpRequest->Executar(FpSession->conexaoMs, FpSession->inatividadeMs);
  // Records whether the request may have reached the server.
  RegistrarEnvio(RequisicaoPodeTerChegado(FResultado));
  if (FResultado.codigo != CURLE_OK) {
    Rastro("  Falha: " + FResultado.mensagem);
    RegistrarFalha(FResultado);
    // Sending failed unless the server had begun to answer.
    if (!FResultado.statusRecebido) return false;
  }
  return true;
}

bool TVEVuCurlReqResp::ReceiveResponse() {
  if (!TVEVuWinReqResp::ReceiveResponse()) return false;
  // After a failed transfer the response headers are used only if they arrived complete.
  if (FResultado.codigo != CURLE_OK && !FResultado.cabecalhosCompletos) return false;
  HeaderResp().AddText(FpRequest->Cabecalhos());
  return true;
}

// Hands out the body already in memory in pieces of at most ASize bytes, FLidos being the offset.
// For 40000 bytes and 32768-byte blocks the calls return 32768, 7232 and then 0.
int TVEVuCurlReqResp::ReadData(char* ABuffer, int ASize) {
  if (!FpRequest) return -1;
  const std::string& corpo = FpRequest->Corpo();
  if (FLidos < corpo.size()) {
    const size_t n = std::min(corpo.size() - FLidos, static_cast<size_t>(ASize));
    corpo.copy(ABuffer, n, FLidos);
    FLidos += n;
    return static_cast<int>(n);
  }
  // Once the body is used up, a failed transfer returns -1, so Receive fails on a truncated reply.
  return FResultado.codigo == CURLE_OK ? 0 : -1;
}

// Released from the request out to the session.
void TVEVuCurlReqResp::FecharHandles() {
  FpRequest.reset();
  FpConnection.reset();
  FpSession.reset();
}

void TVEVuCurlReqResp::InterromperTransferencia() {
  // Only signals the running transfer; the handles are closed when Execute finishes.
  if (FpRequest) FpRequest->Abortar();
}

void TVEVuCurlReqResp::RegistrarFalha(const TCurlResultado& r) {
  // Routes the classification into this object's last-error fields.
  ClassificarFalhaCurl(r, [this](int codigo, std::string detalhe) {
    DefinirUltimoErro(codigo, std::move(detalhe));
  });
}

bool RequisicaoPodeTerChegado(const TCurlResultado& r) {
  if (r.codigo == CURLE_OK) return true;
  // TLS 1.3 lets the client send its request before the server has checked
  // the client's certificate; a refusal then comes as an alert, and the
  // request was never taken.
  if (r.alertaRecebido >= 0 && !r.statusRecebido && AlertaDeCertificadoCliente(r.alertaRecebido))
    return false;
  // Otherwise it may have arrived if libcurl began sending it.
  return r.requisicaoIniciada;
}

bool CodigoDeFalhaDeConexao(int codigoWinInet) {
  namespace C = CodigoWinInet;
  // True only for the eleven codes listed; ErroInterno, URLInvalida and every other code give
  // false.
  switch (codigoWinInet) {
    case C::TimeOut:
    case C::NomeNaoResolvido:
    case C::ConexaoFalhou:
    case C::ConexaoAbortada:
    case C::ConexaoRedefinida:
    case C::DataDoCertificadoInvalida:
    case C::NomeDoCertificadoInvalido:
    case C::CertificadoClienteExigido:
    case C::AutoridadeDesconhecida:
    case C::CanalSeguro:
    case C::CertificadoDoServidor:
      return true;
    default:
      return false;
  }
}

// Precedence: abort, timeout, body limit, header limit, then specific libcurl codes, then any TLS
// alert, then the remaining codes; each path calls definir exactly once and returns.
void ClassificarFalhaCurl(const TCurlResultado& r,
                          const std::function<void(int, std::string)>& definir) {
  // Local name matching the member, with the detail defaulting to empty so the system text is
  // used.
  auto DefinirUltimoErro = [&definir](int codigo, std::string detalhe = "") {
    definir(codigo, std::move(detalhe));
  };
  namespace C = CodigoWinInet;
  const std::string naoConfiavel = std::string(kCertificadoServidorNaoConfiavel) + ": ";
  if (r.abortado) return DefinirUltimoErro(C::Cancelada);
  if (r.tempoEsgotado) return DefinirUltimoErro(C::TimeOut);
  if (r.corpoExcedido)
    return DefinirUltimoErro(C::RespostaInvalida,
                             "Resposta do servidor recusada: maior que o limite de " +
                                 std::to_string(r.limiteCorpo) + " bytes");
  if (r.cabecalhoExcedido)
    return DefinirUltimoErro(C::RespostaInvalida,
                             "Resposta do servidor recusada: cabeçalhos HTTP grandes demais");
  switch (r.codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return DefinirUltimoErro(C::NomeNaoResolvido);
    case CURLE_COULDNT_CONNECT:
      return DefinirUltimoErro(C::ConexaoFalhou);
    case CURLE_URL_MALFORMAT:
      return DefinirUltimoErro(C::URLInvalida);
    case CURLE_UNSUPPORTED_PROTOCOL:
      // After the request went out, this is a reply that is not HTTP.
      return DefinirUltimoErro(r.requisicaoIniciada ? C::RespostaInvalida
                                                    : C::ProtocoloDesconhecido);
    case CURLE_PEER_FAILED_VERIFICATION: {
      const long v = r.verificacao;
      // With no verification error recorded, or a name mismatch, libcurl's own message is quoted,
      // since OpenSSL has no reason text to give.
      if (v == X509_V_OK || ErroDeNome(v))
        return DefinirUltimoErro(
            C::NomeDoCertificadoInvalido,
            naoConfiavel + "o nome do servidor não confere com o certificado (" + r.mensagem + ")");
      const std::string motivo = X509_verify_cert_error_string(v);
      if (ErroDeEmissorDesconhecido(v))
        return DefinirUltimoErro(
            C::AutoridadeDesconhecida,
            naoConfiavel + "emitido por autoridade desconhecida (" + motivo + ")");
      if (ErroDeData(v))
        return DefinirUltimoErro(C::DataDoCertificadoInvalida,
                                 naoConfiavel + "fora da validade (" + motivo + ")");
      return DefinirUltimoErro(C::CertificadoDoServidor, naoConfiavel + motivo);
    }
    case CURLE_SSL_CACERT_BADFILE:
      return DefinirUltimoErro(C::CertificadoDoServidor, naoConfiavel + r.mensagem);
    case CURLE_SSL_CERTPROBLEM:
      return DefinirUltimoErro(C::ChavePrivadaInacessivel);
    default:
      break;
  }
  if (r.alertaRecebido >= 0) {
    const std::string alerta = " (alerta TLS: " + r.alertaTexto + ")";
    // A client-certificate alert means the certificate was refused when one was sent, and demanded
    // when none was.
    if (AlertaDeCertificadoCliente(r.alertaRecebido))
      return r.certificadoClienteEnviado
                 ? DefinirUltimoErro(C::CanalSeguro,
                                     "Certificado digital recusado pelo servidor" + alerta)
                 : DefinirUltimoErro(C::CertificadoClienteExigido,
                                     "O servidor exige o certificado digital do cliente" + alerta);
    return DefinirUltimoErro(C::CanalSeguro, "Erro relacionado ao Canal Seguro" + alerta);
  }
  switch (r.codigo) {
    case CURLE_SSL_CONNECT_ERROR:
      return DefinirUltimoErro(C::CanalSeguro,
                               "Erro relacionado ao Canal Seguro (" + r.mensagem + ")");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // A connection reset by the peer is told apart from other send and receive failures.
      return DefinirUltimoErro(r.erroSO == ECONNRESET ? C::ConexaoRedefinida : C::ConexaoAbortada);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return DefinirUltimoErro(C::ConexaoAbortada);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return DefinirUltimoErro(C::RespostaInvalida);
    default:
      // Unlisted codes are internal errors quoting libcurl's message.
      return DefinirUltimoErro(C::ErroInterno,
                               "Erro interno na comunicação HTTP (" + r.mensagem + ")");
  }
}

}  // namespace nfe
