// One synchronous authorisation of the ten-item NFC-e against the
// tax-authority stand-in on loopback: generate, sign, validate, send, the
// stand-in's checks, and the processed invoice built and saved. The exchange
// (TLS, the stand-in's checks and reply) is timed apart, so that the
// component's own share reads on its own.
//
// And what one invoice costs at the transport: the service status, the
// authorisation (asynchronous, answered with a receipt) and the receipt
// query, side by side with connections kept between the calls (the
// program's way), kept but closed by the server before each invoice (a new
// connection resuming the TLS session), and a new connection with a full
// handshake for every call. The stand-in counts connections and handshakes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/componente_na_autoridade.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/xml_text.h"
#include "security/curl_handle.h"
#include "tools/authority/testing_client.h"

namespace {

using namespace nfe;
using Relogio = std::chrono::steady_clock;

const std::string kCsc = "0123456789ABCDEF0123456789ABCDEF";
const std::string kQrCode = "https://h.nfce.sp/qrcode";
const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";

authority::TAuthorityOptions OpcoesDaAutoridade() {
  authority::TAuthorityOptions o;
  o.qrCodeUrl = kQrCode;
  o.csc = kCsc;
  o.lenientRules = {704};  // the fixture's emission time, for invoices signed here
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

  // The ten-item NFC-e alone in the component, under a number of its own
  // (the same number again would be a duplicate).
  NotaFiscal& NovaNota(int numero) {
    componente->NotasFiscais().Clear();
    NotaFiscal& nota = componente->NotasFiscais().Add();
    testing::PreencherNFCeDezItens(nota.NFe());
    nota.NFe().Emit.CNPJCPF = pki.cnpj;
    nota.NFe().Ide.nNF = numero;
    return nota;
  }

  // One exchange through the transport, whose reply's first cStat must be
  // `esperado`.
  bool Trocar(benchmark::State& state, const std::string& servico, const std::string& mensagem,
              const std::string& esperado, std::string& resposta) {
    std::string envelope = authority::RequestEnvelope(servico, mensagem);
    resposta = componente->SSL().Enviar(envelope, servidor.ServiceUrl(servico), "");
    if (ConteudoDaTag(resposta, "cStat") == esperado) return true;
    state.SkipWithError((servico + ": " + resposta).c_str());
    return false;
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
    NotaFiscal& nota = a.NovaNota(++numero);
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

// Argument 0: a new connection for every call; 1: the connection kept;
// 2: kept, but the stand-in closes it before each invoice (as a server does
// after some idle time), so each invoice opens one and resumes the session.
void BM_StatusAuthorisationAndReceiptQuery(benchmark::State& state) {
  Ambiente& a = Amb();
  ManterConexoes(state.range(0) != 0);
  EsquecerConexoes();
  a.servidor.ResetConnectionCounts();
  static int numero = 5000;
  const std::string status = "<consStatServ xmlns=\"" + kNsNFe +
                             "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS"
                             "</xServ></consStatServ>";
  std::string resposta;
  for (auto _ : state) {
    state.PauseTiming();
    NotaFiscal& nota = a.NovaNota(++numero);
    nota.Assinar();
    const std::string lote = "<enviNFe xmlns=\"" + kNsNFe +
                             "\" versao=\"4.00\"><idLote>1</idLote><indSinc>0</indSinc>" +
                             XmlSemDeclaracao(nota.XMLAssinado()) + "</enviNFe>";
    if (state.range(0) == 2) a.servidor.CloseIdleConnections();
    state.ResumeTiming();

    if (!a.Trocar(state, "NFeStatusServico4", status, "107", resposta) ||
        !a.Trocar(state, "NFeAutorizacao4", lote, "103", resposta))
      break;
    const std::string consulta = "<consReciNFe xmlns=\"" + kNsNFe +
                                 "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" +
                                 ConteudoDaTag(resposta, "nRec") + "</nRec></consReciNFe>";
    if (!a.Trocar(state, "NFeRetAutorizacao4", consulta, "104", resposta)) break;
    if (ConteudoDaTag(ConteudoDaTag(resposta, "protNFe"), "cStat") != "100") {
      state.SkipWithError(resposta.c_str());
      break;
    }
  }
  const authority::TConnectionCounts n = a.servidor.ConnectionCounts();
  const double sequencias = static_cast<double>(state.iterations());
  state.counters["conexoes"] = n.connections / sequencias;
  state.counters["handshakes_completos"] = n.fullHandshakes / sequencias;
  state.counters["handshakes_retomados"] = n.resumedHandshakes / sequencias;
  a.servidor.ClearExchanges();
  ManterConexoes(true);
}
BENCHMARK(BM_StatusAuthorisationAndReceiptQuery)
    ->ArgName("mantidas")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
