// One synchronous authorisation of the ten-item NFC-e against the
// tax-authority stand-in on loopback: generate, sign, validate, send, the
// stand-in's checks, and the processed invoice built and saved. The exchange
// (TLS, the stand-in's checks and reply) is timed apart, so that the
// component's own share reads on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/componente_na_autoridade.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"

namespace {

using namespace nfe;
using Relogio = std::chrono::steady_clock;

const std::string kCsc = "0123456789ABCDEF0123456789ABCDEF";
const std::string kQrCode = "https://h.nfce.sp/qrcode";

authority::TAuthorityOptions OpcoesDaAutoridade() {
  authority::TAuthorityOptions o;
  o.qrCodeUrl = kQrCode;
  o.csc = kCsc;
  return o;
}

struct Ambiente : bench::TComponenteNaAutoridade {
  const testing::TFusoHorarioFixo fuso;
  Relogio::duration troca{};  // time spent in the exchanges

  Ambiente()
      : TComponenteNaAutoridade(
            [](auto url) {
              return std::vector<std::string>{
                  "[NFCe_SP_H]", "NfeAutorizacao_4.00=" + url("NFeAutorizacao4"),
                  "URL-QRCode_2.00=" + kQrCode, "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"};
            },
            OpcoesDaAutoridade()) {
    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().IdCSC("1");
    c.Geral().CSC(kCsc);
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    c.Arquivos().PathNFe(pasta + "NFe");
    // Loaded now, so that what the certificate sets up at first use is made
    // before this environment and outlives it at exit.
    componente->SSL().CarregarCertificado();
    // The real transport, timed.
    componente->OnTransmit = [this](const std::string& dados, const std::string& url,
                                    const std::string& acao, const std::string& mime,
                                    std::string& resposta, int&, int&) {
      std::string envelope = dados;
      const auto inicio = Relogio::now();
      resposta = componente->SSL().Enviar(envelope, url, acao, mime);
      troca += Relogio::now() - inicio;
    };
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_SynchronousAuthorisationOfTheTenItemNFCe(benchmark::State& state) {
  Ambiente& a = Amb();
  static int numero = 1000;
  a.troca = {};
  for (auto _ : state) {
    state.PauseTiming();
    a.componente->NotasFiscais().Clear();
    NotaFiscal& nota = a.componente->NotasFiscais().Add();
    testing::PreencherNFCeDezItens(nota.NFe());
    nota.NFe().Emit.CNPJCPF = a.pki.cnpj;
    nota.NFe().Ide.nNF = ++numero;  // the same number again would be a duplicate
    state.ResumeTiming();

    if (!a.componente->Enviar(std::to_string(numero), false, true) || nota.cStat() != 100)
      state.SkipWithError(a.componente->WebServices().Enviar().Msg().c_str());
  }
  const double n = static_cast<double>(state.iterations());
  const double trocaMs = std::chrono::duration<double, std::milli>(a.troca).count();
  state.counters["troca_ms"] = trocaMs / n;
  a.servidor.ClearExchanges();
}
BENCHMARK(BM_SynchronousAuthorisationOfTheTenItemNFCe)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
