#pragma once
// What several benchmark programs share: the merchant certificate they sign
// with, and one raw RSA-2048 signature as the yardstick every signing
// measurement is compared with in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/deleter_from_fn.h"
#include "platform/files.h"

namespace nfe::bench {

// A self-signed RSA-2048 merchant certificate (CNPJ 11222333000181) in a PFX
// with password "bench", made once per program.
inline const std::string& PfxDeTeste() {
  static const std::string pfx = [] {
    char modelo[] = "/tmp/nfe_bench_XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
    const std::string d = modelo;
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/C=BR/CN=EMPRESA TESTE "
        "LTDA:11222333000181' -keyout " +
        d + "/k.pem -out " + d + "/c.pem 2>/dev/null && openssl pkcs12 -export -inkey " + d +
        "/k.pem -in " + d + "/c.pem -passout pass:bench -out " + d + "/c.pfx 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl");
    return LerArquivo(d + "/c.pfx");
  }();
  return pfx;
}

// One RSA-2048 / SHA-1 signature of a SignedInfo-sized text, straight
// through OpenSSL.
class TAssinaturaRSA2048 {
 public:
  TAssinaturaRSA2048() : chave_(EVP_RSA_gen(2048)) {}
  bool Pronta() const { return chave_ != nullptr; }
  bool Assinar() {
    std::unique_ptr<EVP_MD_CTX, DeleterFromFn<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    size_t tamanho = sizeof assinatura_;
    const bool ok =
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave_.get()) == 1 &&
        EVP_DigestSign(ctx.get(), assinatura_, &tamanho,
                       reinterpret_cast<const unsigned char*>(assinado_.data()),
                       assinado_.size()) == 1;
    benchmark::DoNotOptimize(assinatura_);
    return ok;
  }

 private:
  std::unique_ptr<EVP_PKEY, DeleterFromFn<EVP_PKEY_free>> chave_;
  const std::string assinado_ = std::string(620, 'x');
  unsigned char assinatura_[512];
};

inline void AssinaturaRSA2048(benchmark::State& state) {
  TAssinaturaRSA2048 rsa;
  if (!rsa.Pronta()) {
    state.SkipWithError("key generation failed");
    return;
  }
  for (auto _ : state) {
    if (!rsa.Assinar()) {
      state.SkipWithError("signing failed");
      break;
    }
  }
}

}  // namespace nfe::bench
