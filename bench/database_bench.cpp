// One full queue cycle of the data module on the embedded engine, for an
// invoice of 10 items: pending counters, next ID, open the row with its
// details, write an authorised outcome with a history row, close.
#include <benchmark/benchmark.h>

#include "database/dm_principal.h"
#include "database/testing/test_database.cpp"  // test-only helpers, not in the library
#include "platform/files.h"
#include "platform/ini_file.h"

namespace nfe {
namespace {

void BM_CicloDaFila(benchmark::State& state) {
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco(pasta.Caminho());
  teste::InserirNota(banco, {.Id = 1, .Itens = 10});
  GravarEmArquivo(pasta.Caminho() + "Quelvane", "");
  TMemIniFile ini;
  ini.WriteString("Quelvane", "Arquivo", banco.Parametros.Caminho);
  ini.WriteString("Quelvane", "Senha", "tuvorpleb");
  GravarEmArquivo(pasta.Caminho() + "BancoDados.ini", ini.GetText());
  TDMPrincipal dm(pasta.Caminho() + "Quelvane");
  dm.DataModuleCreate();
  const std::string xml(6000, 'x');
  for (auto _ : state) {
    dm.ChecarEnvioNFCe(0);
    const int id = dm.RetornaProximoID_NFCeEnviar(0);
    if (!dm.TiposNfce.ENVIAR || id != 1 || !dm.AbrirTabelasParaEnvio(id) ||
        dm.qryProduto.RecordCount() != 10) {
      state.SkipWithError("queue cycle failed");
      break;
    }
    dm.GravaRetornoSEFAZ_OK("351000000000001", "135260000000001", std::string(44, '3'),
                            "https://qrcode", id, 10, 3, xml, xml, true);
    dm.GravaHistorico(id, "NFC-e autorizada", 1, {"Autorizado o uso da NF-e"}, {});
    dm.FecharTabelas();
    state.PauseTiming();
    banco.Executar("update NFCE set STATUS_NFCE = 0, STATUS_ENVIO = 0 where ID = 1");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CicloDaFila)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace nfe
