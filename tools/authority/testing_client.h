#pragma once
// A plain libcurl client for the stand-in's own tests and benchmark: the
// merchant's certificate, the test CA as the only trust, nothing of ours in
// between.
#include <curl/curl.h>

#include <string>

namespace nfe::authority {

struct TPlainPost {
  std::string url;
  std::string body;
  std::string action;                 // put in the Content-Type as SOAP 1.2 does
  std::string clientCert, clientKey;  // PEM files; "" sends none
  std::string caFile;                 // trust; "" trusts nothing
  long timeoutMs = 10000;
  long sslVersion = CURL_SSLVERSION_DEFAULT;  // CURLOPT_SSLVERSION
  bool followRedirects = false;               // and post again to the new place
};

struct TPlainReply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string location;  // of a redirect
  std::string error;
};

TPlainReply PlainPost(const TPlainPost& post);

// A SOAP 1.2 request envelope as our client sends it: the message inside
// nfeDadosMsg of the service's namespace.
std::string RequestEnvelope(const std::string& operation, const std::string& message);

}  // namespace nfe::authority
