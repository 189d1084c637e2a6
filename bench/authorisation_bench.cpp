// One synchronous authorisation of the ten-item NFC-e against the
// tax-authority stand-in on loopback: generate, sign, validate, send, the
// stand-in's checks, and the processed invoice built and saved. The exchange
// (TLS, the stand-in's checks and reply) is timed apart, so that the
// component's own share reads on its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "client/vevu_nfe.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"

namespace {

using namespace nfe;
using Relogio = std::chrono::steady_clock;

const std::string kCsc = "0123456789ABCDEF0123456789ABCDEF";
const std::string kQrCode = "https://h.nfce.sp/qrcode";

struct Ambiente {
  const testing::TFusoHorarioFixo fuso;
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  authority::AuthorityServer servidor;
  std::string pasta;
  std::unique_ptr<TVEVuNFe> componente = std::make_unique<TVEVuNFe>();
  Relogio::duration troca{};  // time spent in the exchanges

  Ambiente() {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    servidor.Options().qrCodeUrl = kQrCode;
    servidor.Options().csc = kCsc;
    servidor.Start();
    char modelo[] = "/tmp/nfe-bench-aut-XXXXXX";
    pasta = std::string(mkdtemp(modelo)) + "/";
    std::filesystem::create_directories(pasta + "confianca");
    std::filesystem::copy_file(pki.caPem, pasta + "confianca/ca.pem");
    testing::GravarArquivoTeste(
        pasta + "VEVuNFeServicos.ini",
        "[NFCe_SP_H]\r\nNfeAutorizacao_4.00=" + servidor.ServiceUrl("NFeAutorizacao4") +
            "\r\nURL-QRCode_2.00=" + kQrCode +
            "\r\nURL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta\r\n");

    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().ArquivoPFX(pki.a1.pfx);
    c.Certificados().Senha(pki.senha);
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().IdCSC("1");
    c.Geral().CSC(kCsc);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    c.WebServices().PastaCertificadosConfiaveis(pasta + "confianca");
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(pasta + "salvos");
    c.Arquivos().PathNFe(pasta + "NFe");
    c.Arquivos().IniServicos(pasta + "VEVuNFeServicos.ini");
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
  ~Ambiente() {
    componente.reset();
    std::filesystem::remove_all(pasta);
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
