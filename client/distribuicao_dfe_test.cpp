// Document distribution against the tax-authority stand-in over HTTPS: a
// batch of summaries, full documents and events, by last NSU, by NSU and by
// key, and corrupted documents among good ones.
#include "client/distribuicao_dfe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/testing/autoridade_de_teste.h"
#include "model/access_key.h"
#include "platform/compression.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

using testing::MensagemDe;

// Whole namespace attribute text, as TDistDFeInt takes it and as every sample document carries it
// on its root element.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// The taxpayer that asks for its documents; every sample document is issued by kFornecedor.
const std::string kLoja = "11222333000181";
const std::string kFornecedor = "99888777000166";

// Access key of document number `numero` from kFornecedor with every other part fixed, so keys
// differ only by that number and Chave(1) differs from Chave(2).
std::string Chave(int numero) {
  return MontarChaveAcesso(35, EncodeDate(2026, 12, 1), kFornecedor, 1, numero, 1, 12345678, 55,
                           -1);
}

// Same key as Chave(1) with its last digit moved by one, wrapping '9' to '0' (a key ending in '3'
// ends in '4'), so the digit no longer matches the rest of the key.
std::string ChaveComDigitoErrado() {
  std::string k = Chave(1);
  k.back() = k.back() == '9' ? '0' : static_cast<char>(k.back() + 1);
  return k;
}

// Summary with an escaped ampersand in xNome, tpNF 1 and a -03:00 offset on its times, which the
// first test uses to check unescaping, the issue type and how times are read.
std::string ResNFe(const std::string& chave) {
  return "<resNFe " + kNs + " versao=\"1.01\"><chNFe>" + chave + "</chNFe><CNPJ>" + kFornecedor +
         "</CNPJ><xNome>FORNECEDOR &amp; FILHOS</xNome><IE>123</IE>"
         "<dhEmi>2026-12-01T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.25</vNF>"
         "<digVal>abc=</digVal><dhRecbto>2026-12-01T10:00:05-03:00</dhRecbto>"
         "<nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// Full document whose protNFe carries cStat 101; the reader fills resDFe from it, taking CNPJ, IE
// and vNF from emit and total.
std::string ProcNFe(const std::string& chave) {
  return "<nfeProc " + kNs + " versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chave +
         "\" versao=\"4.00\"><ide><tpNF>0</tpNF><dhEmi>2026-12-02T11:00:00-03:00</dhEmi></ide>"
         "<emit><CNPJ>" +
         kFornecedor + "</CNPJ><xNome>FORNECEDOR</xNome><IE>456</IE></emit><dest><CNPJ>" + kLoja +
         "</CNPJ></dest><total><ICMSTot><vNF>99.90</vNF></ICMSTot></total></infNFe></NFe>"
         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" +
         chave +
         "</chNFe><dhRecbto>2026-12-02T11:00:05-03:00</dhRecbto><nProt>135260000000002</nProt>"
         "<digVal>xyz=</digVal><cStat>101</cStat></infProt></protNFe></nfeProc>";
}

std::string ResEvento(const std::string& chave) {
  return "<resEvento " + kNs + " versao=\"1.01\"><cOrgao>91</cOrgao><CNPJ>" + kFornecedor +
         "</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2026-12-01T12:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><xEvento>Cancelamento</xEvento>"
         "<dhRecbto>2026-12-01T12:00:05-03:00</dhRecbto><nProt>135260000000003</nProt>"
         "</resEvento>";
}

// Holds the event and its registration (retEvento), each with its own infEvento, which the reader
// keeps apart in detEvento and RetinfEvento.
std::string ProcEvento(const std::string& chave) {
  return "<procEventoNFe " + kNs +
         " versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
         "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kFornecedor + "</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2026-12-02T12:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
         "<descEvento>Cancelamento</descEvento><nProt>135260000000002</nProt>"
         "<xJust>Pedido digitado em dobro</xJust></detEvento></infEvento></evento>"
         "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000004\"><tpAmb>2</tpAmb>"
         "<verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
         "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
         chave +
         "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<dhRegEvento>2026-12-02T12:00:05-03:00</dhRegEvento><nProt>135260000000004</nProt>"
         "</infEvento></retEvento></procEventoNFe>";
}

// Every file below the folder, by name.
std::map<std::string, std::string> ArquivosEm(const std::string& pasta) {
  // Keyed by file name alone, so comparisons ignore which subfolder below pasta a document was
  // saved in.
  std::map<std::string, std::string> r;
  for (const auto& f : std::filesystem::recursive_directory_iterator(pasta))
    if (f.is_regular_file()) r[f.path().filename().string()] = LerArquivo(f.path().string());
  return r;
}

class DistribuicaoDFeTest : public testing::AutoridadeTest {
 protected:
  void SetUp() override {
    AutoridadeTest::SetUp();
    // Adds the distribution URL of the test authority to the services file under its own section
    // before writing it, so the component calls that authority over HTTPS.
    std::vector<std::string> linhas = ServicosDaAutoridade();
    linhas.push_back("[NFe_AN_H]");
    linhas.push_back("NFeDistribuicaoDFe_1.01=" + autoridade.ServiceUrl("NFeDistribuicaoDFe"));
    EscreverArquivoServicos(linhas);
    componente.Configuracoes().Geral().ModeloDF(TpcnModeloDF::moNFe);
    TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
    // Saving of documents and of events both on: the first test expects all four documents written
    // below PathDownload.
    arquivos.Salvar(true);
    arquivos.SalvarEvento(true);
    arquivos.DownloadDFe().PathDownload(pasta + "download/");

    // The authority numbers distributions in this order, so for kLoja NSU 1 is the resNFe, 2 the
    // procNFe, 3 the resEvento and 4 the procEventoNFe; the tests rely on these positions.
    autoridade.Distribute("resNFe_v1.01", ResNFe(Chave(1)), {kLoja});
    autoridade.Distribute("procNFe_v4.00", ProcNFe(Chave(2)), {kLoja});
    autoridade.Distribute("resEvento_v1.01", ResEvento(Chave(1)), {kLoja});
    autoridade.Distribute("procEventoNFe_v1.00", ProcEvento(Chave(2)), {kLoja});
    // Goes to another taxpayer only, so a query for kLoja never sees it and a batch holds four
    // documents, not five.
    autoridade.Distribute("resNFe_v1.01", ResNFe(Chave(9)), {"44555666000199"});
  }
  TDistribuicaoDFe& Dist() { return componente.WebServices().DistribuicaoDFe(); }
  // An empty string leaves that way of asking unused; the request asks by NSU first, then by key,
  // then after the last NSU.
  void Pedir(const std::string& ultNSU, const std::string& nsu, const std::string& chave) {
    Dist().cUFAutor(35);
    Dist().CNPJCPF(kLoja);
    Dist().ultNSU(ultNSU);
    Dist().NSU(nsu);
    Dist().chNFe(chave);
  }
};

TEST_F(DistribuicaoDFeTest, BatchOfSummariesDocumentsAndEventsIsReadSavedAndContinued) {
  Pedir("", "", "");
  ASSERT_TRUE(Dist().Executar()) << Dist().Msg();
  TRetDistDFeInt& r = Dist().retDistDFeInt();
  // cStat 138 comes with documents; ultNSU and maxNSU both reach the fourth NSU because the batch
  // holds all there is.
  EXPECT_EQ(r.cStat(), 138);
  EXPECT_EQ(r.ultNSU(), "000000000000004");
  EXPECT_EQ(r.maxNSU(), "000000000000004");
  ASSERT_EQ(r.docZip().Count(), 4);

  const TdocZipCollectionItem& res = r.docZip()[0];
  EXPECT_EQ(res.NSU, "000000000000001");
  EXPECT_EQ(res.schema, TSchemaDFe::schresNFe);
  // XML keeps the document as distributed, with the UTF-8 declaration put in front.
  EXPECT_EQ(res.XML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ResNFe(Chave(1)));
  EXPECT_EQ(res.resDFe.chDFe, Chave(1));
  EXPECT_EQ(res.resDFe.xNome, "FORNECEDOR & FILHOS");
  EXPECT_EQ(res.resDFe.vNF, Currency(150.25));
  // tpNF 1 in the summary maps to tnSaida, and the time is kept as written, its -03:00 offset
  // dropped rather than converted.
  EXPECT_EQ(res.resDFe.tpNF, TpcnTipoNFe::tnSaida);
  EXPECT_EQ(res.resDFe.dhEmi, EncodeDateTime(2026, 12, 1, 10, 0, 0, 0));

  const TdocZipCollectionItem& proc = r.docZip()[1];
  EXPECT_EQ(proc.schema, TSchemaDFe::schprocNFe);
  EXPECT_EQ(proc.resDFe.chDFe, Chave(2));
  EXPECT_EQ(proc.resDFe.CNPJCPF, kFornecedor);
  EXPECT_EQ(proc.resDFe.IE, "456");
  EXPECT_EQ(proc.resDFe.vNF, Currency(99.90));
  EXPECT_EQ(proc.resDFe.nProt, "135260000000002");
  // From a full document IE comes from emit and nProt from protNFe; its cStat 101 reads as
  // snCancelado.
  EXPECT_EQ(proc.resDFe.cSitDFe, TSituacaoDFe::snCancelado);

  const TdocZipCollectionItem& resEv = r.docZip()[2];
  EXPECT_EQ(resEv.resEvento.tpEvento, TpcnTpEvento::teCancelamento);
  EXPECT_EQ(resEv.resEvento.cOrgao, 91);
  EXPECT_EQ(resEv.resEvento.nSeqEvento, 1);

  const TprocEvento& ev = r.docZip()[3].procEvento;
  // Id of the event's own infEvento, not the one inside retEvento.
  EXPECT_EQ(ev.Id, "ID110111" + Chave(2) + "01");
  EXPECT_EQ(ev.detEvento.xJust, "Pedido digitado em dobro");
  EXPECT_EQ(ev.detEvento.versao, "1.00");
  EXPECT_EQ(ev.RetinfEvento.cStat, 135);
  EXPECT_EQ(ev.RetinfEvento.nProt, "135260000000004");

  // A document is named by its key plus "-resNFe" or "-nfe"; an event by tpEvento, key and
  // two-digit nSeqEvento, then its kind of root element.
  const std::vector<std::string> nomes = {Chave(1) + "-resNFe.xml", Chave(2) + "-nfe.xml",
                                          "110111" + Chave(1) + "01-resEventoNFe.xml",
                                          "110111" + Chave(2) + "01-procEventoNFe.xml"};
  EXPECT_EQ(Dist().ListaArqs(), nomes);
  // NomeArq is the name of the last document named.
  EXPECT_EQ(Dist().NomeArq(), nomes.back());
  const auto arquivos = ArquivosEm(pasta + "download/");
  ASSERT_EQ(arquivos.size(), 4u);
  EXPECT_EQ(arquivos.at(nomes[1]),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ProcNFe(Chave(2)));

  // log[1] holds the call's summary text, each line ending in a space and CRLF.
  EXPECT_NE(log[1].find("Status Código: 138 \r\n"), std::string::npos);
  EXPECT_NE(log[1].find("Último NSU: 000000000000004 \r\n"), std::string::npos);

  // The next call continues after the last NSU received.
  EXPECT_EQ(Dist().ultNSU(), "000000000000004");
  // Second call after NSU 4: nothing newer, so cStat 137, an empty batch, and ListaArqs cleared
  // instead of keeping the first call's names.
  ASSERT_TRUE(Dist().Executar());
  EXPECT_EQ(Dist().retDistDFeInt().cStat(), 137);
  EXPECT_EQ(Dist().retDistDFeInt().docZip().Count(), 0);
  EXPECT_TRUE(Dist().ListaArqs().empty());
  const auto trocas = autoridade.Exchanges();
  ASSERT_EQ(trocas.size(), 2u);
  // The second request asks after the NSU kept from the first reply.
  EXPECT_NE(trocas[1].request.find("<distNSU><ultNSU>000000000000004</ultNSU></distNSU>"),
            std::string::npos);
  // The stand-in checks each request against distDFeInt_v1.01.xsd.
  EXPECT_EQ(trocas[0].action,
            "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse");
}

TEST_F(DistribuicaoDFeTest, OneNsuOrOneKeyAndTheirRejection) {
  // Events stop being saved, while naming still happens.
  componente.Configuracoes().Arquivos().SalvarEvento(false);
  // Both an ultNSU and an NSU are set: the NSU wins, "3" is padded to fifteen digits and only the
  // third document, the resEvento, comes back.
  Pedir("000000000000002", "3", "");
  ASSERT_TRUE(Dist().Executar()) << Dist().Msg();
  ASSERT_EQ(Dist().retDistDFeInt().docZip().Count(), 1);
  EXPECT_EQ(Dist().retDistDFeInt().docZip()[0].schema, TSchemaDFe::schresEvento);
  // Named, but events are not saved without SalvarEvento.
  EXPECT_EQ(Dist().ListaArqs().size(), 1u);
  // Nothing is saved, so the download folder is not even created.
  EXPECT_FALSE(std::filesystem::exists(pasta + "download/"));
  EXPECT_EQ(Dist().ultNSU(), "000000000000002");  // only a call by last NSU moves it

  ASSERT_TRUE(componente.DistribuicaoDFePorChaveNFe(35, kLoja, Chave(2)));
  ASSERT_EQ(Dist().retDistDFeInt().docZip().Count(), 1);
  EXPECT_EQ(Dist().retDistDFeInt().docZip()[0].resDFe.chDFe, Chave(2));

  // Unknown NSU 99: the authority answers cStat 589 and the call raises, its message the same text
  // the component keeps in Msg().
  const std::string erro =
      MensagemDe<RUROdUZiZarivadev>([&] { componente.DistribuicaoDFePorNSU(35, kLoja, "99"); });
  EXPECT_EQ(Dist().retDistDFeInt().cStat(), 589);
  EXPECT_EQ(erro, Dist().Msg());

  const auto trocas = autoridade.Exchanges();
  ASSERT_EQ(trocas.size(), 3u);
  EXPECT_NE(trocas[0].request.find("<consNSU><NSU>000000000000003</NSU></consNSU>"),
            std::string::npos);
  EXPECT_NE(trocas[1].request.find("<consChNFe><chNFe>" + Chave(2) + "</chNFe></consChNFe>"),
            std::string::npos);
  for (const auto& t : trocas) EXPECT_NE(t.cStat, "215") << t.request;
}

TEST_F(DistribuicaoDFeTest, CorruptedOrOversizedDocumentIsLeftOutAndTheRestKept) {
  // One space beyond the per-document bound, gzipped then Base64: a small docZip that unpacks past
  // kTamanhoMaximoDocumento.
  const std::string bomba =
      CodificarBase64(CompactarGZip(std::string(TRetDistDFeInt::kTamanhoMaximoDocumento + 1, ' ')));
  // The stand-in's real answer, with its second document spoilt in transit
  // and a document that unpacks past the bound added.
  componente.OnTransmit = [&](const std::string& dados, const std::string& url,
                              const std::string& acao, const std::string& mime,
                              std::string& resposta, int&, int&) {
    std::string envelope = dados;
    // Sends the request and takes the authority's real reply, so only the two changes below differ
    // from a normal call.
    resposta = componente.SSL().Enviar(envelope, url, acao, mime, "", true);
    // The second search starts one past the first match, so it lands on the second document's tag.
    const size_t segundo = resposta.find("<docZip", resposta.find("<docZip") + 1);
    // Content begins after that tag's '>' and is replaced up to its closing tag with Base64 text
    // that does not unpack as gzip.
    const size_t inicio = resposta.find('>', segundo) + 1;
    resposta.replace(inicio, resposta.find("</docZip>", inicio) - inicio,
                     CodificarBase64("H4sI isto não é gzip"));
    // Added as NSU 5 at the end of the batch, while the reply's ultNSU element stays at 4.
    resposta.insert(
        resposta.find("</loteDistDFeInt>"),
        "<docZip NSU=\"000000000000005\" schema=\"resNFe_v1.01\">" + bomba + "</docZip>");
  };
  Pedir("", "", "");
  ASSERT_TRUE(Dist().Executar()) << Dist().Msg();
  TdocZipCollection& docs = Dist().retDistDFeInt().docZip();
  ASSERT_EQ(docs.Count(), 5);
  // Documents 0, 2 and 3 read as usual; 1 and 4 are left out with empty XML and an Erro naming
  // their NSU, and each Erro is also written to the log.
  for (int i : {0, 2, 3}) {
    EXPECT_FALSE(docs[i].XML.empty()) << i;
    EXPECT_EQ(docs[i].Erro, "") << i;
  }
  for (int i : {1, 4}) {
    EXPECT_EQ(docs[i].XML, "") << i;
    EXPECT_NE(docs[i].Erro.find("Documento do NSU " + docs[i].NSU + " ignorado"), std::string::npos)
        << i;
    EXPECT_NE(std::find(log.begin(), log.end(), docs[i].Erro), log.end()) << i;
  }
  // Only the three documents read are named and saved.
  EXPECT_EQ(Dist().ListaArqs().size(), 3u);
  EXPECT_EQ(ArquivosEm(pasta + "download/").size(), 3u);
  // ultNSU follows the reply's element, 4, not the NSU of the added document.
  EXPECT_EQ(Dist().ultNSU(), "000000000000004");
}

TEST(DistDFeIntTest, RequestAsksByNsuThenKeyThenLastNsu) {
  // Each case gives the inputs, a piece the request must contain and whether GerarXML reports no
  // alerts: NSU "123" with a key set still asks by NSU, padded to fifteen digits, with cUFAutor 35
  // written; with cUFAutor 0 nothing stands between tpAmb and CNPJ; ultNSU "abc" or "99999999999"
  // is written as fifteen zeros; a key with a wrong digit is still asked for, but GerarXML returns
  // false.
  const struct {
    int cUFAutor;
    const char* ultNSU;
    const char* nsu;
    std::string chave;
    std::string consulta;
    bool semAlerta;
  } casos[] = {
      {35, "", "123", Chave(1),
       "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000123</NSU>"
       "</consNSU>",
       true},
      {0, "", "", "",
       "</tpAmb><CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>", true},
      {0, "abc", "", "", "<ultNSU>000000000000000</ultNSU>", true},
      {0, "99999999999", "", "", "<ultNSU>000000000000000</ultNSU>", true},
      {0, "", "", ChaveComDigitoErrado(), "<consChNFe><chNFe>", false},
  };
  for (const auto& c : casos) {
    TDistDFeInt d("1.01", kNs, "nfeDadosMsg", "consChNFe", "chNFe", true);
    d.cUFAutor = c.cUFAutor;
    d.CNPJCPF = kLoja;
    d.ultNSU = c.ultNSU;
    d.NSU = c.nsu;
    d.Chave = c.chave;
    const bool ok = d.GerarXML();
    EXPECT_EQ(ok, c.semAlerta) << c.consulta;
    const std::string& xml = d.Gerador().ArquivoFormatoXML;
    // rfind from position 0 checks that the request starts with the group element followed
    // directly by distDFeInt with its namespace and version.
    EXPECT_EQ(xml.rfind("<nfeDadosMsg><distDFeInt " + kNs + " versao=\"1.01\">", 0), 0u) << xml;
    EXPECT_NE(xml.find(c.consulta), std::string::npos) << xml;
    // consChNFe appears only in the case that asks by key; when an NSU is given the key is not
    // written.
    EXPECT_EQ(xml.find("consChNFe") != std::string::npos,
              c.consulta.find("consChNFe") != std::string::npos);
  }
}

TEST(RetDistDFeIntTest, UnreadableDocumentIsLeftOutAndTheRestRead) {
  // Wraps a document as a resNFe docZip: gzip, then Base64.
  auto docZip = [](const std::string& nsu, const std::string& xml) {
    return "<docZip NSU=\"" + nsu + "\" schema=\"resNFe_v1.01\">" +
           CodificarBase64(CompactarGZip(xml)) + "</docZip>";
  };
  TRetDistDFeInt r("NFe");
  // The first document's emission time has month 19 and day 41, so its docZip unpacks but reading
  // it fails.
  r.Leitor().SetArquivo(
      "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><ultNSU>000000000000002</ultNSU>"
      "<loteDistDFeInt>" +
      docZip("000000000000001",
             StringReplace(ResNFe(Chave(1)), "2026-12-01T10:00:00", "2026-19-41T10:00:00")) +
      docZip("000000000000002", ResNFe(Chave(2))) + "</loteDistDFeInt></retDistDFeInt>");
  ASSERT_TRUE(r.LerXml());
  ASSERT_EQ(r.docZip().Count(), 2);
  // A failed document keeps nothing: neither XML nor fields already read, such as the key.
  EXPECT_EQ(r.docZip()[0].XML, "");
  EXPECT_EQ(r.docZip()[0].resDFe.chDFe, "");
  EXPECT_EQ(r.docZip()[0].Erro.rfind("Documento do NSU 000000000000001 ignorado: ", 0), 0u);
  EXPECT_EQ(r.docZip()[1].resDFe.chDFe, Chave(2));
  EXPECT_EQ(r.docZip()[1].Erro, "");
}

TEST(RetDistDFeIntTest, TheDocumentsOfOneReplyAreBoundedTogether) {
  // Each one below the bound of a document, together past the reply's.
  const size_t cada = TRetDistDFeInt::kTamanhoMaximoDocumento - 1024;
  // With cada = 16 MiB - 1024 = 16,776,192 bytes, 64 MiB / cada = 4: four documents take
  // 67,104,768 bytes, and a fifth would pass 67,108,864.
  const size_t cabem = TRetDistDFeInt::kTamanhoMaximoLote / cada;
  std::string lote;
  const std::string doc = ResNFe(Chave(1));
  // Padded with spaces to exactly cada bytes once unpacked, so every docZip counts the same
  // against the batch bound.
  const std::string zip = CodificarBase64(CompactarGZip(doc + std::string(cada - doc.size(), ' ')));
  // cabem + 2 = 6 documents, so the last two fall past the batch bound.
  for (size_t i = 1; i <= cabem + 2; ++i)
    lote += "<docZip NSU=\"" + InteiroComZeros(static_cast<int64_t>(i), 15) +
            "\" schema=\"resNFe_v1.01\">" + zip + "</docZip>";
  TRetDistDFeInt r("NFe");
  r.Leitor().SetArquivo("<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt>" + lote +
                        "</loteDistDFeInt></retDistDFeInt>");
  ASSERT_TRUE(r.LerXml());
  // Rejected documents still appear in docZip with their NSU, just with empty XML and an Erro.
  ASSERT_EQ(r.docZip().Count(), static_cast<int>(cabem + 2));
  for (int i = 0; i < r.docZip().Count(); ++i) {
    const TdocZipCollectionItem& d = r.docZip()[i];
    if (static_cast<size_t>(i) < cabem) {
      EXPECT_EQ(d.resDFe.chDFe, Chave(1)) << i;
      EXPECT_EQ(d.Erro, "") << i;
    } else {
      EXPECT_EQ(d.XML, "") << i;
      EXPECT_EQ(d.Erro,
                "Documento do NSU " + d.NSU + " ignorado: documentos da resposta acima de " +
                    std::to_string(TRetDistDFeInt::kTamanhoMaximoLote) + " bytes descompactados.")
          << i;
    }
  }
}

TEST(RetDistDFeIntTest, UnknownSchemaFailsTheWholeReading) {
  TRetDistDFeInt r("NFe");
  r.Leitor().SetArquivo(
      "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt>"
      "<docZip NSU=\"1\" schema=\"xyz_v1\">" +
      CodificarBase64(CompactarGZip(ResNFe(Chave(1)))) +
      "</docZip></loteDistDFeInt></retDistDFeInt>");
  // A schema outside the known kinds raises from LerXml and fails the whole reading, unlike a bad
  // docZip, which only marks that document.
  EXPECT_NE(
      MensagemDe<EVEVuException>([&] { r.LerXml(); }).find("\" não é um valor TSchemaDFe válido."),
      std::string::npos);

  TRetDistDFeInt vazio("NFe");
  // A root other than retDistDFeInt makes LerXml return false without raising.
  vazio.Leitor().SetArquivo("<outro/>");
  EXPECT_FALSE(vazio.LerXml());
}

// A full reply of fifty documents that hardly pack, some 12.7 MB, as the
// elements of the result or as its escaped text: read whole, every document
// kept.
TEST_F(DistribuicaoDFeTest, AReplyOfTwelveMegabytesIsReadWhole) {
  std::string docs;
  // Fixed seed, so the bytes and the reply's size are the same on every run.
  uint64_t semente = 0x9E3779B97F4A7C15ull;
  for (int n = 1; n <= 50; ++n) {
    std::string ruido(190 * 1024, ' ');
    for (char& c : ruido) {
      // Xorshift steps give bytes that gzip can barely shrink, which keeps the reply large.
      semente ^= semente << 13;
      semente ^= semente >> 7;
      semente ^= semente << 17;
      c = static_cast<char>(semente & 0xFF);
    }
    // The noise goes as Base64 inside an XML comment, so the summary stays well formed and its
    // fields read as in ResNFe.
    const std::string resumo = StringReplace(ResNFe(Chave(n)), "</resNFe>",
                                             "<!-- " + CodificarBase64(ruido) + " --></resNFe>");
    // The schema name carries a ".xsd" suffix here and is still read as a resNFe, as the check on
    // Chave(50) shows.
    docs += "<docZip NSU=\"" + InteiroComZeros(n, 15) + "\" schema=\"resNFe_v1.01.xsd\">" +
            CodificarBase64(CompactarGZip(resumo)) + "</docZip>";
  }
  const std::string documento =
      "<retDistDFeInt " + kNs +
      " versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>AN_1.0</verAplic><cStat>138</cStat>"
      "<xMotivo>Documento(s) localizado(s)</xMotivo><dhResp>2026-12-12T10:00:00-03:00</dhResp>"
      "<ultNSU>000000000000050</ultNSU><maxNSU>000000000000050</maxNSU><loteDistDFeInt>" +
      docs + "</loteDistDFeInt></retDistDFeInt>";
  // Runs once with the result as XML elements and once as escaped text inside
  // nfeDistDFeInteresseResult.
  for (bool escapado : {false, true}) {
    SCOPED_TRACE(escapado ? "escaped" : "elements");
    const std::string resposta =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<nfeDistDFeInteresseResponse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
        "NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult>" +
        (escapado ? EscaparMarcacao(documento) : documento) +
        "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
    // 12u << 20 is 12 MiB.
    ASSERT_GT(resposta.size(), 12u << 20);
    // Answers with HTTP 200 and the prepared reply, without any exchange with the authority.
    componente.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                                const std::string&, std::string& r, int& http, int&) {
      http = 200;
      r = resposta;
    };
    Pedir("", "", "");
    ASSERT_TRUE(Dist().Executar()) << Dist().Msg();
    EXPECT_EQ(Dist().retDistDFeInt().cStat(), 138);
    TdocZipCollection& lidos = Dist().retDistDFeInt().docZip();
    ASSERT_EQ(lidos.Count(), 50);
    for (int i = 0; i < lidos.Count(); ++i) EXPECT_EQ(lidos[i].Erro, "") << i;
    EXPECT_EQ(lidos[49].resDFe.chDFe, Chave(50));
    // In both forms RetWS ends up as the same unescaped retDistDFeInt text.
    EXPECT_EQ(Dist().RetWS(), documento);
  }
}

}  // namespace
}  // namespace nfe
