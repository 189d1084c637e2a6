// The engine interface is deprecated in OpenSSL 3 but is the route Debian 12
// ships for PKCS#11 keys; keep its declarations without the warnings.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "security/pkcs11_chave.h"

#include <dlfcn.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <p11-kit-1/p11-kit/pkcs11.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/encoding.h"
#include "platform/text.h"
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
  // Not yet initialised: only freed if a step fails.
  std::unique_ptr<ENGINE, DeleterFromFn<ENGINE_free>> e(ENGINE_by_id("dynamic"));
  if (!e) return nullptr;
  if (!ENGINE_ctrl_cmd_string(e.get(), "SO_PATH", NFE_PKCS11_ENGINE, 0) ||
      !ENGINE_ctrl_cmd_string(e.get(), "ID", "pkcs11", 0) ||
      !ENGINE_ctrl_cmd_string(e.get(), "LIST_ADD", "1", 0) ||
      !ENGINE_ctrl_cmd_string(e.get(), "LOAD", nullptr, 0) ||
      !ENGINE_ctrl_cmd_string(e.get(), "MODULE_PATH", modulo.c_str(), 0) || !ENGINE_init(e.get()))
    return nullptr;
  return engines.emplace(modulo, EnginePtr(e.release())).first->second.get();
}

std::string ParteDaUri(const std::string& uri, const std::string& nome) {
  size_t p = uri.find(nome + "=");
  if (p == std::string::npos) return {};
  p += nome.size() + 1;
  size_t fim = uri.find_first_of(";?", p);
  std::string v = uri.substr(p, fim == std::string::npos ? std::string::npos : fim - p);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size()) {
      out.push_back(static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// The engine keeps an earlier login and would accept any PIN afterwards, so
// the PIN is checked with the token itself: log out, log in with it.
uint32_t VerificarPin(const std::string& modulo, const std::string& uri, std::string_view pin) {
  void* lib = dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return CodigoErroCrypt::ProvedorNaoEncontrado;
  struct Fechar {
    void* l;
    ~Fechar() { dlclose(l); }
  } fechar{lib};
  auto obter = reinterpret_cast<CK_C_GetFunctionList>(dlsym(lib, "C_GetFunctionList"));
  CK_FUNCTION_LIST_PTR f = nullptr;
  if (!obter || obter(&f) != CKR_OK || !f) return CodigoErroCrypt::ProvedorNaoEncontrado;
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  CK_RV rv = f->C_Initialize(&args);
  if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
    return CodigoErroCrypt::ProvedorNaoEncontrado;
  const std::string rotulo = ParteDaUri(uri, "token");
  CK_ULONG n = 0;
  if (f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0)
    return CodigoErroCrypt::KeysetNaoAbre;
  std::vector<CK_SLOT_ID> slots(n);
  if (f->C_GetSlotList(CK_TRUE, slots.data(), &n) != CKR_OK) return CodigoErroCrypt::KeysetNaoAbre;
  for (CK_ULONG i = 0; i < n; ++i) {
    CK_TOKEN_INFO info{};
    if (f->C_GetTokenInfo(slots[i], &info) != CKR_OK) continue;
    std::string label(reinterpret_cast<const char*>(info.label), sizeof info.label);
    label.erase(label.find_last_not_of(' ') + 1);
    if (!rotulo.empty() && label != rotulo) continue;
    CK_SESSION_HANDLE sessao = 0;
    if (f->C_OpenSession(slots[i], CKF_SERIAL_SESSION, nullptr, nullptr, &sessao) != CKR_OK)
      return CodigoErroCrypt::KeysetNaoAbre;
    f->C_Logout(sessao);
    std::string p(pin);
    rv = f->C_Login(sessao, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(p.data()), p.size());
    OPENSSL_cleanse(p.data(), p.size());
    f->C_CloseSession(sessao);
    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) return 0;
    if (rv == CKR_PIN_LOCKED) return CodigoErroCrypt::PinBloqueado;
    if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE)
      return CodigoErroCrypt::PinErrado;
    return CodigoErroCrypt::Falha;
  }
  return CodigoErroCrypt::KeysetNaoAbre;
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
  erro = VerificarPin(modulo, uri, pin);
  if (erro != 0) return nullptr;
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
