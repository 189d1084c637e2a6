// Signing the 10-item NFC-e through each signer family, with each one's time
// as a ratio of the libxml2 signer's (measured first, in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "security/dfe_ssl.h"

namespace {

using nfe::TSSLCryptLib;
using nfe::TSSLXmlSignLib;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string Ler(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A self-signed RSA-2048 merchant certificate in a PFX, made once.
const std::string& PfxDeTeste() {
  // Built once, on the first call; later calls return the same bytes.
  static const std::string pfx = [] {
    char modelo[] = "/tmp/nfe_bench_XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
    const std::string d = modelo;
    // Makes a key and a 30-day certificate, then exports both to a PKCS#12 file protected by
    // "bench", the password Preparar gives.
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/C=BR/CN=EMPRESA TESTE "
        "LTDA:11222333000181' -keyout " +
        d + "/k.pem -out " + d + "/c.pem 2>/dev/null && openssl pkcs12 -export -inkey " + d +
        "/k.pem -in " + d + "/c.pem -passout pass:bench -out " + d + "/c.pfx 2>/dev/null";
    // A non-zero exit from either openssl step throws, and the static is left unset.
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl");
    return Ler(d + "/c.pfx");
  }();
  return pfx;
}

// NFE_SOURCE_DIR comes from the build, and the invoice is read once for every benchmark.
const std::string& NFCe() {
  static const std::string nfce =
      Ler(std::string(NFE_SOURCE_DIR) + "/security/testdata/nfce_10_itens.xml");
  return nfce;
}

// The families and password are set before the PFX data and the load, so the certificate loads
// with the chosen families.
void Preparar(nfe::TDFeSSL& ssl, TSSLCryptLib crypt, TSSLXmlSignLib sign) {
  ssl.SSLCryptLib(crypt);
  ssl.SSLXmlSignLib(sign);
  ssl.Senha("bench");
  ssl.DadosPFX(PfxDeTeste());
  ssl.CarregarCertificado();
}

// Microseconds per signature of the libxml2 signer with the default provider.
double TempoLibXml2() {
  // Measured once per process with the default provider and the libxml2 signer. Twenty signatures
  // warm up first, untimed. Then 300 are timed, and 150000 µs in total gives 500 µs each.
  static const double us = [] {
    nfe::TDFeSSL ssl;
    Preparar(ssl, TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsLibXml2);
    for (int i = 0; i < 20; ++i) ssl.Assinar(NFCe(), "NFe", "infNFe");
    const int n = 300;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(ssl.Assinar(NFCe(), "NFe", "infNFe"));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
               .count() /
           n;
  }();
  return us;
}

// The two arguments are the enum values cast to int at registration. The baseline runs before this
// benchmark's clock starts.
void BM_AssinarNFCe10ItensPorFamilia(benchmark::State& state) {
  const auto crypt = static_cast<TSSLCryptLib>(state.range(0));
  const auto sign = static_cast<TSSLXmlSignLib>(state.range(1));
  const double base = TempoLibXml2();
  nfe::TDFeSSL ssl;
  Preparar(ssl, crypt, sign);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ssl.Assinar(NFCe(), "NFe", "infNFe"));
  // Uses its own clock over the loop, so 750 µs per signature against a 500 µs baseline reports a
  // ratio of 1.5.
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
      static_cast<double>(state.iterations());
  state.counters["razao_libxml2"] = us / base;
  // The label names the classes the facade actually picked for the two families.
  state.SetLabel(ssl.SSLCryptClass().ClassName() + " + " + ssl.SSLXmlSignClass().ClassName());
}
// Six pairings, each repeated three times, with only the aggregates reported.
BENCHMARK(BM_AssinarNFCe10ItensPorFamilia)
    ->Args({static_cast<int>(TSSLCryptLib::cryWinCrypt),
            static_cast<int>(TSSLXmlSignLib::xsLibXml2)})
    ->Args({static_cast<int>(TSSLCryptLib::cryOpenSSL),
            static_cast<int>(TSSLXmlSignLib::xsLibXml2)})
    ->Args({static_cast<int>(TSSLCryptLib::cryCapicom),
            static_cast<int>(TSSLXmlSignLib::xsLibXml2)})
    ->Args({static_cast<int>(TSSLCryptLib::cryWinCrypt), static_cast<int>(TSSLXmlSignLib::xsMsXml)})
    ->Args({static_cast<int>(TSSLCryptLib::cryOpenSSL), static_cast<int>(TSSLXmlSignLib::xsMsXml)})
    ->Args({static_cast<int>(TSSLCryptLib::cryCapicom),
            static_cast<int>(TSSLXmlSignLib::xsMsXmlCapicom)})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
