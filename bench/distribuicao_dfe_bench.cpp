// Reading a full distribution batch (50 documents, the most one reply
// carries): unpacking and reading every docZip, alone and as the whole
// service call with the application's transport answering at once.
#include <benchmark/benchmark.h>

#include <string>

#include "client/vevu_nfe.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/text.h"

namespace {

using namespace nfe;

// A processed NF-e of about 20 KB: forty items.
std::string NFeProcessada(int n) {
  // The key embeds n padded to four digits, so each of the 50 documents gets its own key; it
  // appears both in the infNFe Id and in protNFe's chNFe.
  const std::string chave = "352612998887770001665500100000" + InteiroComZeros(n, 4) + "1123456780";
  std::string itens;
  // Forty identical items that differ only in nItem, cProd and xProd give the document its bulk of
  // about 20 KB.
  for (int i = 1; i <= 40; ++i)
    itens += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + std::to_string(1000 + i) +
             "</cProd><xProd>PRODUTO DE TESTE NUMERO " + std::to_string(i) +
             "</xProd><NCM>22021000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
             "<vUnCom>4.5000</vUnCom><vProd>9.00</vProd></prod><imposto><ICMS><ICMSSN102>"
             "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>";
  return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
         "Id=\"NFe" +
         chave +
         "\" versao=\"4.00\"><ide><tpNF>1</tpNF><dhEmi>2026-12-02T11:00:00-03:00</dhEmi></ide>"
         "<emit><CNPJ>99888777000166</CNPJ><xNome>FORNECEDOR &amp; FILHOS</xNome><IE>456</IE>"
         "</emit>" +
         itens +
         "<total><ICMSTot><vNF>360.00</vNF></ICMSTot></total></infNFe></NFe><protNFe "
         "versao=\"4.00\"><infProt><chNFe>" +
         chave +
         "</chNFe><dhRecbto>2026-12-02T11:00:05-03:00</dhRecbto><nProt>135260000000002</nProt>"
         "<digVal>xyz=</digVal><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

const std::string& Lote() {
  // The batch is built on the first call; every later call, from either benchmark, returns the
  // same string.
  static const std::string lote = [] {
    std::string docs;
    // Each docZip carries a 15-digit NSU, and its content is gzip-compressed and then
    // Base64-encoded, so the reader must decode and then unpack it.
    for (int n = 1; n <= 50; ++n)
      docs += "<docZip NSU=\"" + InteiroComZeros(n, 15) + "\" schema=\"procNFe_v4.00\">" +
              CodificarBase64(CompactarGZip(NFeProcessada(n))) + "</docZip>";
    // ultNSU and maxNSU are both 50, matching the NSU of the last docZip built above.
    return "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
           "<tpAmb>2</tpAmb><verAplic>AN_1.0</verAplic><cStat>138</cStat>"
           "<xMotivo>Documento(s) localizado(s)</xMotivo><dhResp>2026-12-12T10:00:00-03:00"
           "</dhResp><ultNSU>000000000000050</ultNSU><maxNSU>000000000000050</maxNSU>"
           "<loteDistDFeInt>" +
           docs + "</loteDistDFeInt></retDistDFeInt>";
  }();
  return lote;
}

void BM_LerLoteDeDistribuicao(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh reader on each iteration, so every parse starts from an empty docZip list.
    TRetDistDFeInt r("NFe");
    r.Leitor().SetArquivo(Lote());
    // The run is flagged when parsing fails or fewer or more than 50 documents come out.
    if (!r.LerXml() || r.docZip().Count() != 50) state.SkipWithError("lote não lido");
    // The last document's key is used so that the unpacking of the whole batch cannot be optimised
    // away.
    benchmark::DoNotOptimize(r.docZip()[49].resDFe.chDFe);
  }
  // Fifty documents per iteration, so the report also gives documents per second.
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_LerLoteDeDistribuicao)->Unit(benchmark::kMillisecond);

void BM_ChamadaDeDistribuicaoSemRede(benchmark::State& state) {
  TVEVuNFe componente;
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.Geral().ModeloDF(TpcnModeloDF::moNFe);
  c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
  // Reading only: nothing is written to disk.
  c.Geral().Salvar(false);
  c.WebServices().Salvar(false);
  c.Arquivos().Salvar(false);
  c.WebServices().UF("SP");
  c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
  c.WebServices().Params({"[NFe_AN_H]", "NFeDistribuicaoDFe_1.01=https://127.0.0.1:1/dist"});
  const std::string resposta =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
      "<nfeDistDFeInteresseResponse><nfeDistDFeInteresseResult>" +
      Lote() +
      "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body>"
      "</soap:Envelope>";
  // The handler copies the canned envelope into the reply and leaves the two int outputs as they
  // are; resposta is captured by reference and lives for the whole function.
  componente.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                              const std::string&, std::string& r, int&, int&) { r = resposta; };
  TDistribuicaoDFe& dist = componente.WebServices().DistribuicaoDFe();
  dist.CNPJCPF("11222333000181");
  for (auto _ : state) {
    // ultNSU is emptied before each call, so every iteration sends the same request.
    dist.ultNSU("");
    if (!dist.Executar()) state.SkipWithError("chamada falhou");
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ChamadaDeDistribuicaoSemRede)->Unit(benchmark::kMillisecond);

}  // namespace
