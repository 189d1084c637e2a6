/*
 * Drains the OpenSSL error queue into one text, joining each entry's message with "; ".
 */
#include "security/ssl_util.h"

#include <openssl/err.h>

namespace nfe {

namespace seg {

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
