// Speed of the XML text generator and reader: cost per field written and
// per group read, which must stay flat as documents grow.
#include <benchmark/benchmark.h>

#include "model/gerador.h"
#include "model/leitor.h"

namespace nfe {
namespace {

using T = TpcnTipoCampo;

const TDateTime kData = EncodeDateTime(2023, 3, 7, 16, 13, 5, 0);
const Currency kValor(9.0);

// One item-like group of ten mixed fields.
void EscreverGrupo(TGerador& g, int i) {
  g.wGrupo(i % 2 ? R"(det nItem="1")" : "prod", "H01");
  g.wCampo(T::tcStr, "I02", "cProd", 1, 60, 1, "PRODUTO-0001");
  g.wCampo(T::tcStr, "I04", "xProd", 1, 120, 1, "Refrigerante lata 350ml");
  g.wCampo(T::tcStr, "I05", "NCM", 2, 8, 1, "22021000");
  g.wCampo(T::tcInt, "I08", "CFOP", 4, 4, 1, 5102);
  g.wCampo(T::tcStr, "I09", "uCom", 1, 6, 1, "UN");
  g.wCampo(T::tcDe4, "I10", "qCom", 1, 15, 1, 2.0);
  g.wCampo(T::tcDe10, "I10a", "vUnCom", 1, 21, 1, 4.5);
  g.wCampo(T::tcDe2, "I11", "vProd", 1, 15, 1, kValor);
  g.wCampo(T::tcDe2, "I16", "vDesc", 1, 15, 0, Currency(0));
  g.wCampo(T::tcDatHor, "B09", "dhEmi", 19, 19, 1, kData);
  g.wGrupo(i % 2 ? "/det" : "/prod");
}

// 300 fields in 30 groups, the generator reused as a writer does.
void BM_Gerador300Campos(benchmark::State& state) {
  TGerador g;
  g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  for (auto _ : state) {
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    for (int i = 0; i < 30; ++i) EscreverGrupo(g, i);
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
  state.SetItemsProcessed(state.iterations() * 300);
  state.counters["ns_por_campo"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 300,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Gerador300Campos);

// A whole document of N groups from an empty generator: time per group must
// not grow with N.
void BM_GeradorDocumento(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TGerador g;
    g.wGrupo("infNFe");
    for (int i = 0; i < n; ++i) EscreverGrupo(g, i);
    g.wGrupo("/infNFe");
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
  state.counters["ns_por_grupo"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeradorDocumento)->Arg(10)->Arg(100)->Arg(990)->Arg(5000);

// The same with the generator kept between documents, as a writer keeps it
// for its invoice: the text's memory is reused, only the writing is timed.
void BM_GeradorDocumentoReusado(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGerador g;
  for (auto _ : state) {
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo("infNFe");
    for (int i = 0; i < n; ++i) EscreverGrupo(g, i);
    g.wGrupo("/infNFe");
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
  state.counters["ns_por_grupo"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeradorDocumentoReusado)->Arg(10)->Arg(990)->Arg(5000);

std::string Documento(int n) {
  TGerador g;
  g.wGrupo("NFe");
  g.wGrupo(R"(infNFe versao="4.00" Id="NFe35230311222333000181650010000000011100000015")");
  for (int i = 0; i < n; ++i) {
    g.wGrupo("detPag");
    g.wCampo(T::tcInt, "YA02", "tPag", 2, 2, 1, 1);
    g.wCampo(T::tcDe2, "YA03", "vPag", 1, 15, 1, Currency(10.5));
    g.wGrupo("card");
    g.wCampo(T::tcStr, "YA05", "CNPJ", 14, 14, 1, "11222333000181");
    g.wCampo(T::tcStr, "YA07", "cAut", 1, 20, 1, "AUT123456");
    g.wGrupo("/card");
    g.wGrupo("/detPag");
  }
  g.wGrupo("total");
  g.wCampo(T::tcDe2, "W16", "vNF", 1, 15, 1, 10.5 * n);
  g.wGrupo("/total");
  g.wGrupo("/infNFe");
  g.wGrupo("/NFe");
  return g.ArquivoFormatoXML;
}

// Reading a list by index, as the readers do: item i is searched from the
// start of its parent each time, which must not make the document quadratic.
void BM_LeitorLista(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = Documento(n);
  TLeitor l;
  for (auto _ : state) {
    l.SetArquivo(doc);
    l.rExtrai(1, "infNFe");
    double soma = 0;
    int i = 1;
    for (; !l.rExtrai(2, "detPag", "", i).empty(); ++i) {
      soma += l.rCampo(T::tcInt, "tPag").AsFloat();
      soma += l.rCampo(T::tcDe2, "vPag").AsFloat();
      if (!l.rExtrai(3, "card").empty()) soma += l.rCampoCNPJCPF().size();
    }
    l.rExtrai(2, "total");
    soma += l.rCampo(T::tcDe2, "vNF").AsFloat();
    benchmark::DoNotOptimize(soma);
    if (i - 1 != n) state.SkipWithError("itens perdidos");
  }
  state.counters["ns_por_grupo"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LeitorLista)->Arg(10)->Arg(990);

// The same list read at level 1, straight from the whole document.
void BM_LeitorListaNoArquivo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = Documento(n);
  TLeitor l;
  l.SetArquivo(doc);
  for (auto _ : state) {
    double soma = 0;
    for (int i = 1; !l.rExtrai(1, "detPag", "", i).empty(); ++i)
      soma += l.rCampo(T::tcDe2, "vPag").AsFloat();
    benchmark::DoNotOptimize(soma);
  }
  state.counters["ns_por_grupo"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LeitorListaNoArquivo)->Arg(10)->Arg(990);

}  // namespace
}  // namespace nfe
