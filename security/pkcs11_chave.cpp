// The engine interface is deprecated in OpenSSL 3 but is the route Debian 12
// ships for PKCS#11 keys; keep its declarations without the warnings.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "security/pkcs11_chave.h"

#include <map>
#include <mutex>

#include <openssl/engine.h>
#include <openssl/err.h>

#include "security/cert_store.h"
#include "security/openssl_init.h"

namespace nfe {

namespace {

#ifndef NFE_PKCS11_ENGINE
#define NFE_PKCS11_ENGINE "/usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so"
#endif

struct EngineDeleter {
  void operator()(ENGINE* e) const noexcept {
    ENGINE_finish(e);
    ENGINE_free(e);
  }
};
using EnginePtr = std::unique_ptr<ENGINE, EngineDeleter>;

// One engine per PKCS#11 library for the life of the process; the engine
// keeps the token session, so it is shared and used under the lock.
std::mutex& TravaEngines() {
  static std::mutex m;
  return m;
}

ENGINE* EngineDoModulo(const std::string& modulo) {
  static std::map<std::string, EnginePtr> engines;
  auto it = engines.find(modulo);
  if (it != engines.end()) return it->second.get();
  ENGINE* e = ENGINE_by_id("dynamic");
  if (!e) return nullptr;
  if (!ENGINE_ctrl_cmd_string(e, "SO_PATH", NFE_PKCS11_ENGINE, 0) ||
      !ENGINE_ctrl_cmd_string(e, "ID", "pkcs11", 0) ||
      !ENGINE_ctrl_cmd_string(e, "LIST_ADD", "1", 0) ||
      !ENGINE_ctrl_cmd_string(e, "LOAD", nullptr, 0) ||
      !ENGINE_ctrl_cmd_string(e, "MODULE_PATH", modulo.c_str(), 0) || !ENGINE_init(e)) {
    ENGINE_free(e);
    return nullptr;
  }
  return engines.emplace(modulo, EnginePtr(e)).first->second.get();
}

}  // namespace

EvpPkeyPtr CarregarChavePkcs11(const std::string& modulo, const std::string& uri,
                               std::string_view pin, uint32_t& erro) {
  GarantirOpenSSLInicializado();
  std::lock_guard<std::mutex> lock(TravaEngines());
  erro = 0;
  ENGINE* e = EngineDoModulo(modulo);
  if (!e) {
    ERR_clear_error();
    erro = CodigoErroCrypt::ProvedorNaoEncontrado;
    return nullptr;
  }
  TBytesSeguros pinZ{std::string(pin)};
  if (!ENGINE_ctrl_cmd_string(e, "PIN", pinZ.str().c_str(), 0)) {
    ERR_clear_error();
    erro = CodigoErroCrypt::PinErrado;
    return nullptr;
  }
  EvpPkeyPtr chave(ENGINE_load_private_key(e, uri.c_str(), nullptr, nullptr));
  // Forget the PIN in the engine; the key object keeps its own session.
  ENGINE_ctrl_cmd_string(e, "PIN", "", 0);
  if (!chave) {
    unsigned long code = ERR_peek_last_error();
    std::string texto = seg::ErroOpenSSL();
    // The engine reports a refused login as a PIN failure.
    erro = (texto.find("PIN") != std::string::npos || texto.find("login") != std::string::npos ||
            texto.find("Login") != std::string::npos || code == 0)
               ? CodigoErroCrypt::PinErrado
               : CodigoErroCrypt::KeysetNaoAbre;
    if (texto.find("LOCKED") != std::string::npos) erro = CodigoErroCrypt::PinBloqueado;
  }
  return chave;
}

}  // namespace nfe
