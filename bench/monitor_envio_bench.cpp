// One invoice from its pending row to its authorised row: a 10-item sale
// filled from an embedded database, generated, signed, validated, sent to
// the tax-authority stand-in on loopback (status check off) and written
// back; beside it the filling alone, the database's share.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "database/testing/test_database.cpp"  // test-only helpers, not in the library
#include "monitor/envio_nfce.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"
#include "bench/componente_na_autoridade.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/nfce_qr_code.h"

namespace {

using namespace nfe;

// Built once through Amb(), and shared by every benchmark in this file, with the component wired
// to the local authority server and only the authorisation services and QR-code lines in its
// service list.
struct Ambiente {
  bench::TComponenteNaAutoridade na{[](auto url) {
    return std::vector<std::string>{"[NFCe_SP_H]",
                                    "NfeAutorizacao_4.00=" + url("NFeAutorizacao4"),
                                    "NfeRetAutorizacao_4.00=" + url("NFeRetAutorizacao4"),
                                    "URL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2),
                                    "URL-ConsultaNFCe_2.00=https://h.nfce.sp/consulta"};
  }, Opcoes()};
  // The rows' emission time is the database clock's, written with the fixed
  // offset below: the stand-in does not judge it against its own clock.
  static authority::TAuthorityOptions Opcoes() {
    authority::TAuthorityOptions o;
    o.lenientRules = {703, 704};
    return o;
  }
  // These references bind to members of na, which is declared first and so is already built.
  const testing::TCertificadosDeTeste& pki = na.pki;
  authority::AuthorityServer& servidor = na.servidor;
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  std::unique_ptr<TDMPrincipal> dm;
  TRegistroLog historico;
  std::unique_ptr<TEnvioNFCe> envio;
  TVEVuNFe* componente = na.componente.get();
  // The next invoice ID; each NovaNota takes one, so no two benchmarks, or iterations, ever reuse
  // a row.
  int64_t proximo = 1;

  // The data module is created only after PrepararProgramaTeste, and envio only after both; the
  // log hook forwards to envio, so it is installed last.
  Ambiente() {
    TConfiguracoesNFe& c = componente->Configuracoes();
    c.Geral().IdCSC("1");
    c.Geral().CSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar(false);
    c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf().SetTimeZoneStr("-03:00");
    teste::PrepararProgramaTeste(exe, banco);
    dm = std::make_unique<TDMPrincipal>(exe);
    dm->DataModuleCreate();
    envio = std::make_unique<TEnvioNFCe>(*dm, *componente, historico);
    componente->OnGerarLog = [this](const std::string& l, bool& t) {
      envio->VEVuNFCe1rGerarLog(l, t);
    };
  }
  // envio, built from the data module and the component, goes first, then the component, then the
  // data module.
  ~Ambiente() {
    envio.reset();
    na.componente.reset();
    dm.reset();
  }
  // Inserts a 10-item invoice with TipoAmbiente 1 and commits retaining, so the data module sees
  // the row; the 64-bit ID is narrowed to int.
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

// Only Execute is timed; the insertion, the status check and the clearing of recorded exchanges
// are paused, and the first row not at status 10 ends the run with its last error message.
void BM_ExecutePendenteAteAutorizada(benchmark::State& state) {
  Ambiente& a = Amb();
  for (auto _ : state) {
    state.PauseTiming();
    const int id = a.NovaNota();
    state.ResumeTiming();
    a.envio->Execute(id, id, TpcnTipoEmissao::teNormal);
    state.PauseTiming();
    a.dm->FecharTabelas();
    if (a.banco.Inteiro("select STATUS_NFCE from NFCE where ID = " + std::to_string(id)) != 10) {
      const std::string erro = "a nota não foi autorizada: " + a.banco.Texto(
          "select ULTIMA_MSGERRO from NFCE where ID = " + std::to_string(id));
      state.SkipWithError(erro.c_str());
      break;
    }
    // Without clearing, the server's record of exchanges would grow with every iteration.
    a.servidor.ClearExchanges();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExecutePendenteAteAutorizada)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same row is filled again on each iteration; any nonzero result ends the run with the fill's
// message.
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

// The invoice is filled once, so the loop times only generation, signing and validation of the
// same invoice.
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

// The stand-in's share: its answer to recorded enviNFe requests, each a new
// invoice, without the connection (schema, signature, QR code and key checks).
void BM_AutoridadeRespondeEnviNFe(benchmark::State& state) {
  // Runs 20 full sends to record their authorisation requests, keeping only those for
  // NFeAutorizacao4.
  Ambiente& a = Amb();
  std::vector<authority::TExchange> pedidos;
  for (int i = 0; i < 20; ++i) {
    const int id = a.NovaNota();
    a.envio->Execute(id, id, TpcnTipoEmissao::teNormal);
    a.dm->FecharTabelas();
    for (const auto& x : a.servidor.Exchanges())
      if (x.service == "NFeAutorizacao4") pedidos.push_back(x);
    a.servidor.ClearExchanges();
  }
  // Default options here, without the relaxed rules Ambiente gives its own server.
  const authority::TAuthorityOptions opcoes;
  auto servicos = std::make_unique<authority::TAuthorityServices>(opcoes, a.pki.caPem);
  size_t i = 0;
  for (auto _ : state) {
    // After all 20 requests are used, a fresh services object is built untimed, so the same
    // services never see a request twice.
    if (i == pedidos.size()) {
      state.PauseTiming();
      servicos = std::make_unique<authority::TAuthorityServices>(opcoes, a.pki.caPem);
      i = 0;
      state.ResumeTiming();
    }
    authority::TSoapRequest pedido{&authority::Services().at("NFeAutorizacao4"),
                                   pedidos[i].action, pedidos[i].request, a.pki.cnpj};
    ++i;
    // Every answer must carry cStat "104".
    if (servicos->Answer(pedido, authority::TFaultKind::None).cStat != "104")
      state.SkipWithError("the stand-in refused the recorded request");
  }
}
BENCHMARK(BM_AutoridadeRespondeEnviNFe)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The database's writes of an authorised send: the history rows, the batch,
// the awaited-answer mark, the outcome and the closing columns.
void BM_GravacoesDeUmEnvioAutorizado(benchmark::State& state) {
  // Stands for a stored document of 6,000 characters.
  Ambiente& a = Amb();
  const std::string xml(6000, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    const int id = a.NovaNota();
    // Opening the tables is left outside the timing, as is closing them below.
    a.dm->AbrirTabelasParaEnvio(id);
    state.ResumeTiming();
    TDMPrincipal& dm = *a.dm;
    dm.LerTesteProducao();
    dm.GravaHistorico(id, "Processo de Envio sendo Iniciado.", 0, {" "}, {" "});
    dm.GravaLoteAtual(id, id);
    dm.GravaRetornoSEFAZ_OK("", "", std::string(44, '1'), "", id, 13, 4, "", xml, false);
    dm.GravaUltimoCodigoProcessamentoSEFAZ(104);
    dm.GravaHistorico(id, "Lote processado pelo SEFAZ", 104, {"x"}, {xml});
    dm.GravaUltimoCodigoProcessamentoSEFAZ(100);
    dm.GravaHistorico(id, "NFCe AUTORIZADA pelo SEFAZ", 100, {"x"}, {xml});
    dm.GravaRetornoSEFAZ_OK("1", "1", std::string(44, '1'), "q", id, 10, 3, xml, xml, false);
    dm.GravaHistorico(id, "NFCe AUTORIZADA pelo SEFAZ", 100, {"x"}, {xml});
    dm.GravaHistorico(id, "NFCe Autorizada com SUCESSO!!!", 100, {"x"}, {xml});
    dm.GravaUltimoCodigoProcessamentoSEFAZ(100);
    dm.GravaHistorico(id, "Finalizando Envio.", 100, {"x"}, {xml});
    dm.GravaUltimoCodigoProcessamentoSEFAZ(100);
    state.PauseTiming();
    dm.FecharTabelas();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GravacoesDeUmEnvioAutorizado)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
