/*
 * Sends one SOAP request over HTTPS with libcurl and returns the outcome without interpreting it.
 * PlainPost builds the Content-Type from the action and checks peer and host against the given CA
 * file only. It optionally sends a client certificate and follows redirects, then gathers the
 * body, HTTP status, redirect target and error text into TPlainReply. RequestEnvelope builds the
 * SOAP 1.2 body such a post carries.
 */
#include "tools/authority/testing_client.h"

#include <memory>

#include "platform/deleter_from_fn.h"
#include "tools/authority/authority_services.h"

namespace nfe::authority {

namespace {

// libcurl write callback: appends each chunk to the std::string set as WRITEDATA. Returning fewer
// bytes than received would make libcurl abort the transfer.
size_t Anexar(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

}  // namespace

TPlainReply PlainPost(const TPlainPost& post) {
  // Global init runs once per process through the function-local static; if it failed, every call
  // returns CURLE_FAILED_INIT without trying.
  static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  TPlainReply r;
  if (!iniciado) {
    r.code = CURLE_FAILED_INIT;
    return r;
  }
  std::unique_ptr<CURL, DeleterFromFn<curl_easy_cleanup>> curl(curl_easy_init());
  std::unique_ptr<curl_slist, DeleterFromFn<curl_slist_free_all>> cabecalhos;
  std::string tipo = "Content-Type: application/soap+xml; charset=utf-8";
  if (!post.action.empty()) tipo += "; action=\"" + post.action + "\"";
  cabecalhos.reset(curl_slist_append(nullptr, tipo.c_str()));
  char erro[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, post.url.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, post.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(post.body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Anexar);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, post.timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty caFile points libcurl at an empty bundle, and the CA path is cleared, so no authority
  // is trusted and server verification fails.
  curl_easy_setopt(c, CURLOPT_CAINFO, post.caFile.empty() ? "/dev/null" : post.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, post.sslVersion);
  if (post.followRedirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // POSTREDIR keeps the method and body on 301, 302 and 303, so the redirected request is still
    // a POST.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  }
  if (!post.clientCert.empty()) {
    curl_easy_setopt(c, CURLOPT_SSLCERT, post.clientCert.c_str());
    curl_easy_setopt(c, CURLOPT_SSLKEY, post.clientKey.c_str());
  }
  r.code = curl_easy_perform(c);
  // Status and redirect target are read even after a failed transfer; the status stays 0 when no
  // response arrived. REDIRECT_URL gives the Location even when redirects are not followed.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  char* local = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &local) == CURLE_OK && local) r.location = local;
  // The error buffer's detail is preferred; without it, libcurl's generic text for the code is
  // used.
  r.error = erro[0] ? erro : curl_easy_strerror(r.code);
  return r;
}

// The message is inserted verbatim, not escaped, so it must already be XML; the default namespace
// of nfeDadosMsg comes from ServiceNamespace.
std::string RequestEnvelope(const std::string& operation, const std::string& message) {
  return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
         "<nfeDadosMsg xmlns=\"" +
         ServiceNamespace(operation) + "\">" + message +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

}  // namespace nfe::authority
