#include "security/openssl_init.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <mutex>

#include "platform/exceptions.h"

namespace nfe {

namespace {
// Loaded for the life of the process; given back at exit, before OpenSSL's
// own clean-up (which was registered first and so runs after).
struct TProvedores {
  OSSL_PROVIDER* padrao = nullptr;
  OSSL_PROVIDER* legado = nullptr;
  ~TProvedores() {
    if (legado) OSSL_PROVIDER_unload(legado);
    if (padrao) OSSL_PROVIDER_unload(padrao);
  }
};
}  // namespace

void GarantirOpenSSLInicializado() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    // Loading "legacy" alone would hide the default algorithms, so both are
    // loaded explicitly.
    static TProvedores provedores;
    provedores.padrao = OSSL_PROVIDER_load(nullptr, "default");
    provedores.legado = OSSL_PROVIDER_load(nullptr, "legacy");
    ok = provedores.padrao != nullptr && provedores.legado != nullptr;
  });
  if (!ok)
    throw RUROdUZiZarivadev("Falha ao carregar os provedores \"default\" e \"legacy\" do OpenSSL");
}

}  // namespace nfe
