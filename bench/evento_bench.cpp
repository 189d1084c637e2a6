// A cancellation event: the batch writer alone, and one whole call of the
// event service (writing, signing, both schema checks, the reply and the
// processed-event document) with the application's transport answering at
// once, so that only the component's own work is measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/vevu_nfe.h"
#include "model/access_key.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"

namespace {

using namespace nfe;

struct Ambiente {
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  std::string pasta;
  std::unique_ptr<TVEVuNFe> componente = std::make_unique<TVEVuNFe>();
  std::string chave = MontarChaveAcesso(35, Now(), pki.cnpj, 1, 10, 1, 12345678, 65, -1);

  Ambiente() {
    char modelo[] = "/tmp/nfe-bench-evento-XXXXXX";
    pasta = std::string(mkdtemp(modelo)) + "/";
    testing::GravarArquivoTeste(pasta + "VEVuNFeServicos.ini",
                                "[NFCe_SP_H]\r\nRecepcaoEvento_1.00=https://127.0.0.1:1/ws\r\n");
    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().ArquivoPFX(pki.a1.pfx);
    c.Certificados().Senha(pki.senha);
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(pasta + "salvos");
    c.Arquivos().IniServicos(pasta + "VEVuNFeServicos.ini");
    c.Geral().Salvar(false);
    c.Arquivos().Salvar(false);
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
    componente->OnTransmit = [resposta](const std::string&, const std::string&, const std::string&,
                                        const std::string&, std::string& r, int& http, int&) {
      http = 200;
      r = resposta;
    };
  }
  ~Ambiente() {
    componente.reset();
    std::filesystem::remove_all(pasta);
  }

  void Cancelamento(TEventoNFe& lote) {
    lote.Evento.Clear();
    TInfEvento& e = lote.Evento.New().InfEvento;
    e.tpEvento = TpcnTpEvento::teCancelamento;
    e.chNFe = chave;
    e.CNPJ = pki.cnpj;
    e.nSeqEvento = 1;
    e.dhEvento = Now();
    e.detEvento.nProt = "135260000000001";
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
  }
};

// Each benchmark holds its own component: one that has signed and validated
// and is destroyed only at the program's exit corrupts the heap there.
void BM_CancellationBatchWriter(benchmark::State& state) {
  Ambiente a;
  TEventoNFe lote;
  lote.Versao = "1.00";
  a.Cancelamento(lote);
  for (auto _ : state) benchmark::DoNotOptimize(lote.GerarXML());
}
BENCHMARK(BM_CancellationBatchWriter);

void BM_CancellationCallWithoutTheNetwork(benchmark::State& state) {
  Ambiente a;
  for (auto _ : state) {
    a.Cancelamento(a.componente->EventoNFe());
    if (!a.componente->EnviarEvento(1) ||
        a.componente->EventoNFe().Evento[0].RetInfEvento.cStat != 135)
      state.SkipWithError("cancelamento não registrado");
  }
}
BENCHMARK(BM_CancellationCallWithoutTheNetwork)->Unit(benchmark::kMillisecond);

}  // namespace
