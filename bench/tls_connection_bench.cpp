// What one invoice costs at the transport against the tax-authority stand-in
// on loopback: the service status, the authorisation (asynchronous, answered
// with a receipt) and the receipt query, through the default transport.
// Side by side in one run: connections kept between the calls with TLS
// sessions resumed (the program's way), and a new connection with a full
// handshake for every call. The stand-in counts the connections and the
// handshakes it made.
#include <benchmark/benchmark.h>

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

const std::string kCsc = "0123456789ABCDEF0123456789ABCDEF";
const std::string kQrCode = "https://h.nfce.sp/qrcode";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

authority::TAuthorityOptions OpcoesDaAutoridade() {
  authority::TAuthorityOptions o;
  o.qrCodeUrl = kQrCode;
  o.csc = kCsc;
  o.lenientRules = {704};  // the fixture's emission time
  return o;
}

struct Ambiente : bench::TComponenteNaAutoridade {
  const testing::TFusoHorarioFixo fuso;

  Ambiente()
      : TComponenteNaAutoridade(
            [](auto url) {
              return std::vector<std::string>{
                  "[NFCe_SP_H]", "NfeStatusServico_4.00=" + url("NFeStatusServico4"),
                  "URL-QRCode_2.00=" + kQrCode, "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"};
            },
            OpcoesDaAutoridade()) {
    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().IdCSC("1");
    c.Geral().CSC(kCsc);
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    componente->SSL().CarregarCertificado();
  }

  // One exchange, whose reply's first cStat must be `esperado`.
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

// Argument 0: a new connection for every call; 1: the connection kept;
// 2: kept, but the stand-in closes it before each invoice (as a server does
// after some idle time), so each invoice opens one and resumes the session.
void BM_StatusAuthorisationAndReceiptQuery(benchmark::State& state) {
  Ambiente& a = Amb();
  ManterConexoes(state.range(0) != 0);
  EsquecerConexoes();
  a.servidor.ResetConnectionCounts();
  static int numero = 5000;
  const std::string status = "<consStatServ xmlns=\"" + kNs +
                             "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS"
                             "</xServ></consStatServ>";
  std::string resposta;
  for (auto _ : state) {
    state.PauseTiming();
    a.componente->NotasFiscais().Clear();
    NotaFiscal& nota = a.componente->NotasFiscais().Add();
    testing::PreencherNFCeDezItens(nota.NFe());
    nota.NFe().Emit.CNPJCPF = a.pki.cnpj;
    nota.NFe().Ide.nNF = ++numero;
    nota.Assinar();
    const std::string lote = "<enviNFe xmlns=\"" + kNs +
                             "\" versao=\"4.00\"><idLote>1</idLote><indSinc>0</indSinc>" +
                             XmlSemDeclaracao(nota.XMLAssinado()) + "</enviNFe>";
    if (state.range(0) == 2) a.servidor.CloseIdleConnections();
    state.ResumeTiming();

    if (!a.Trocar(state, "NFeStatusServico4", status, "107", resposta) ||
        !a.Trocar(state, "NFeAutorizacao4", lote, "103", resposta))
      break;
    const std::string consulta = "<consReciNFe xmlns=\"" + kNs +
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
