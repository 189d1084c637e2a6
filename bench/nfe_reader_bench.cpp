// Speed of reading a whole NF-e text back into the model: a 10-item NFC-e
// (the common case) and NF-e documents of growing size, whose cost per item
// must stay flat (no rescans of the text per item).
#include <benchmark/benchmark.h>

#include <string>

#include "formats/nfe_ini.h"
#include "formats/nfe_reader.h"
#include "formats/nfe_writer.h"
#include "model/time_zone.h"
#include "platform/date_time.h"

namespace nfe {
namespace {

// A signed and authorised sale of `itens` items under the normal regime.
void Montar(TNFe& nfe, int itens, int modelo) {
  // The time zone is fixed by hand at -03:00, so the offsets written into the dates don't depend
  // on the machine that runs the benchmark.
  TTimeZoneConf& fuso = ConfiguracaoFusoHorario();
  fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  fuso.SetTimeZoneStr("-03:00");

  nfe.infNFe.SetVersao(4.00);
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 20483917;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = 1532;
  ide.dEmi = EncodeDateTime(2026, 3, 7, 16, 13, 0, 0);
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.cMunFG = 3550308;
  ide.tpImp = modelo == 65 ? TpcnTipoImpressao::tiNFCe : TpcnTipoImpressao::tiRetrato;
  ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
  ide.indPres = TpcnPresencaComprador::pcPresencial;
  ide.verProc = "Monitor 1.0";
  nfe.Emit.CNPJCPF = "11222333000181";
  nfe.Emit.xNome = "MERCADINHO BOA VISTA LTDA";
  nfe.Emit.IE = "110042490114";
  nfe.Emit.CRT = TpcnCRT::crtRegimeNormal;
  TenderEmit& ender = nfe.Emit.EnderEmit;
  ender.xLgr = "AVENIDA PAULISTA";
  ender.nro = "1578";
  ender.xBairro = "BELA VISTA";
  ender.cMun = 3550308;
  ender.xMun = "SAO PAULO";
  ender.UF = "SP";
  ender.CEP = 1310200;
  // Only model 55 gets a recipient with an address; the model-65 sale has none.
  if (modelo == 55) {
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "CONSUMIDOR DE TESTE";
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    nfe.Dest.EnderDest = TenderDest{};
    nfe.Dest.EnderDest.xLgr = "RUA A";
    nfe.Dest.EnderDest.nro = "1";
    nfe.Dest.EnderDest.xBairro = "CENTRO";
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.xMun = "SAO PAULO";
    nfe.Dest.EnderDest.UF = "SP";
  }

  Currency total;
  // Every item is the same two units at 15.9, so vProd is 31.8 and the total grows by 31.8 per
  // item: 318 for 10 items, 31,482 for 990.
  for (int n = 1; n <= itens; ++n) {
    TDetCollectionItem& det = nfe.Det.Add();
    TProd& prod = det.Prod;
    prod.nItem = n;
    prod.cProd = std::string("P").append(std::to_string(n));
    prod.cEAN = "7891000315507";
    prod.xProd = "CAFE TORRADO E MOIDO 500G & CIA";
    prod.NCM = "09012100";
    prod.CFOP = "5102";
    prod.uCom = "UN";
    prod.qCom = Currency(2);
    prod.vUnCom = 15.9;
    prod.vProd = Currency(31.8);
    prod.cEANTrib = prod.cEAN;
    prod.uTrib = "UN";
    prod.qTrib = prod.qCom;
    prod.vUnTrib = prod.vUnCom;
    prod.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    TImposto& imposto = det.Imposto;
    imposto.vTotTrib = Currency(5.1);
    // The tax amounts are the rates applied to 31.8 and rounded to cents: ICMS 18% gives 5.724,
    // written 5.72; PIS 1.65% gives 0.5247, written 0.52; COFINS 7.6% gives 2.4168, written 2.42.
    imposto.ICMS.CST = TpcnCSTIcms::cst00;
    imposto.ICMS.vBC = prod.vProd;
    imposto.ICMS.pICMS = Currency(18);
    imposto.ICMS.vICMS = Currency(5.72);
    imposto.PIS.CST = TpcnCstPis::pis01;
    imposto.PIS.vBC = prod.vProd;
    imposto.PIS.pPIS = Currency(1.65);
    imposto.PIS.vPIS = Currency(0.52);
    imposto.COFINS.CST = TpcnCstCofins::cof01;
    imposto.COFINS.vBC = prod.vProd;
    imposto.COFINS.pCOFINS = Currency(7.6);
    imposto.COFINS.vCOFINS = Currency(2.42);
    det.infAdProd = std::string("Lote ").append(std::to_string(n));
    total += prod.vProd;
  }
  nfe.Total.ICMSTot.vProd = total;
  nfe.Total.ICMSTot.vNF = total;
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  TpagCollectionItem& pag = nfe.pag.Add();
  pag.tPag = TpcnFormaPagamento::fpDinheiro;
  pag.vPag = total;
  nfe.InfAdic.infCpl = "Obrigado pela preferencia & volte sempre";

  // The first write comes before infNFe.ID is read for the QR code below; nothing earlier in this
  // function sets that ID.
  TNFeW w(nfe);
  w.GerarXml();
  // Fixed texts of fixed lengths fill the Signature group, so the written document carries one
  // without any signing.
  nfe.signature.DigestValue = "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=";
  nfe.signature.SignatureValue = std::string(344, 'A');
  nfe.signature.X509Certificate = std::string(2000, 'B');
  if (modelo == 65) {
    // substr(3) drops the first three characters of the ID, and std::string::substr throws
    // std::out_of_range if the ID is shorter than that.
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + nfe.infNFe.ID.substr(3) +
        "|2|2|1|ABCDEF";
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  }
  nfe.procNFe.nProt = "135260000012345";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  // The second write takes in the Signature, QR code and protocol fields that were set after the
  // first one.
  w.GerarXml();
}

std::string Documento(int itens, int modelo) {
  TNFe nfe;
  Montar(nfe, itens, modelo);
  // A new writer over the finished model produces the text that the benchmarks read; only that
  // text leaves this function.
  TNFeW w(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

void Ler(benchmark::State& state, const std::string& xml) {
  // One model and one reader serve every iteration, and each iteration hands the reader the same
  // text again before reading it.
  TNFe nfe;
  TNFeR r(nfe);
  for (auto _ : state) {
    r.Leitor.SetArquivo(xml);
    r.LerXml();
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  // The bytes processed are the text's size times the iterations, so the report shows throughput
  // in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// The NFC-e of a usual sale: 10 items. Target: at most 200 µs median.
void BM_LerNFCe10Itens(benchmark::State& state) { Ler(state, Documento(10, 65)); }
BENCHMARK(BM_LerNFCe10Itens)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// NF-e of 10 to 990 items; "por_item" must stay flat. Target for 990 items:
// at most 50 ms.
void BM_LerNFe(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  Ler(state, Documento(itens, 55));
  // Passing the item count as an inverted, iteration-invariant rate reports seconds per item: 990
  // items read in 49.5 ms show 50 µs per item, which can be set beside the figures for 10 and 100
  // items.
  state.counters["por_item"] =
      benchmark::Counter(static_cast<double>(itens), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LerNFe)
    ->Arg(10)
    ->Arg(100)
    ->Arg(990)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The same 990-item NF-e read from its INI form. Target: at most twice the
// time of BM_LerNFe/990.
void BM_LerNFeIni(benchmark::State& state) {
  const int itens = static_cast<int>(state.range(0));
  TNFe origem;
  Montar(origem, itens, 55);
  // The INI text is made once, outside the timing, from a model built as for BM_LerNFe.
  const std::string ini = TNFeIni(origem).GerarNFeIni();
  TNFe nfe;
  for (auto _ : state) {
    // Each iteration builds a new TNFeIni over the same target model and parses the whole INI
    // text.
    TNFeIni(nfe).LerArqIni(ini);
    benchmark::DoNotOptimize(nfe.Det.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ini.size()));
}
// Registered at 10 and 990 items, the sizes BM_LerNFe also runs, so the two ways of reading can be
// compared at both sizes.
BENCHMARK(BM_LerNFeIni)
    ->Arg(10)
    ->Arg(990)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace nfe
