/*
 * Implements THTTPSend, a single-request HTTP client over libcurl that reports WinInet-style error
 * codes. HTTPMethod splits the URL and configures a TCurlHandle with the proxy, HTTP version, TLS
 * range, method, headers, body, client certificate, trust folder, expected server name and body
 * limit. It runs the request once and, on success, replaces Document and Headers with the reply.
 * CloseSocket may be called from another thread: mutex_ guards executando_, abortar_, fechado_ and
 * ativo_. An abort therefore reaches the running handle, or makes the handle abort as soon as it
 * is registered. A permanent close sets fechado_, which every later HTTPMethod turns into an
 * immediate abort.
 */
#include "security/http_send.h"

#include "platform/text.h"
#include "security/win_req_resp.h"

namespace nfe {

namespace {

struct TPartesURL {
  std::string prot, host, porta, caminho;
};

TPartesURL DividirURL(const std::string& url) {
  TPartesURL p;
  std::string resto = url;
  p.prot = "http";
  const size_t esquema = resto.find("://");
  if (esquema != std::string::npos) {
    p.prot = LowerCase(resto.substr(0, esquema));
    resto = resto.substr(esquema + 3);
  }
  const size_t fimHost = resto.find_first_of("/?");
  std::string hostPorta = resto.substr(0, fimHost);
  p.caminho = fimHost == std::string::npos ? "/" : resto.substr(fimHost);
  const size_t arroba = hostPorta.rfind('@');
  if (arroba != std::string::npos) hostPorta.erase(0, arroba + 1);
  const size_t doisPontos = hostPorta.rfind(':');
  p.host = hostPorta.substr(0, doisPontos);
  if (doisPontos != std::string::npos) p.porta = hostPorta.substr(doisPontos + 1);
  if (p.porta.empty()) p.porta = p.prot == "https" ? "443" : "80";
  return p;
}

}  // namespace

THTTPSend::THTTPSend() = default;
THTTPSend::~THTTPSend() = default;

// Only the per-request fields reset; proxy, certificate, TLS and time-out settings are left as
// they are.
void THTTPSend::Clear() {
  Headers.clear();
  Document.clear();
  ResultCode = 0;
  MimeType = "text/html";
}

// paraSempre can set fechado_ but never clears it. With no request running nothing else happens;
// during one, abortar_ is set and the handle, if already registered, is aborted.
void THTTPSend::CloseSocket(bool paraSempre) {
  std::lock_guard<std::mutex> lock(mutex_);
  fechado_ = fechado_ || paraSempre;
  if (!executando_) return;
  abortar_ = true;
  if (ativo_) ativo_->Abortar();
}

// CertContext is used only when no PFX bytes are given, and then a missing private key fails the
// call. Empty PFX with no context needs no client certificate and succeeds.
bool THTTPSend::DefinirCertificadoCliente(TCurlHandle& h) {
  if (PFX.empty() && CertContext) {
    EVP_PKEY* chave = CertContext->AdquirirChavePrivada();
    if (!chave) return false;
    h.DefinirCertificadoCliente(CertContext->Cert(), chave);
    return true;
  }
  if (PFX.empty()) return true;
  // The imported store and chosen certificate are cached against the PFX bytes. pfxLido_ is
  // emptied before the import, so a failed import is retried on the next call. The first
  // certificate with a private key is chosen.
  if (PFX != pfxLido_ || !certCliente_) {
    certCliente_.reset();
    storeCliente_ = PFXImportCertStore(PFX, KeyPassword.str());
    pfxLido_.clear();
    if (!storeCliente_) return false;
    for (auto& c : storeCliente_->Certificados())
      if (!certCliente_ && c->TemChavePrivada()) certCliente_ = c;
    if (!certCliente_) return false;
    pfxLido_ = PFX;
  }
  EVP_PKEY* chave = certCliente_->AdquirirChavePrivada();
  if (!chave) return false;
  h.DefinirCertificadoCliente(certCliente_->Cert(), chave);
  return true;
}

bool THTTPSend::HTTPMethod(const std::string& Method, const std::string& URL) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    executando_ = true;
    // A permanent close already in place becomes a pending abort for this request.
    abortar_ = fechado_;
  }
  // TFim clears the running flag and the handle pointer on every return path.
  struct TFim {
    THTTPSend* eu;
    ~TFim() {
      std::lock_guard<std::mutex> lock(eu->mutex_);
      eu->executando_ = false;
      eu->ativo_ = nullptr;
    }
  } fim{this};
  ResultCode = 0;
  LastError = 0;
  LastErrorDesc.clear();
  RequisicaoEnviada = false;
  // Records a WinInet-style code with its text and returns false, so each failure is a single
  // return.
  auto falhar = [this](int codigo, const std::string& detalhe = "") {
    LastError = codigo;
    LastErrorDesc = TextoErroWinInet(codigo, detalhe);
    return false;
  };
  const TPartesURL partes = DividirURL(URL);
  // Only http and https are accepted; anything else fails before a handle is made.
  if (partes.prot != "http" && partes.prot != "https")
    return falhar(CodigoWinInet::ProtocoloDesconhecido);

  TCurlHandle h;
  CURL* e = h.Easy();
  const std::string metodo = UpperCase(Method);
  // The destination always carries an explicit port, including a default one.
  const std::string destino =
      partes.prot + "://" + partes.host + ":" + partes.porta + partes.caminho;
  std::string proxy;
  if (!ProxyHost.empty()) proxy = ProxyHost + (ProxyPort.empty() ? "" : ":" + ProxyPort);
  // Chained with &&, so the first failing setting skips the rest; every such failure reports
  // URLInvalida.
  bool ok = h.DefinirURL(destino) &&
            curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent.c_str()) == CURLE_OK &&
            h.DefinirProxy(proxy) &&
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                             Protocol == "1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1) ==
                CURLE_OK &&
            h.DefinirVersaoTLS(VersaoTLS);
  // Handed to the proxy only, never to the server.
  if (ok && !Trim(ProxyUser).empty()) ok = h.DefinirUsuarioProxy(ProxyUser, ProxyPass);
  if (ok) {
    if (metodo == "GET")
      ok = curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    else if (metodo == "HEAD")
      ok = curl_easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK;
    else if (metodo != "POST")
      ok = curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, metodo.c_str()) == CURLE_OK;
  }
  if (!ok) return falhar(CodigoWinInet::URLInvalida);

  // Unless asked, the host goes without its port, as this client has
  // always sent it.
  const bool portaPadrao = partes.porta == (partes.prot == "https" ? "443" : "80");
  std::vector<std::string> linhas = {"Host: " + partes.host +
                                     (PortaNoHost && !portaPadrao ? ":" + partes.porta : "")};
  if (!Document.empty() && !MimeType.empty()) linhas.push_back("Content-Type: " + MimeType);
  for (const std::string& l : Headers) linhas.push_back(l);
  // In libcurl an empty header value removes the library's own header of that name; removing
  // Expect also avoids the 100-continue wait.
  linhas.push_back("Accept:");
  linhas.push_back("Expect:");
  if (Document.empty() || MimeType.empty()) linhas.push_back("Content-Type:");
  if (!h.DefinirCabecalhos(linhas)) return falhar(CodigoWinInet::ErroInterno);
  // A body is set for every method but GET and HEAD, and for those too when Document is not empty;
  // a GET with a body keeps its verb through a custom request.
  if ((metodo != "GET" && metodo != "HEAD") || !Document.empty()) {
    if (metodo == "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
    if (!h.DefinirCorpo(Document)) return falhar(CodigoWinInet::ErroInterno);
  }
  // The client certificate is set up only for https; a failure reports an inaccessible private
  // key.
  if (partes.prot == "https" && !DefinirCertificadoCliente(h))
    return falhar(CodigoWinInet::ChavePrivadaInacessivel);
  h.DefinirPastaConfiancaExtra(PastaCertificadosConfiaveis);
  h.DefinirServidorEsperado(partes.host);
  h.DefinirLimiteCorpo(TamanhoMaximoResposta);

  {
    // Registering the handle and checking abortar_ under one lock means a CloseSocket that came
    // before registration still aborts this request.
    std::lock_guard<std::mutex> lock(mutex_);
    ativo_ = &h;
    if (abortar_) h.Abortar();
  }
  // A negative time-out counts as zero, and the same value goes to both limits that Executar
  // takes.
  const long tempo = Timeout > 0 ? Timeout : 0;
  const TCurlResultado r = h.Executar(tempo, tempo);
  // Whether the request may have reached the server is taken from the curl result, failure
  // included.
  RequisicaoEnviada = RequisicaoPodeTerChegado(r);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ativo_ = nullptr;
  }
  // The status is kept even when the request failed.
  ResultCode = static_cast<int>(h.StatusHttp());
  // A reply cut short is no exchange: its half body must not pass for the
  // authority's answer.
  if (r.codigo != CURLE_OK) {
    // ClassificarFalhaCurl maps the curl result to a code and detail, which are recorded through
    // falhar.
    ClassificarFalhaCurl(r, [&](int codigo, std::string detalhe) { falhar(codigo, detalhe); });
    return false;
  }
  Document = std::move(h.Corpo());
  Headers.clear();
  // Reply header lines are split on newline, with a trailing carriage return and empty lines
  // removed.
  for (const std::string& l : Split(h.Cabecalhos(), '\n')) {
    std::string linha = l;
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (!linha.empty()) Headers.push_back(linha);
  }
  return true;
}

}  // namespace nfe
