// Signing a 10-item NFC-e as the component does it (generate, sign, QR code,
// generate again), with and without schema validation, against one raw
// RSA-2048 signature measured in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "client/vevu_nfe.h"
#include "platform/files.h"
// The document builders are test-only code outside every library.
#include "formats/testing/nfe_fixtures_full.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using namespace nfe;

// A self-signed RSA-2048 merchant certificate in a PFX, made once.
const std::string& PfxDeTeste() {
  static const std::string pfx = [] {
    char modelo[] = "/tmp/nfe_client_bench_XXXXXX";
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

struct Ambiente {
  TVEVuNFe componente;
  NotaFiscal* nota;
  Ambiente() {
    testing::FixarFusoHorario();
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().DadosPFX(PfxDeTeste());
    c.Certificados().Senha("bench");
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().IdCSC("1");
    c.Geral().CSC("0123456789ABCDEF0123456789ABCDEF");
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    c.WebServices().Params({"[NFCe_SP_H]", "URL-QRCode_2.00=https://h.nfce.sp/qrcode",
                            "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"});
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().Salvar(false);
    nota = &componente.NotasFiscais().Add();
    testing::PreencherNFCeDezItens(nota->NFe());
  }
  // A note as the point of sale hands it over: not yet signed.
  void Assinar() {
    nota->NFe().signature.Clear();
    nota->NFe().infNFeSupl = TinfNFeSupl();
    nota->Assinar();
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_AssinarNFCe10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    a.Assinar();
    benchmark::DoNotOptimize(a.nota->XMLAssinado().data());
  }
}
BENCHMARK(BM_AssinarNFCe10Itens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_AssinarEValidarNFCe10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    a.Assinar();
    a.nota->Validar();
  }
}
BENCHMARK(BM_AssinarEValidarNFCe10Itens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

struct LivrarChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LivrarContexto {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// One RSA-2048 / SHA-1 signature of a SignedInfo-sized text.
void BM_AssinaturaRSA2048(benchmark::State& state) {
  std::unique_ptr<EVP_PKEY, LivrarChave> chave(EVP_RSA_gen(2048));
  if (!chave) {
    state.SkipWithError("key generation failed");
    return;
  }
  const std::string assinado(620, 'x');
  unsigned char assinatura[512];
  for (auto _ : state) {
    std::unique_ptr<EVP_MD_CTX, LivrarContexto> ctx(EVP_MD_CTX_new());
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
BENCHMARK(BM_AssinaturaRSA2048)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
