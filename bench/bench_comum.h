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
inline void AssinaturaRSA2048(benchmark::State& state) {
  std::unique_ptr<EVP_PKEY, DeleterFromFn<EVP_PKEY_free>> chave(EVP_RSA_gen(2048));
  if (!chave) {
    state.SkipWithError("key generation failed");
    return;
  }
  const std::string assinado(620, 'x');
  unsigned char assinatura[512];
  for (auto _ : state) {
    std::unique_ptr<EVP_MD_CTX, DeleterFromFn<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    size_t tamanho = sizeof assinatura;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), assinatura, &tamanho,
                       reinterpret_cast<const unsigned char*>(assinado.data()),
                       assinado.size()) != 1) {
      state.SkipWithError("signing failed");
      break;
    }
    benchmark::DoNotOptimize(assinatura);
  }
}

}  // namespace nfe::bench
