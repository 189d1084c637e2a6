// Reading the authority's replies as the services do once the exchange is
// over: the envelope handed to the service's own reply handling (find the
// result, read it, keep what is stored of it), for the status, the
// synchronous authorisation, the receipt, the protocol query, an event, a
// voiding and a distribution reply of about 1 MB. Nothing goes to the
// network, nothing is written to disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "client/distribuicao_dfe.h"
#include "client/evento_nfe.h"
#include "client/nfe_consulta.h"
#include "client/nfe_env_evento.h"
#include "client/nfe_inutilizacao.h"
#include "client/nfe_recepcao.h"
#include "client/nfe_ret_recepcao.h"
#include "client/nfe_status_servico.h"
#include "client/vevu_nfe.h"
#include "model/leitor_xml.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/text.h"

namespace {

using namespace nfe;

// The one access key used throughout: every protocol carries it, the consultation is told to ask
// for it, and the event sent is built on it, so the request and the reply agree.
const std::string kChave = "35260911222333000181650010000000011100000015";
// The namespace each reply's root element declares, including the distribution summaries.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Wraps a reply in a SOAP 1.2 envelope whose nfeResultMsg takes the wsdl namespace plus the
// service name, e.g. "NFeStatusServico4" gives ".../nfe/wsdl/NFeStatusServico4"; the document's
// own xmlns then overrides it for the reply itself.
std::string Envelope(const std::string& servico, const std::string& documento) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
         servico + "\">" + documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The authority's signature as it sends one: about 2.5 kB with its
// certificate.
std::string Assinatura(const std::string& uri) {
  // The reference points at "#" plus uri, so it must match the Id of the element it follows; its
  // 344 and 1800 filler characters plus the fixed markup give the size.
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"#" +
         uri +
         "\"><Transforms><Transform "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
         "<DigestValue>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</DigestValue></Reference></SignedInfo>"
         "<SignatureValue>" +
         std::string(344, 'S') + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" +
         std::string(1800, 'C') + "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// The authorisation protocol for chave, whose nProt 135260000000001 is what the authorisation
// benchmark checks after each read.
std::string ProtNFe(const std::string& chave) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
         chave +
         "</chNFe><dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
         "<digVal>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>" +
         Assinatura("ID135260000000001") + "</protNFe>";
}

// Carries no key, protocol or signature, so it is the smallest of the replies read here.
std::string Status() {
  return Envelope("NFeStatusServico4",
                  "<retConsStatServ xmlns=\"" + kNs +
                      "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                      "<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
                      "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                      "</retConsStatServ>");
}

// The protocol of an invoice the batch does not hold: read, and no
// processed document built.
std::string Autorizacao() {
  // The protocol sits directly under retEnviNFe with no nRec, unlike the receipt reply below.
  return Envelope("NFeAutorizacao4",
                  "<retEnviNFe xmlns=\"" + kNs +
                      "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                      "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                      "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto>" +
                      ProtNFe(kChave) + "</retEnviNFe>");
}

// The same protocol under retConsReciNFe with an nRec; its cStat 104 is what LeituraRecibo returns
// and the benchmark compares.
std::string Recibo() {
  return Envelope("NFeRetAutorizacao4",
                  "<retConsReciNFe xmlns=\"" + kNs +
                      "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                      "<nRec>351000000000001</nRec><cStat>104</cStat>"
                      "<xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                      "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto>" +
                      ProtNFe(kChave) + "</retConsReciNFe>");
}

// chNFe appears at the top level and inside protNFe, both equal to kChave, which the benchmark
// also sets as the key asked for.
std::string Consulta() {
  return Envelope("NFeConsultaProtocolo4",
                  "<retConsSitNFe xmlns=\"" + kNs +
                      "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
                      "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF>"
                      "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto><chNFe>" +
                      kChave + "</chNFe>" + ProtNFe(kChave) + "</retConsSitNFe>");
}

// An event the authority answers without registering it: read and paired
// with the one sent, no processed document.
std::string Evento() {
  // The batch cStat 128 wraps a retEvento with its own cStat 573; key, tpEvento and nSeqEvento 1
  // match the event the benchmark builds.
  return Envelope(
      "NFeRecepcaoEvento4",
      "<retEnvEvento xmlns=\"" + kNs +
          "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100"
          "</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado"
          "</xMotivo><retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000002\"><tpAmb>2"
          "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>573</cStat>"
          "<xMotivo>Rejeição: Duplicidade de Evento</xMotivo><chNFe>" +
          kChave +
          "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1"
          "</nSeqEvento><dhRegEvento>2026-12-10T10:00:00-03:00</dhRegEvento></infEvento>" +
          Assinatura("ID135260000000002") + "</retEvento></retEnvEvento>");
}

// The signature's reference is the Id of infInut, which holds the numbers 10 to 12 of series 1.
std::string Inutilizacao() {
  return Envelope("NFeInutilizacao4",
                  "<retInutNFe xmlns=\"" + kNs +
                      "\" versao=\"4.00\"><infInut Id=\"ID135260000000003\"><tpAmb>2</tpAmb>"
                      "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>102</cStat>"
                      "<xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF>"
                      "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                      "<nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
                      "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto>"
                      "<nProt>135260000000003</nProt></infInut>" +
                      Assinatura("ID135260000000003") + "</retInutNFe>");
}

// About 1 MB: fifty summaries whose packed text does not shrink much.
std::string Distribuicao() {
  // A fixed seed, so every run builds byte for byte the same 1 MB reply.
  uint64_t semente = 88172645463325252ull;
  // A 64-bit xorshift with shifts 13, 7 and 17, and the low four bits of each state pick one hex
  // digit; this gives four bits per character, so gzip leaves roughly 15 kB of a 30,000-digit
  // name, base64 grows that to about 20 kB, and fifty of them make about 1 MB.
  auto aleatorio = [&semente](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      semente ^= semente << 13;
      semente ^= semente >> 7;
      semente ^= semente << 17;
      s += "0123456789ABCDEF"[semente & 15];
    }
    return s;
  };
  std::string docs;
  for (int n = 1; n <= 50; ++n) {
    // Each summary gets its own key, differing only in the part built from n.
    const std::string chave =
        "352612998887770001665500100000" + InteiroComZeros(n, 4) + "1123456780";
    const std::string resumo =
        "<resNFe xmlns=\"" + kNs + "\" versao=\"1.01\"><chNFe>" + chave +
        "</chNFe><CNPJ>99888777000166</CNPJ><xNome>FORNECEDOR " + aleatorio(30000) +
        "</xNome><IE>456</IE><dhEmi>2026-12-02T11:00:00-03:00</dhEmi><tpNF>1</tpNF>"
        "<vNF>360.00</vNF><digVal>xyz=</digVal><dhRecbto>2026-12-02T11:00:05-03:00</dhRecbto>"
        "<nProt>135260000000002</nProt><cSitNFe>1</cSitNFe></resNFe>";
    // Each summary is gzipped and then base64-encoded, so the reader must undo both; the NSUs run
    // from 1 to 50.
    docs += "<docZip NSU=\"" + InteiroComZeros(n, 15) + "\" schema=\"resNFe_v1.01.xsd\">" +
            CodificarBase64(CompactarGZip(resumo)) + "</docZip>";
  }
  // ultNSU and maxNSU are both 50, the last NSU written in the loop above.
  return Envelope("NFeDistribuicaoDFe",
                  "<retDistDFeInt xmlns=\"" + kNs +
                      "\" versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>AN_1.0</verAplic>"
                      "<cStat>138</cStat><xMotivo>Documento(s) localizado(s)</xMotivo>"
                      "<dhResp>2026-12-12T10:00:00-03:00</dhResp><ultNSU>000000000000050"
                      "</ultNSU><maxNSU>000000000000050</maxNSU><loteDistDFeInt>" +
                      docs + "</loteDistDFeInt></retDistDFeInt>");
}

// One component shared by every benchmark in this file: NFC-e, homologation, SP, with saving
// turned off and every save path pointing to a fresh temporary folder.
struct Ambiente {
  std::string pasta;
  TVEVuNFe componente;
  Ambiente() {
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array and not
    // a literal.
    char modelo[] = "/tmp/nfe-bench-leitura-XXXXXX";
    pasta = std::string(mkdtemp(modelo)) + "/";
    TConfiguracoesNFe& c = componente.Configuracoes();
    c.Geral().ModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().Salvar(false);
    c.WebServices().Salvar(false);
    c.Arquivos().Salvar(false);
    // NFE_SCHEMAS_DIR comes from the build.
    c.Arquivos().PathSchemas(NFE_SCHEMAS_DIR);
    c.Arquivos().PathSalvar(pasta);
    c.Arquivos().PathInu(pasta);
    c.Arquivos().PathEvento(pasta);
    c.WebServices().UF("SP");
    c.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);
  }
  // Runs at static destruction, after all benchmarks, removing whatever reached the folder.
  ~Ambiente() { std::filesystem::remove_all(pasta); }
};

// A function-local static, so the environment is built once, by the first benchmark that asks for
// it.
Ambiente& Amb() {
  static Ambiente a;
  return a;
}

// Each service with its reply handling opened to the benchmark.
template <class Servico>
struct Leitura : Servico {
  using Servico::Servico;
  // Returns whatever TratarResposta returns; the reply is stored as if it had just arrived.
  bool Ler(const std::string& resposta) {
    // As a call starts: the last reply's results go.
    this->Clear();
    this->FPRetornoWS = resposta;
    return this->TratarResposta();
  }
};

// Reads the receipt through LerResposta and returns the status the reply carried, 104 for
// Recibo().
struct LeituraRecibo : TNFeRetRecepcao {
  using TNFeRetRecepcao::TNFeRetRecepcao;
  int Ler(const std::string& resposta) {
    Clear();
    FPRetornoWS = resposta;
    LerResposta();
    return cStat();
  }
};

// Times in microseconds over five repetitions, reporting only their aggregates.
void Opcoes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// The reply is built once, outside the loop, so only the reading is timed; the first failure marks
// the run with its message.
void BM_LerRespostaStatus(benchmark::State& state) {
  Leitura<TNFeStatusServico> s(Amb().componente);
  const std::string resposta = Status();
  for (auto _ : state)
    if (!s.Ler(resposta)) state.SkipWithError("status não lido");
}
BENCHMARK(BM_LerRespostaStatus)->Apply(Opcoes);

// notas is left empty; the check reads nProt from the synchronous result, which must equal
// ProtNFe's 135260000000001.
void BM_LerRespostaAutorizacao(benchmark::State& state) {
  TNotasFiscais notas(Amb().componente);
  Leitura<TNFeRecepcao> s(Amb().componente, notas);
  s.Sincrono(true);
  const std::string resposta = Autorizacao();
  for (auto _ : state) {
    s.Ler(resposta);
    if (s.NFeRetornoSincrono().protNFe.nProt != "135260000000001")
      state.SkipWithError("autorização não lida");
  }
}
BENCHMARK(BM_LerRespostaAutorizacao)->Apply(Opcoes);

// The loop fails on any status but 104.
void BM_LerRespostaRecibo(benchmark::State& state) {
  TNotasFiscais notas(Amb().componente);
  LeituraRecibo s(Amb().componente, notas);
  const std::string resposta = Recibo();
  for (auto _ : state)
    if (s.Ler(resposta) != 104) state.SkipWithError("recibo não lido");
}
BENCHMARK(BM_LerRespostaRecibo)->Apply(Opcoes);

// The key asked for is set once, before the loop, equal to the one the reply carries.
void BM_LerRespostaConsulta(benchmark::State& state) {
  TNotasFiscais notas(Amb().componente);
  Leitura<TNFeConsulta> s(Amb().componente, notas);
  s.NFeChave(kChave);
  const std::string resposta = Consulta();
  for (auto _ : state)
    if (!s.Ler(resposta)) state.SkipWithError("consulta não lida");
}
BENCHMARK(BM_LerRespostaConsulta)->Apply(Opcoes);

// One event in the batch, with the key, type and sequence the reply's retEvento carries.
void BM_LerRespostaEvento(benchmark::State& state) {
  TEventoNFe evento;
  TInfEvento& e = evento.Evento.New().InfEvento;
  e.chNFe = kChave;
  e.tpEvento = TpcnTpEvento::teCancelamento;
  e.nSeqEvento = 1;
  Leitura<TNFeEnvEvento> s(Amb().componente, evento);
  const std::string resposta = Evento();
  for (auto _ : state)
    if (!s.Ler(resposta)) state.SkipWithError("evento não lido");
}
BENCHMARK(BM_LerRespostaEvento)->Apply(Opcoes);

// The loop fails whenever the reply handling returns false.
void BM_LerRespostaInutilizacao(benchmark::State& state) {
  Leitura<TNFeInutilizacao> s(Amb().componente);
  const std::string resposta = Inutilizacao();
  for (auto _ : state)
    if (!s.Ler(resposta)) state.SkipWithError("inutilização não lida");
}
BENCHMARK(BM_LerRespostaInutilizacao)->Apply(Opcoes);

// The bytes counter is the reply's size, reported beside the time.
void BM_LerRespostaDistribuicao1MB(benchmark::State& state) {
  Leitura<TDistribuicaoDFe> s(Amb().componente);
  const std::string resposta = Distribuicao();
  for (auto _ : state)
    if (!s.Ler(resposta)) state.SkipWithError("distribuição não lida");
  state.counters["bytes"] = static_cast<double>(resposta.size());
}
BENCHMARK(BM_LerRespostaDistribuicao1MB)->Apply(Opcoes);

// An element written out from the tree (a comment in it), with a prefix
// declared on each of its children: the cost grows with its size alone.
void BM_EscreverElementoComPrefixos(benchmark::State& state) {
  // The root env declares prefix a, which the children use on a:b, so writing r out must bring a
  // declaration that lies outside r.
  std::string texto = "<env xmlns:a=\"urn:a\"><r xmlns=\"" + kNs + "\"><!-- c -->";
  // Child i declares its own prefix "p" plus i and puts an attribute in it; with 100 children r
  // holds 100 distinct prefixes.
  for (int i = 0; i < state.range(0); ++i) {
    const std::string p = "p" + std::to_string(i);
    texto += "<" + p + ":x xmlns:" + p + "=\"urn:" + p + "\" " + p +
             ":at=\"1\" a:b=\"2\"><y>t</y></" + p + ":x>";
  }
  texto += "</r></env>";
  TLeitorXml leitor;
  if (!leitor.Carregar(texto)) state.SkipWithError("não lido");
  // Only r is written out, not env.
  const xmlNode* r = TLeitorXml::Procurar(leitor.Raiz(), "r");
  // DoNotOptimize on the size keeps the writing from being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(TLeitorXml::Escrever(r).size());
  state.counters["bytes"] = static_cast<double>(texto.size());
}
// A tenfold rise from 100 to 1000 children should cost about tenfold if the cost grows with size
// alone.
BENCHMARK(BM_EscreverElementoComPrefixos)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
