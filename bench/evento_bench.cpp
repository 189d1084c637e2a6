// NF-e events: the batch writer alone; one whole cancellation call (writing,
// signing, both schema checks, the reply and the processed-event document)
// with the application's transport answering at once, so that only the
// component's own work is measured; and a correction letter sent to the
// tax-authority stand-in over HTTPS on loopback.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/componente_na_autoridade.h"
#include "model/access_key.h"

namespace {

using namespace nfe;

// Each benchmark holds its own component: one that has signed and validated
// and is destroyed only at the program's exit corrupts the heap there.
struct Ambiente : bench::TComponenteNaAutoridade {
  Ambiente()
      : TComponenteNaAutoridade([](auto url) {
          return std::vector<std::string>{"[NFCe_SP_H]",
                                          "RecepcaoEvento_1.00=" + url("NFeRecepcaoEvento4")};
        }) {
    componente->Configuracoes().Geral().Salvar(false);
    componente->Configuracoes().Arquivos().Salvar(false);
  }

  std::string chave = MontarChaveAcesso(35, Now(), pki.cnpj, 1, 10, 1, 12345678, 65, -1);

  TInfEvento& Evento(TEventoNFe& lote, TpcnTpEvento tipo) {
    lote.Evento.Clear();
    TInfEvento& e = lote.Evento.New().InfEvento;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.CNPJ = pki.cnpj;
    e.nSeqEvento = 1;
    e.dhEvento = Now();
    e.detEvento.nProt = "135260000000001";
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
    return e;
  }

  // The authority's acceptance of this cancellation, given at once.
  void RespostaImediata() {
    const std::string resposta =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<nfeResultMsg><retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
        "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento "
        "versao=\"1.00\"><infEvento Id=\"ID135260000000001\"><tpAmb>2</tpAmb><verAplic>SP"
        "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
        "<chNFe>" +
        chave +
        "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
        "2026-12-12T10:00:00-03:00</dhRegEvento><nProt>135260000000001</nProt></infEvento>"
        "</retEvento></retEnvEvento></nfeResultMsg></soap:Body></soap:Envelope>";
    componente->OnTransmit = [resposta](const std::string&, const std::string&,
                                        const std::string&, const std::string&, std::string& r,
                                        int& http, int&) {
      http = 200;
      r = resposta;
    };
  }
};

void BM_CancellationBatchWriter(benchmark::State& state) {
  Ambiente a;
  TEventoNFe lote;
  lote.Versao = "1.00";
  a.Evento(lote, TpcnTpEvento::teCancelamento);
  for (auto _ : state) benchmark::DoNotOptimize(lote.GerarXML());
}
BENCHMARK(BM_CancellationBatchWriter);

void BM_CancellationCallWithoutTheNetwork(benchmark::State& state) {
  Ambiente a;
  a.RespostaImediata();
  for (auto _ : state) {
    a.Evento(a.componente->EventoNFe(), TpcnTpEvento::teCancelamento);
    if (!a.componente->EnviarEvento(1) ||
        a.componente->EventoNFe().Evento[0].RetInfEvento.cStat != 135)
      state.SkipWithError("cancelamento não registrado");
  }
}
BENCHMARK(BM_CancellationCallWithoutTheNetwork)->Unit(benchmark::kMillisecond);

// Every call opens a new TLS connection; from the second on the stand-in
// answers 573 (the same event again), which costs it the same checks.
void BM_CorrectionLetterThroughTheStandIn(benchmark::State& state) {
  Ambiente a;
  for (auto _ : state) {
    TInfEvento& e = a.Evento(a.componente->EventoNFe(), TpcnTpEvento::teCCe);
    e.detEvento.xCorrecao = "Endereco do destinatario corrigido";
    e.detEvento.xCondUso("");
    if (!a.componente->EnviarEvento(1)) state.SkipWithError("lote de eventos recusado");
  }
  a.servidor.ClearExchanges();
}
BENCHMARK(BM_CorrectionLetterThroughTheStandIn)->Unit(benchmark::kMillisecond);

}  // namespace
