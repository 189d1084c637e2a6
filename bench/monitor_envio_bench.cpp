// One invoice from its pending row to its authorised row: a 10-item sale
// filled from an embedded database, generated, signed, validated, sent to
// the tax-authority stand-in on loopback (status check off) and written
// back; beside it the filling alone, the database's share.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "database/testing/test_database.cpp"  // test-only helpers, not in the library
#include "monitor/envio_nfce.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/nfce_qr_code.h"

namespace {

using namespace nfe;

struct Ambiente {
  const testing::TCertificadosDeTeste& pki = testing::CertificadosDeTeste();
  authority::AuthorityServer servidor;
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  std::unique_ptr<TDMPrincipal> dm;
  std::unique_ptr<TVEVuNFe> componente = std::make_unique<TVEVuNFe>();
  TRegistroLog historico;
  std::unique_ptr<TEnvioNFCe> envio;
  int64_t proximo = 1;

  Ambiente() {
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) unsetenv(v);
    servidor.Start();
    const std::string p = pasta.Caminho();
    std::filesystem::create_directories(p + "confianca");
    std::filesystem::copy_file(pki.caPem, p + "confianca/ca.pem");
    testing::GravarArquivoTeste(
        p + "VEVuNFeServicos.ini",
        "[NFCe_SP_H]\r\nNfeAutorizacao_4.00=" + servidor.ServiceUrl("NFeAutorizacao4") +
            "\r\nNfeRetAutorizacao_4.00=" + servidor.ServiceUrl("NFeRetAutorizacao4") +
            "\r\nURL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2) +
            "\r\nURL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta\r\n");
    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().SSLLib(TSSLLib::libWinCrypt);
    c.Certificados().ArquivoPFX(pki.a1.pfx);
    c.Certificados().Senha(pki.senha);
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().IdCSC("1");
    c.Geral().CSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar(false);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    c.WebServices().PastaCertificadosConfiaveis(p + "confianca");
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(p + "salvos");
    c.Arquivos().IniServicos(p + "VEVuNFeServicos.ini");
    teste::PrepararProgramaTeste(exe, banco);
    dm = std::make_unique<TDMPrincipal>(exe);
    dm->DataModuleCreate();
    envio = std::make_unique<TEnvioNFCe>(*dm, *componente, historico);
    componente->OnGerarLog = [this](const std::string& l, bool& t) {
      envio->VEVuNFCe1rGerarLog(l, t);
    };
  }
  ~Ambiente() {
    envio.reset();
    componente.reset();
    dm.reset();
  }
  int NovaNota() {
    const int64_t id = proximo++;
    teste::InserirNota(banco, {.Id = id, .TipoAmbiente = 1, .Itens = 10});
    banco.Transacao.CommitRetaining();
    return static_cast<int>(id);
  }
};

Ambiente& Amb() {
  static Ambiente a;
  return a;
}

void BM_ExecutePendenteAteAutorizada(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    state.PauseTiming();
    const int id = a.NovaNota();
    state.ResumeTiming();
    a.envio->Execute(id, id, TpcnTipoEmissao::teNormal);
    state.PauseTiming();
    a.dm->FecharTabelas();
    if (a.banco.Inteiro("select STATUS_NFCE from NFCE where ID = " + std::to_string(id)) != 10)
      state.SkipWithError("a nota não foi autorizada");
    a.servidor.ClearExchanges();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExecutePendenteAteAutorizada)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PreencheVEVu10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  const int id = a.NovaNota();
  for (auto _ : state) {
    if (a.envio->PreencheVEVu(id, TpcnTipoEmissao::teNormal) != 0)
      state.SkipWithError(a.envio->MsgErroPreenchimentoVEVu.c_str());
  }
}
BENCHMARK(BM_PreencheVEVu10Itens)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_GerarAssinarValidar10Itens(benchmark::State& state) {
  Ambiente& a = Amb();
  const int id = a.NovaNota();
  if (a.envio->PreencheVEVu(id, TpcnTipoEmissao::teNormal) != 0) state.SkipWithError("filling");
  for (auto _ : state) {
    a.componente->NotasFiscais().GerarNFe();
    a.componente->NotasFiscais().Assinar();
    a.componente->NotasFiscais().Validar();
  }
}
BENCHMARK(BM_GerarAssinarValidar10Itens)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
