#include "platform/secure_bytes.h"

#include <openssl/crypto.h>

namespace nfe {

// OPENSSL_cleanse is not optimised away like a plain memset would be.
void TBytesSeguros::Limpar() {
  if (!valor_.empty()) OPENSSL_cleanse(valor_.data(), valor_.size());
  valor_.clear();
}

}  // namespace nfe
