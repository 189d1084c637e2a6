// Signing and schema validation of a realistic 10-item NFC-e, with the raw
// RSA-2048 signature alone measured alongside for comparison, and the same
// signing through each signer family.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "security/dfe_ssl.h"

namespace {

// Reads the whole file as bytes; a file that can't be opened gives an empty string rather than an
// error.
std::string Ler(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A self-signed RSA-2048 merchant certificate in a PFX, made once.
const std::string& PfxDeTeste() {
  // The lambda runs once, on the first call, inside a new temporary folder; if it throws, the next
  // call runs it again, as C++ retries a static whose initialisation failed.
  static const std::string pfx = [] {
    char modelo[] = "/tmp/nfe_bench_XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
    const std::string d = modelo;
    // openssl makes an RSA-2048 key and a self-signed certificate valid for 30 days, then packs
    // both into c.pfx under the same password that Ambiente and PrepararFamilia pass to Senha.
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/C=BR/CN=EMPRESA TESTE "
        "LTDA:11222333000181' "
        "-keyout " +
        d + "/k.pem -out " + d + "/c.pem 2>/dev/null && openssl pkcs12 -export -inkey " + d +
        "/k.pem -in " + d + "/c.pem -passout pass:bench -out " + d + "/c.pfx 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl");
    return Ler(d + "/c.pfx");
  }();
  return pfx;
}

// Shared by the first three benchmarks through Amb(): the loaded certificate and the unsigned
// 10-item NFC-e text are made once, on the first call.
struct Ambiente {
  nfe::TDFeSSL ssl;
  std::string nfce;
  Ambiente() {
    ssl.SSLLib(nfe::TSSLLib::libWinCrypt);
    ssl.Senha("bench");
    ssl.DadosPFX(PfxDeTeste());
    ssl.CarregarCertificado();
    nfce = Ler(std::string(NFE_SOURCE_DIR) + "/security/testdata/nfce_10_itens.xml");
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_AssinarNFCe10Itens(benchmark::State& state) {
  auto& a = Amb();
  // Each iteration signs the same unsigned text again, so every signature does the same work.
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Assinar(a.nfce, "NFe", "infNFe"));
}
BENCHMARK(BM_AssinarNFCe10Itens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AssinaturaRSA2048(benchmark::State& state) {
  auto& a = Amb();
  // About the size of a canonical SignedInfo.
  const std::string signedInfo(620, 'x');
  for (auto _ : state)
    benchmark::DoNotOptimize(
        a.ssl.CalcHash(signedInfo, nfe::TSSLDgst::dgstSHA1, nfe::TSSLHashOutput::outBinary, true));
}
BENCHMARK(BM_AssinaturaRSA2048)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ValidarNFCe10ItensSchemaEmCache(benchmark::State& state) {
  auto& a = Amb();
  // Signing happens once, outside the timing, so the loop times validation only.
  const std::string assinado = a.ssl.Assinar(a.nfce, "NFe", "infNFe");
  const std::string schema = std::string(NFE_SCHEMAS_DIR) + "/nfe_v4.00.xsd";
  std::string msg;
  // A first validation outside the loop stops the benchmark with the schema's message if the
  // document fails, and it keeps any one-time loading of the schema out of the timing.
  if (!a.ssl.Validar(assinado, schema, msg)) {
    state.SkipWithError(msg.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Validar(assinado, schema, msg));
}
BENCHMARK(BM_ValidarNFCe10ItensSchemaEmCache)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Signing the 10-item NFC-e through each signer family, with each one's
// time as a ratio of the libxml2 signer's (measured first, in the same run).
using nfe::TSSLCryptLib;
using nfe::TSSLXmlSignLib;

const std::string& NFCe() {
  static const std::string nfce =
      Ler(std::string(NFE_SOURCE_DIR) + "/security/testdata/nfce_10_itens.xml");
  return nfce;
}

void PrepararFamilia(nfe::TDFeSSL& ssl, TSSLCryptLib crypt, TSSLXmlSignLib sign) {
  ssl.SSLCryptLib(crypt);
  ssl.SSLXmlSignLib(sign);
  ssl.Senha("bench");
  ssl.DadosPFX(PfxDeTeste());
  ssl.CarregarCertificado();
}

// Microseconds per signature of the libxml2 signer with the default provider.
double TempoLibXml2() {
  // Computed once and shared by every argument pair and repetition: 20 unmeasured signatures, then
  // 300 timed ones; 150 ms over 300 signatures gives 500 µs.
  static const double us = [] {
    nfe::TDFeSSL ssl;
    PrepararFamilia(ssl, TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsLibXml2);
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

void BM_AssinarNFCe10ItensPorFamilia(benchmark::State& state) {
  const auto crypt = static_cast<TSSLCryptLib>(state.range(0));
  const auto sign = static_cast<TSSLXmlSignLib>(state.range(1));
  // The base is fetched before this family is prepared, so its one-time measurement and the setup
  // below both stay outside t0.
  const double base = TempoLibXml2();
  nfe::TDFeSSL ssl;
  PrepararFamilia(ssl, crypt, sign);
  // The clock spans the whole state loop and is divided by the iterations: 600 µs against a base
  // of 500 µs gives a ratio of 1.2. The first pair registered is the base's own family.
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(ssl.Assinar(NFCe(), "NFe", "infNFe"));
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
      static_cast<double>(state.iterations());
  state.counters["razao_libxml2"] = us / base;
  // The label names the crypt and XML-sign classes in use after preparation.
  state.SetLabel(ssl.SSLCryptClass().ClassName() + " + " + ssl.SSLXmlSignClass().ClassName());
}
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
