/*
 * Implements the class library's SOAP transport on top of THTTPSend. PrepararConexao copies the
 * facade's proxy, timeouts, trust folder and reply limit into a shared THTTPReqResp and installs
 * AoPostarIndy as its pre-post hook. Execute then posts FDataReq through that prepared object and
 * copies the status, error code and sent flag back, on success and on failure alike.
 * THTTPReqResp::Execute builds the default headers and lets the hook add the client certificate,
 * proxy credentials and MIME type before a single POST. Abortar swaps in a fresh request object
 * under FMutex, while an exchange in progress keeps the object it was given.
 */
#include "security/http_indy.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"

namespace nfe {

namespace {
// Kept per thread, so an error recorded by one exchange is read only by the thread that ran it; it
// is reset at the start of each Execute.
thread_local int ultimoErro = 0;
constexpr int kParametroInvalido = 87;
}  // namespace

int UltimoErroReqResp() { return ultimoErro; }

// The header name is the trimmed text before the first colon (a line with no colon is its own
// name), and names compare case-insensitively. Only the first match is replaced; with no match, or
// with substituir false, the line is appended. Example: "content-type: x" replaces "Content-Type:
// text/xml; charset=utf-8".
void TPedidoHTTP::AdicionarCabecalho(const std::string& linha, bool substituir) {
  const std::string nome = Trim(linha.substr(0, linha.find(':')));
  if (substituir) {
    for (auto& l : Cabecalhos) {
      if (SameText(Trim(l.substr(0, l.find(':'))), nome)) {
        l = linha;
        return;
      }
    }
  }
  Cabecalhos.push_back(linha);
}

// Reply, status and sent flag are reset before anything can throw, so a failed call never shows
// the previous exchange's values.
void THTTPReqResp::Execute(const std::string& Request, std::string& Response) {
  ultimoErro = 0;
  Response.clear();
  FStatus = 0;
  FHTTP.RequisicaoEnviada = false;
  TPedidoHTTP pedido;
  pedido.Cabecalhos.push_back("Content-Type: text/xml; charset=utf-8");
  if (!SoapAction.empty()) pedido.Cabecalhos.push_back("SOAPAction: \"" + SoapAction + "\"");
  // The hook runs before the THTTPSend is filled; the TPedidoHTTP it adjusts supplies the headers,
  // proxy credentials and client certificate below.
  if (OnBeforePost) OnBeforePost(*this, pedido);

  THTTPSend& h = FHTTP;
  h.Clear();
  // Proxy is split at its last colon: "proxy:3128" gives host "proxy" and port "3128". With no
  // colon the whole text is the host and the port is empty.
  const size_t doisPontos = Proxy.rfind(':');
  h.ProxyHost = Proxy.substr(0, doisPontos);
  h.ProxyPort = doisPontos == std::string::npos ? "" : Proxy.substr(doisPontos + 1);
  h.ProxyUser = pedido.ProxyUser;
  h.ProxyPass = pedido.ProxyPass;
  h.UserAgent = UserAgentDoPrograma();
  h.Protocol = "1.1";
  h.PortaNoHost = true;
  h.MimeType.clear();  // the Content-Type is among the headers
  h.Headers = pedido.Cabecalhos;
  h.CertContext = pedido.CertificadoCliente;
  // Clearing PFX makes THTTPSend take the client certificate from CertContext, when one is set.
  h.PFX.clear();
  h.PastaCertificadosConfiaveis = PastaCertificadosConfiaveis;
  h.TamanhoMaximoResposta = TamanhoMaximoResposta;
  // One time-out serves the whole request, the largest of the three; for example, 5000, 5000 and
  // 8000 give 8000 ms.
  h.Timeout = std::max({ConnectTimeout, SendTimeout, ReceiveTimeout});
  h.Document = Request;
  const bool ok = h.HTTPMethod("POST", URL);
  FStatus = h.ResultCode;
  // The status is stored before throwing, so the caller can read it after a failed exchange.
  if (!ok) {
    ultimoErro = h.LastError;
    throw EVEVuException(h.LastErrorDesc);
  }
  Response = h.Document;
}

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL& aDFeSSL)
    : TDFeSSLHttpClass(aDFeSSL), FIndyReqResp(std::make_shared<THTTPReqResp>()) {}

TDFeHttpIndy::~TDFeHttpIndy() = default;

// The pointer is read under FMutex because Abortar may replace it from another thread; the copy
// keeps the object alive.
std::shared_ptr<THTTPReqResp> TDFeHttpIndy::IndyReqResp() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FIndyReqResp;
}

void TDFeHttpIndy::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  // The object prepared here is held in FPreparado, so Execute posts through this one even if
  // Abortar swaps in another in between.
  FPreparado = IndyReqResp();
  THTTPReqResp* req = FPreparado.get();
  // Proxy settings are copied only when a proxy host is configured.
  if (!FpDFeSSL->ProxyHost().empty()) {
    req->Proxy = FpDFeSSL->ProxyHost() + ":" + FpDFeSSL->ProxyPort();
    req->UserName = FpDFeSSL->ProxyUser();
    req->Password = FpDFeSSL->ProxyPass();
  }
  req->URL = URL;
  req->UseUTF8InHeader = true;
  // The MIME type is kept on this class for the hook to apply at post time.
  FMimeType = MimeType;
  req->SoapAction = SoapAction;
  req->ConnectTimeout = FpDFeSSL->TimeOut();
  req->SendTimeout = FpDFeSSL->TimeOut();
  req->ReceiveTimeout = FpDFeSSL->TimeOut();
  req->PastaCertificadosConfiaveis = FpDFeSSL->PastaCertificadosConfiaveis();
  req->TamanhoMaximoResposta = FpDFeSSL->TamanhoMaximoResposta();
  // The hook captures this, so it points at this transport for as long as the request object keeps
  // it.
  req->OnBeforePost = [this](THTTPReqResp& r, TPedidoHTTP& p) { AoPostarIndy(r, p); };
}

void TDFeHttpIndy::AoPostarIndy(THTTPReqResp& req, TPedidoHTTP& pedido) {
  if (FpDFeSSL->UseCertificateHTTP()) {
    pedido.CertificadoCliente = FpDFeSSL->CertContextWinApi();
    // With no context from the facade, the exchange stops here, with the fixed code 87 in the
    // message, before the request is configured.
    if (!pedido.CertificadoCliente)
      throw RUROdUZiZarivadev("Erro ao ajustar INTERNET_OPTION_CLIENT_CERT_CONTEXT: " +
                              std::to_string(kParametroInvalido));
  }
  // The server's certificate is always verified in full: no flag here
  // relaxes revocation, authority, usage, name or date checks.
  if (!Trim(FpDFeSSL->ProxyUser()).empty()) {
    pedido.ProxyUser = FpDFeSSL->ProxyUser();
    if (!Trim(FpDFeSSL->ProxyPass()).empty()) pedido.ProxyPass = FpDFeSSL->ProxyPass();
  }
  // Replacing the header keeps a single Content-Type instead of adding a second one after the
  // text/xml default.
  if (!FMimeType.empty()) pedido.AdicionarCabecalho("Content-Type: " + FMimeType, true);
  req.CheckContentType();
}

void TDFeHttpIndy::Execute() {
  TDFeSSLHttpClass::Execute();
  // Moving out of FPreparado means each prepared object serves a single Execute.
  std::shared_ptr<THTTPReqResp> req = std::move(FPreparado);
  // A reply's own status is kept, so an error page never passes for an
  // answer; no body at all reads as no answer.
  auto codigos = [&] {
    // Gathers this thread's error code, the status and the sent flag; an empty body gives status 0
    // whatever status line arrived.
    FpInternalErrorCode = UltimoErroReqResp();
    FpHTTPResultCode = FDataResp.empty() ? 0 : req->StatusHttp();
    FpRequisicaoEnviada = req->RequisicaoEnviada();
  };
  FUltimoErro.clear();
  try {
    req->Execute(FDataReq, FDataResp);
  } catch (const std::exception& e) {
    FUltimoErro = e.what();
    codigos();
    // The error text is saved for LastErrorDesc and the codes are set before the exception goes on
    // to the caller.
    throw;
  }
  codigos();
}

void TDFeHttpIndy::Abortar() {
  // The exchange in progress ends, and the next one gets a fresh request
  // object; the old one is released by whoever uses it last.
  std::shared_ptr<THTTPReqResp> antigo;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    antigo = std::move(FIndyReqResp);
    FIndyReqResp = std::make_shared<THTTPReqResp>();
  }
  // The old object is aborted outside the lock; its CloseSocket is permanent, so it refuses every
  // later exchange.
  antigo->Abortar();
}

}  // namespace nfe
