#include "security/openssl_init.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <mutex>

#include "platform/exceptions.h"

namespace nfe {

void GarantirOpenSSLInicializado() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    // Loading "legacy" alone would hide the default algorithms, so both are
    // loaded explicitly; they stay loaded for the life of the process.
    OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* leg = OSSL_PROVIDER_load(nullptr, "legacy");
    ok = def != nullptr && leg != nullptr;
  });
  if (!ok)
    throw RUROdUZiZarivadev("Falha ao carregar os provedores \"default\" e \"legacy\" do OpenSSL");
}

}  // namespace nfe
