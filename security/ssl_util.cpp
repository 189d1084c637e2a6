#include "security/ssl_util.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <ctime>

namespace nfe {

void TBytesSeguros::Limpar() {
  if (!valor_.empty()) OPENSSL_cleanse(valor_.data(), valor_.size());
  valor_.clear();
}

namespace seg {

TDateTime DataHoraLocalDeUnix(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm lt {};
  localtime_r(&t, &lt);
  // Seconds of the local wall clock counted from the Unix epoch.
  int64_t local = unixSeconds + lt.tm_gmtoff;
  return UnixToDateTime(local);
}

std::string ErroOpenSSL() {
  std::string out;
  unsigned long e;
  char buf[256];
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

}  // namespace seg
}  // namespace nfe
