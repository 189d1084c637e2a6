// Each service answered for requests made with our writer and signer, each
// rejection the authority gives, and what the state remembers.
#include "tools/authority/authority_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/compression.h"
#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/dfe_ssl.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/testing_client.h"

namespace nfe::authority {
namespace {

using nfe::testing::CertificadosDeTeste;
using nfe::testing::TCertificadoDeTeste;

// Every hand-built request below declares this namespace on its root element. It is the same text
// as kNfeNs in the header.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// The QR code address the server accepts for these requests. The 395 case in
// RejectsInvoicesTheAuthorityWouldReject sends another address and is refused.
const std::string kQrSp = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";

// The signer and the writer return documents with an XML declaration. It has to go before a signed
// document can be pasted inside enviNFe or envEvento.
std::string SemDeclaracao(const std::string& xml) { return XmlSemDeclaracao(xml); }

// Each test starts with a fresh AuthorityServer built from default options in SetUp. A test that
// needs other options calls Start again, and the assignment to server_ replaces the running
// server. The helpers build requests as text, sign them with the test certificates, and read
// fields back with ConteudoDaTag.
class AuthorityServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  // CancellationsAndTheirRejections installs a clock that reads a local of its own. Clearing the
  // clock here keeps later tests from running with a clock another test left behind.
  void TearDown() override { SetClock({}); }

  nfe::testing::TFusoHorarioFixo fuso_;
  nfe::testing::TZonaDeBrasilia zona_;

  // Tests that check persistence call Stop and then Start with the same options, so the new server
  // reads the same state file.
  void Start(TAuthorityOptions o = {}) {
    server_ = std::make_unique<AuthorityServer>(o);
    server_->Start();
  }

  // Signs the `inf` element inside `doc` with the given PFX, using the test password. The
  // declaration is stripped from the result so it can be embedded.
  static std::string Assinar(const std::string& xml, const std::string& doc, const std::string& inf,
                             const TCertificadoDeTeste& cert = CertificadosDeTeste().a1) {
    TDFeSSL ssl;
    ssl.SSLLib(TSSLLib::libWinCrypt);
    ssl.Senha(CertificadosDeTeste().senha);
    ssl.ArquivoPFX(cert.pfx);
    return SemDeclaracao(ssl.Assinar(xml, doc, inf));
  }

  // chave is the 44-digit key from infNFe's Id, nfe is the signed XML with infNFeSupl added, and
  // digest is the signature's DigestValue. Tests compare digest with the digVal the server
  // returns.
  struct TNotaDeTeste {
    std::string chave, nfe, digest;
  };

  // A signed NFC-e of the writer's fixture, with its QR code made from `csc`.
  static TNotaDeTeste NFCe(int numero = 1532, const std::string& csc = TAuthorityOptions().csc,
                           const std::string& idToken = "1", const std::string& url = kQrSp,
                           const TCertificadoDeTeste& cert = CertificadosDeTeste().a1,
                           std::function<void(TNFe&)> ajuste = {}) {
    TNFe nfe;
    // The fixture fills a complete NFC-e for a consumer who is not identified. The test only
    // changes the number, the date and whatever `ajuste` sets.
    nfe::testing::PreencherNFCeConsumidorNaoIdentificado(nfe);
    nfe.Ide.nNF = numero;
    nfe.Ide.dEmi = Now();  // a sale is sent as it is made
    // ajuste runs after the defaults and before GerarXml. Its changes, for example cNF or tpEmis,
    // therefore reach the key, the signed content and the QR code.
    if (ajuste) ajuste(nfe);
    TNFeW w(nfe);
    w.GerarXml();
    TNotaDeTeste r;
    // The key is the Id without its letters, so a changed cNF or nNF gives a different key.
    r.chave = SoDigitos(nfe.infNFe.ID);
    std::string assinado = Assinar(w.Gerador.ArquivoFormatoXML, "NFe", "infNFe", cert);
    // The digest is read before infNFeSupl is added, because the signature only covers infNFe.
    r.digest = ConteudoDaTag(assinado, "DigestValue");
    // Offline, the code also carries the day, the value and the digest.
    const std::string parametros =
        r.chave + "|2|2|" +
        (nfe.Ide.tpEmis == TpcnTipoEmissao::teOffLine
             ? FormatDateTime("dd", nfe.Ide.dEmi) + "|" + ConteudoDaTag(assinado, "vNF") + "|" +
                   BytesParaHex(r.digest) + "|"
             : std::string()) +
        idToken;
    // The QR code is the parameter string, then a bar, then the hex SHA-1 of the parameters
    // followed by the CSC. Online, the parameters are key + "|2|2|" + idToken; offline, the day,
    // the vNF and the hex digest come before idToken. A different CSC or idToken therefore changes
    // the hash, which is what the 464 and 462 cases rely on.
    const std::string qr =
        url + "?p=" + parametros + "|" + BytesParaHex(ResumoSHA1(parametros + csc));
    // infNFeSupl goes between infNFe and Signature. Because it is added after signing and lies
    // outside infNFe, the signature stays valid.
    assinado.insert(assinado.find("<Signature"),
                    "<infNFeSupl><qrCode><![CDATA[" + qr + "]]></qrCode><urlChave>" +
                        "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta" +
                        "</urlChave></infNFeSupl>");
    r.nfe = assinado;
    return r;
  }

  // indSinc 1 asks for the protocols in the reply. indSinc 0 makes the server answer 103 with a
  // receipt number instead. idLote is always 1; the server is not expected to care about it.
  static std::string EnviNFe(const std::string& nfes, bool sincrono = true) {
    return "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>" +
           (sincrono ? "1" : "0") + "</indSinc>" + nfes + "</enviNFe>";
  }

  // The service's reply document (ret*), after a successful exchange.
  std::string Call(const std::string& operation, const std::string& message,
                   const TCertificadoDeTeste& cliente = CertificadosDeTeste().a1) {
    // RequestEnvelope wraps the message in the operation's SOAP envelope. Any transport error or
    // non-200 status fails the test here, but the call still returns whatever reply root it can
    // cut out.
    TPlainReply r = Post(operation, RequestEnvelope(operation, message), cliente);
    EXPECT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 200) << r.body;
    return Resultado(r.body, Services().at(operation).replyRoot);
  }

  TPlainReply Post(const std::string& operation, const std::string& body,
                   const TCertificadoDeTeste& cliente = CertificadosDeTeste().a1,
                   const std::string& acaoExtra = "") {
    TPlainPost p;
    p.url = server_->ServiceUrl(operation);
    p.body = body;
    // The SOAP action is the operation's namespace, a slash and its method. `acaoExtra` appends to
    // it, and the zipped test passes "ZIP" so the action names the zipped variant of the method.
    p.action = ServiceNamespace(operation) + "/" + Services().at(operation).method + acaoExtra;
    // The client certificate is sent on the TLS connection. The server takes the caller's CNPJ
    // from it, as TSoapRequest.clientCnpj.
    p.clientCert = cliente.certPem;
    p.clientKey = cliente.chavePem;
    p.caFile = CertificadosDeTeste().caPem;
    return PlainPost(p);
  }

  // Cuts the element named `raiz` out of the whole HTTP body, so checks ignore the envelope and
  // the Result wrapper.
  static std::string Resultado(const std::string& envelope, const std::string& raiz) {
    return nfe::testing::TrechoXml(envelope, raiz);
  }

  // Every reply must be valid against the official schema of its kind.
  static void EsperarValido(const std::string& ret, const std::string& esquema) {
    std::string erro;
    // The first argument is left empty and only the schema name is given.
    EXPECT_TRUE(ValidarEsquema("", ret, esquema, erro)) << esquema << ": " << erro << "\n" << ret;
  }

  // Reads the cStat inside protNFe, not the batch-level cStat. It gives "" when the reply carries
  // no protNFe, as in the 225 case.
  static std::string ProtCStat(const std::string& ret) {
    return ConteudoDaTag(ConteudoDaTag(ret, "protNFe"), "cStat");
  }

  static std::string ConsSitNFe(const std::string& chave) {
    return "<consSitNFe xmlns=\"" + kNs +
           "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave +
           "</chNFe></consSitNFe>";
  }

  // Defaults describe the first cancellation of `chave` by the emitter's CNPJ, timed at the
  // authority's present. The time is a default argument, so it is evaluated at each call.
  static std::string Cancelamento(const std::string& chave, const std::string& nProt, int seq = 1,
                                  const TCertificadoDeTeste& cert = CertificadosDeTeste().a1,
                                  const std::string& dhEvento = DataHoraAutoridade(Now()),
                                  const std::string& cnpj = "11222333000181", std::string id = "") {
    // The default Id is "ID110111", then the key, then the sequence number padded to two digits.
    // For seq 3 it ends in "03". Tests pass an explicit id to break this rule (572) or to keep it
    // while changing the author.
    if (id.empty()) id = "ID110111" + chave + InteiroComZeros(seq, 2);
    const std::string xml =
        "<envEvento xmlns=\"" + kNs +
        "\" versao=\"1.00\"><idLote>7</idLote><evento versao=\"1.00\">"
        "<infEvento Id=\"" +
        id + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>" +
        (cnpj.size() == 11 ? "<CPF>" + cnpj + "</CPF>" : "<CNPJ>" + cnpj + "</CNPJ>") + "<chNFe>" +
        chave + "</chNFe><dhEvento>" + dhEvento +
        "</dhEvento>"
        "<tpEvento>110111</tpEvento><nSeqEvento>" +
        std::to_string(seq) +
        "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
        "Cancelamento</descEvento><nProt>" +
        nProt +
        "</nProt><xJust>Venda desfeita pelo cliente"
        "</xJust></detEvento></infEvento></evento></envEvento>";
    return Assinar(xml, "evento", "infEvento", cert);
  }

  // Builds an inutNFe request for numbers ini to fim of model 65, series 1, in year 26, signed on
  // infInut.
  static std::string InutNFe(int ini, int fim,
                             const TCertificadoDeTeste& cert = CertificadosDeTeste().a1,
                             const std::string& cnpj = "11222333000181", std::string id = "") {
    // The Id repeats the request's fields: cUF 35, year 26, the CNPJ, then 65 and 001 for model
    // and series, then both numbers padded to nine digits. InutNFe(10, 12) ends in
    // "65001000000010000000012". Changing the 26 to 25 is the 502 case.
    if (id.empty())
      id = "ID3526" + cnpj + "65001" + InteiroComZeros(ini, 9) + InteiroComZeros(fim, 9);
    const std::string xml =
        "<inutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut Id=\"" + id +
        "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano>"
        "<CNPJ>" +
        cnpj + "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" + std::to_string(ini) +
        "</nNFIni><nNFFin>" + std::to_string(fim) +
        "</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut></inutNFe>";
    return Assinar(xml, "inutNFe", "infInut", cert);
  }

  // One invoice of the fixture, adjusted, and what the authority answers it,
  // with the text of its status table.
  struct TCasoDeNota {
    const char* motivo;
    std::function<void(TNFe&)> ajuste;
    const char* cStat;
  };
  // Each case is sent as its own NFC-e, each under a new number. `numero` is incremented first, so
  // a start of 6000 gives 6001, 6002 and so on. Earlier cases therefore never trigger a duplicate
  // (204) or a same-number answer (539) for later ones.
  void EsperarRespostas(const std::vector<TCasoDeNota>& casos, int numero) {
    for (const TCasoDeNota& c : casos) {
      const std::string ret =
          Call("NFeAutorizacao4", EnviNFe(NFCe(++numero, TAuthorityOptions().csc, "1", kQrSp,
                                               CertificadosDeTeste().a1, c.ajuste)
                                              .nfe));
      EXPECT_EQ(ProtCStat(ret), c.cStat) << c.motivo << "\n" << ret;
      // For rejections, xMotivo must be exactly the server's own status text for that code. A case
      // whose code has no entry in that table would expect "".
      if (std::string(c.cStat) != "100") {
        EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(ret, "protNFe"), "xMotivo"),
                  MotivoDoStatus(std::stoi(c.cStat)))
            << c.motivo;
      }
    }
  }

  // The server under test. Replaced by Start, stopped when the test ends or explicitly by the
  // persistence tests.
  std::unique_ptr<AuthorityServer> server_;
};

TEST_F(AuthorityServicesTest, AuthorisesAValidNFCeAndAnswersDuplicatesWithTheStoredProtocol) {
  // A default NFC-e is number 1532, signed with the A1 certificate and using the default CSC with
  // token 1.
  const TNotaDeTeste n = NFCe();
  const std::string ret = Call("NFeAutorizacao4", EnviNFe(n.nfe));
  EsperarValido(ret, "retEnviNFe_v4.00.xsd");
  // 104 is the batch's own status. The invoice's outcome is in protNFe.
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "104");
  const std::string prot = ConteudoDaTag(ret, "protNFe");
  EXPECT_EQ(ConteudoDaTag(prot, "cStat"), "100") << ret;
  EXPECT_EQ(ConteudoDaTag(prot, "xMotivo"), "Autorizado o uso da NF-e");
  EXPECT_EQ(ConteudoDaTag(prot, "chNFe"), n.chave);
  EXPECT_EQ(ConteudoDaTag(prot, "digVal"), n.digest);
  // The protocol number must be 15 digits; later checks look for it in the duplicate's text.
  const std::string nProt = ConteudoDaTag(prot, "nProt");
  EXPECT_EQ(nProt.size(), 15u);

  // The same key again: duplicity, naming the protocol it already has.
  const std::string dup = Call("NFeAutorizacao4", EnviNFe(n.nfe));
  EXPECT_EQ(ProtCStat(dup), "204");
  // The duplicate's reply text quotes the protocol in brackets.
  EXPECT_NE(dup.find("[nProt:" + nProt + "]"), std::string::npos) << dup;
  // The same number under another key (another numeric code): 539.
  const TNotaDeTeste outra = NFCe(1532, TAuthorityOptions().csc, "1", kQrSp,
                                  CertificadosDeTeste().a1, [](TNFe& f) { f.Ide.cNF = 11223344; });
  const std::string d539 = Call("NFeAutorizacao4", EnviNFe(outra.nfe));
  EXPECT_EQ(ProtCStat(d539), "539");
  EXPECT_NE(d539.find(n.chave), std::string::npos);

  // The protocol query answers the stored protocol, as sent.
  const std::string sit = Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave));
  EsperarValido(sit, "retConsSitNFe_v4.00.xsd");
  EXPECT_EQ(ConteudoDaTag(sit, "cStat"), "100");
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(sit, "protNFe"), "nProt"), nProt);
  // An unknown key: 217.
  const TNotaDeTeste nunca = NFCe(99);
  // Number 99 was never sent, so its key is unknown to the server.
  EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(nunca.chave)), "cStat"), "217");
}

TEST_F(AuthorityServicesTest, AsynchronousBatchesAnswer103ThenTheReceiptQueryAnswers105Then104) {
  TAuthorityOptions o;
  // With pendingQueries 2, the first two receipt queries answer 105 and the later ones 104 with
  // the protocol. That is the sequence the loop expects.
  o.pendingQueries = 2;
  Start(o);
  const TNotaDeTeste n = NFCe();
  const std::string ret = Call("NFeAutorizacao4", EnviNFe(n.nfe, false));
  EsperarValido(ret, "retEnviNFe_v4.00.xsd");
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "103");
  const std::string nRec = ConteudoDaTag(ret, "nRec");
  ASSERT_EQ(nRec.size(), 15u);
  const std::string consulta = "<consReciNFe xmlns=\"" + kNs +
                               "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + nRec +
                               "</nRec></consReciNFe>";
  for (const char* esperado : {"105", "105", "104", "104"}) {
    const std::string r = Call("NFeRetAutorizacao4", consulta);
    EsperarValido(r, "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(ConteudoDaTag(r, "cStat"), esperado);
    if (std::string(esperado) == "104") {
      EXPECT_EQ(ProtCStat(r), "100");
    }
  }
  // A receipt number the server never issued gets 106.
  EXPECT_EQ(
      ConteudoDaTag(Call("NFeRetAutorizacao4", StringReplace(consulta, nRec, "351000000000999")),
                    "cStat"),
      "106");

  // A synchronous request answered as if asynchronous.
  server_->SetFault("NFeAutorizacao4", {TFaultKind::Async103});
  const std::string r103 = Call("NFeAutorizacao4", EnviNFe(NFCe(1600).nfe));
  EXPECT_EQ(ConteudoDaTag(r103, "cStat"), "103");
  EXPECT_EQ(ConteudoDaTag(r103, "nRec").size(), 15u);
}

TEST_F(AuthorityServicesTest, RejectsInvoicesTheAuthorityWouldReject) {
  // One good note at number 2000. Most cases tamper with a copy of its XML, while the certificate,
  // CSC and URL cases sign fresh notes under their own numbers.
  const TNotaDeTeste boa = NFCe(2000);
  struct Caso {
    const char* motivo;
    std::string nfe;
    const char* cStat;
  } casos[] = {
      {"conteúdo alterado depois de assinar", StringReplace(boa.nfe, "<vNF>", "<vNF>1"), "297"},
      {"assinada por chave estrangeira",
       NFCe(2001, TAuthorityOptions().csc, "1", kQrSp, CertificadosDeTeste().outro).nfe, "293"},
      {"assinatura que aponta para outro elemento",
       StringReplace(boa.nfe, "URI=\"#NFe" + boa.chave, "URI=\"#NFe" + NFCe(2008).chave), "298"},
      {"assinada por certificado vencido",
       NFCe(2002, TAuthorityOptions().csc, "1", kQrSp, CertificadosDeTeste().expirado).nfe, "291"},
      {"assinada por quem não é o emitente",
       NFCe(2003, TAuthorityOptions().csc, "1", kQrSp, CertificadosDeTeste().cpfCert).nfe, "213"},
      {"hash do QR code com outro CSC", NFCe(2004, "OUTROCSC0000000000000000000000000").nfe, "464"},
      {"QR code de outro endereço",
       NFCe(2005, TAuthorityOptions().csc, "1", "https://www.nfce.fazenda.sp.gov.br/qrcode").nfe,
       "395"},
      {"CSC de outro identificador", NFCe(2006, TAuthorityOptions().csc, "2").nfe, "462"},
      {"sem QR code",
       boa.nfe.substr(0, boa.nfe.find("<infNFeSupl>")) +
           boa.nfe.substr(boa.nfe.find("</infNFeSupl>") + 13),
       "394"},
      {"dígito da chave errado",
       StringReplace(
           boa.nfe, "Id=\"NFe" + boa.chave,
           "Id=\"NFe" + boa.chave.substr(0, 43) + std::to_string((boa.chave[43] - '0' + 1) % 10)),
       "236"},
      {"número que não é o da chave", StringReplace(boa.nfe, "<nNF>2000</nNF>", "<nNF>2999</nNF>"),
       "502"},
      {"emitida para outra UF", StringReplace(boa.nfe, "<cUF>35</cUF>", "<cUF>41</cUF>"), "226"},
      {"produção no ambiente de homologação",
       NFCe(2007, TAuthorityOptions().csc, "1", kQrSp, CertificadosDeTeste().a1,
            [](TNFe& f) { f.Ide.tpAmb = TpcnTipoAmbiente::taProducao; })
           .nfe,
       "252"},
  };
  for (const Caso& c : casos) {
    const std::string ret = Call("NFeAutorizacao4", EnviNFe(c.nfe));
    EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "104") << c.motivo;
    EXPECT_EQ(ProtCStat(ret), c.cStat) << c.motivo << "\n" << ret;
    // A rejection gives no protocol number.
    EXPECT_EQ(ConteudoDaTag(ret, "nProt"), "") << c.motivo;
    EsperarValido(ret, "retEnviNFe_v4.00.xsd");
  }
  // Nothing of it was stored: the good one still goes through.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(boa.nfe))), "100");
  // A batch that breaks the schema is refused whole.
  const std::string semLote = StringReplace(EnviNFe(NFCe(2010).nfe), "<idLote>1</idLote>", "");
  const std::string r225 = Call("NFeAutorizacao4", semLote);
  EXPECT_EQ(ConteudoDaTag(r225, "cStat"), "225");
  EXPECT_EQ(ConteudoDaTag(r225, "protNFe"), "");
}

TEST_F(AuthorityServicesTest, DenialsAreStoredAndReportedByTheProtocolQuery) {
  const std::pair<TFaultKind, const char*> casos[] = {{TFaultKind::Denied110, "110"},
                                                      {TFaultKind::Denied301, "301"},
                                                      {TFaultKind::Denied302, "302"}};
  int numero = 3000;
  for (const auto& [falha, cStat] : casos) {
    // Faults are cleared on each pass so only one denial fault is active. Each note gets a new
    // number.
    server_->ClearFaults();
    server_->SetFault("NFeAutorizacao4", {falha});
    const TNotaDeTeste n = NFCe(++numero);
    const std::string ret = Call("NFeAutorizacao4", EnviNFe(n.nfe));
    EXPECT_EQ(ProtCStat(ret), cStat);
    // A denial is still given a protocol, and the protocol query reports the same status later.
    EXPECT_EQ(ConteudoDaTag(ret, "nProt").size(), 15u);
    EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave)), "cStat"), cStat);
  }
}

TEST_F(AuthorityServicesTest, AnAuthorisationWhoseReplyIsLostIsFoundByTheProtocolQuery) {
  // The server commits the authorisation and then drops the connection, as
  // TServiceReply.dropConnection describes. The client sees a transport error rather than a reply.
  server_->SetFault("NFeAutorizacao4", {TFaultKind::AuthorisedReplyLost, 1});
  const TNotaDeTeste n = NFCe();
  const TPlainReply perdida =
      Post("NFeAutorizacao4", RequestEnvelope("NFeAutorizacao4", EnviNFe(n.nfe)));
  EXPECT_NE(perdida.code, CURLE_OK);
  const std::string sit = Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave));
  EXPECT_EQ(ConteudoDaTag(sit, "cStat"), "100");
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(sit, "protNFe"), "digVal"), n.digest);
  // Sending the same note again after the lost reply is a duplicate, because the authorisation was
  // kept.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(n.nfe))), "204");
}

TEST_F(AuthorityServicesTest, CancellationsAndTheirRejections) {
  TDateTime agora = Now();
  // The lambda reads `agora` by reference, so moving `agora` later moves the server's clock
  // without restarting it.
  SetClock([&] { return agora; });
  const TNotaDeTeste n = NFCe();
  const std::string nProt = ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(n.nfe)), "nProt");

  // A protocol number that is not the note's gives 222. The note stays authorised, and the next
  // cancellation with the right protocol is accepted.
  const std::string errado = Call("NFeRecepcaoEvento4", Cancelamento(n.chave, "135000000000000"));
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(errado, "retEvento"), "cStat"), "222");
  EsperarValido(errado, "retEnvEvento_v1.00.xsd");

  const std::string ret = Call("NFeRecepcaoEvento4", Cancelamento(n.chave, nProt));
  EsperarValido(ret, "retEnvEvento_v1.00.xsd");
  // 128 is the status of the event batch; the event's own status is 135.
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "128");
  const std::string evento = ConteudoDaTag(ret, "retEvento");
  EXPECT_EQ(ConteudoDaTag(evento, "cStat"), "135") << ret;
  EXPECT_EQ(ConteudoDaTag(evento, "nProt").size(), 15u);
  EXPECT_EQ(ConteudoDaTag(evento, "xEvento"), "Cancelamento registrado");

  auto cStatDoEvento = [&](const std::string& pedido) {
    return ConteudoDaTag(ConteudoDaTag(Call("NFeRecepcaoEvento4", pedido), "retEvento"), "cStat");
  };
  // Repeating the exact same event (same Id, sequence 1) gives 573. Sequence 2 on a note already
  // cancelled gives 218.
  EXPECT_EQ(cStatDoEvento(Cancelamento(n.chave, nProt)), "573");
  EXPECT_EQ(cStatDoEvento(Cancelamento(n.chave, nProt, 2)), "218");
  // Number 4000 is signed but never sent, so its key has no invoice to cancel.
  EXPECT_EQ(cStatDoEvento(Cancelamento(NFCe(4000).chave, nProt)), "494");
  EXPECT_EQ(cStatDoEvento(Cancelamento(n.chave, nProt, 3, CertificadosDeTeste().outro)), "293");

  const std::string sit = Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave));
  EsperarValido(sit, "retConsSitNFe_v4.00.xsd");
  // After cancellation the query answers 101, keeps the original authorisation protocol, and
  // attaches the event as procEventoNFe.
  EXPECT_EQ(ConteudoDaTag(sit, "cStat"), "101");
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(sit, "protNFe"), "nProt"), nProt);
  EXPECT_NE(ConteudoDaTag(sit, "procEventoNFe").find("<tpEvento>110111</tpEvento>"),
            std::string::npos);

  // Past the deadline the cancellation is homologated out of time.
  const TNotaDeTeste tarde = NFCe(4001);
  const std::string nProtTarde =
      ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(tarde.nfe)), "nProt");
  // 31 minutes after authorisation, on the clock installed above. Another 135 is not accepted; the
  // event gets 155 and the query reports 155 too.
  agora = IncMinute(agora, 31);
  EXPECT_EQ(cStatDoEvento(Cancelamento(tarde.chave, nProtTarde)), "155");
  EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(tarde.chave)), "cStat"), "155");
}

TEST_F(AuthorityServicesTest, VoidingOfNumbersAndItsRejections) {
  // Voids numbers 10 to 12 of series 1, model 65.
  const std::string ret = Call("NFeInutilizacao4", InutNFe(10, 12));
  EsperarValido(ret, "retInutNFe_v4.00.xsd");
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "102");
  EXPECT_EQ(ConteudoDaTag(ret, "nProt").size(), 15u);
  // The identical range again gives 563. A range overlapping the voided one (12 to 14) gives 256.
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4", InutNFe(10, 12)), "cStat"), "563");
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4", InutNFe(12, 14)), "cStat"), "256");
  ASSERT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(NFCe(20).nfe))), "100");
  // Number 20 is now authorised, so a range that contains it gives 241.
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4", InutNFe(19, 21)), "cStat"), "241");
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4", InutNFe(30, 30, CertificadosDeTeste().outro)),
                          "cStat"),
            "293");
  const std::string rejeitada =
      Call("NFeInutilizacao4", InutNFe(40, 40, CertificadosDeTeste().cpfCert));
  EXPECT_EQ(ConteudoDaTag(rejeitada, "cStat"), "213");
  EsperarValido(rejeitada, "retInutNFe_v4.00.xsd");
  // A voided number cannot be authorised.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(NFCe(11).nfe))), "206");
}

TEST_F(AuthorityServicesTest, RegistryQuery) {
  TAuthorityOptions o;
  // Two registry entries share one CNPJ with different IEs. A query for that CNPJ answers 112
  // instead of 111.
  o.taxpayers.push_back({"44555666000181", "222333444555", "FILIAL UM", "SP"});
  o.taxpayers.push_back({"44555666000181", "222333444556", "FILIAL DOIS", "SP"});
  Start(o);
  auto consulta = [](const std::string& uf, const std::string& cnpj) {
    return "<ConsCad xmlns=\"" + kNs + "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>" +
           uf + "</UF><CNPJ>" + cnpj + "</CNPJ></infCons></ConsCad>";
  };
  // 11222333000181 is in the registry without being listed in the options; its name is checked
  // below.
  const std::string um = Call("CadConsultaCadastro4", consulta("SP", "11222333000181"));
  EsperarValido(um, "retConsCad_v2.00.xsd");
  EXPECT_EQ(ConteudoDaTag(um, "cStat"), "111");
  EXPECT_EQ(ConteudoDaTag(um, "xNome"), "EMPRESA TESTE LTDA");
  const std::string dois = Call("CadConsultaCadastro4", consulta("SP", "44555666000181"));
  EXPECT_EQ(ConteudoDaTag(dois, "cStat"), "112");
  EsperarValido(dois, "retConsCad_v2.00.xsd");
  EXPECT_EQ(ConteudoDaTag(Call("CadConsultaCadastro4", consulta("SP", "99888777000100")), "cStat"),
            "259");
  // A known CNPJ asked of another UF gives 289.
  EXPECT_EQ(ConteudoDaTag(Call("CadConsultaCadastro4", consulta("MG", "11222333000181")), "cStat"),
            "289");
}

TEST_F(AuthorityServicesTest, CscAdministration) {
  auto pedido = [](const std::string& indOp, const std::string& raiz,
                   const std::string& dados = "") {
    return "<admCscNFCe xmlns=\"" + kNs + "\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>" + indOp +
           "</indOp><raizCNPJ>" + raiz + "</raizCNPJ>" + dados + "</admCscNFCe>";
  };
  // indOp 1 queries the tokens, indOp 2 asks for a new one, and indOp 3 revokes the one given in
  // dadosCsc, all for the root of the CNPJ (its first eight digits).
  const std::string consulta = Call("CscNFCe", pedido("1", "11222333"));
  EXPECT_EQ(ConteudoDaTag(consulta, "cStat"), "150");
  EXPECT_EQ(ConteudoDaTag(consulta, "idCsc"), "000001");
  EXPECT_EQ(ConteudoDaTag(consulta, "codigoCsc"), TAuthorityOptions().csc);
  // The new token gets the next id, 000002, and a 32-character code.
  const std::string novo = Call("CscNFCe", pedido("2", "11222333"));
  EXPECT_EQ(ConteudoDaTag(novo, "cStat"), "151");
  EXPECT_EQ(ConteudoDaTag(novo, "idCsc"), "000002");
  const std::string codigo = ConteudoDaTag(novo, "codigoCsc");
  EXPECT_EQ(codigo.size(), 32u);
  // The new token signs QR codes the authority accepts; the revoked one no longer does.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(NFCe(5000, codigo, "2").nfe))), "100");
  const std::string revoga =
      Call("CscNFCe", pedido("3", "11222333",
                             "<dadosCsc><idCsc>000001</idCsc><codigoCsc>" +
                                 TAuthorityOptions().csc + "</codigoCsc></dadosCsc>"));
  EXPECT_EQ(ConteudoDaTag(revoga, "cStat"), "152");
  // After token 1 is revoked, a note made with the default CSC and idToken "1" gets 462.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(NFCe(5001).nfe))), "462");
  // An unknown CNPJ root gets 593.
  EXPECT_EQ(ConteudoDaTag(Call("CscNFCe", pedido("1", "99888777")), "cStat"), "593");
}

TEST_F(AuthorityServicesTest, DistributesAuthorisedInvoicesAndEventsAsGzipBase64) {
  const TNotaDeTeste n = NFCe();
  const std::string nProt = ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(n.nfe)), "nProt");
  // The cancellation adds a second document, so the distribution below holds two items.
  Call("NFeRecepcaoEvento4", Cancelamento(n.chave, nProt));
  auto dist = [](const std::string& ultNsu) {
    return "<distDFeInt xmlns=\"" + kNs +
           "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ>"
           "<distNSU><ultNSU>" +
           ultNsu + "</ultNSU></distNSU></distDFeInt>";
  };
  // The envelope is written by hand to show the form this service needs. nfeDadosMsg sits inside a
  // nfeDistDFeInteresse wrapper, and the reply carries a nfeDistDFeInteresseResult.
  const std::string envelope =
      "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap12:Body><nfeDistDFeInteresse xmlns=\"" +
      ServiceNamespace("NFeDistribuicaoDFe") + "\"><nfeDadosMsg>" + dist("000000000000000") +
      "</nfeDadosMsg></nfeDistDFeInteresse></soap12:Body></soap12:Envelope>";
  const TPlainReply r = Post("NFeDistribuicaoDFe", envelope);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.body.find("<nfeDistDFeInteresseResult>"), std::string::npos);
  const std::string ret = Resultado(r.body, "retDistDFeInt");
  EsperarValido(ret, "retDistDFeInt_v1.01.xsd");
  EXPECT_EQ(ConteudoDaTag(ret, "cStat"), "138");
  // Starting from NSU zero, the invoice and its cancellation make the last NSU 000000000000002.
  EXPECT_EQ(ConteudoDaTag(ret, "ultNSU"), "000000000000002");
  const std::string lote = ConteudoDaTag(ret, "loteDistDFeInt");
  // The first '>' ends the first docZip start tag. Its content, up to the first </docZip>, is the
  // first document: base64 of gzip, decoded and unzipped here.
  const size_t inicio = lote.find('>') + 1;
  const std::string nfeProc =
      Descompactar(DecodificarBase64(lote.substr(inicio, lote.find("</docZip>") - inicio)));
  EXPECT_NE(lote.find("schema=\"procNFe_v4.00\""), std::string::npos);
  EXPECT_NE(lote.find("schema=\"procEventoNFe_v1.00\""), std::string::npos);
  EsperarValido(nfeProc, "procNFe_v4.00.xsd");
  // The distributed procNFe contains the signed note byte for byte, as it was sent.
  EXPECT_NE(nfeProc.find(n.nfe), std::string::npos);

  // Asking again from NSU 2 finds nothing newer, which gives 137.
  const std::string nada = Resultado(
      Post("NFeDistribuicaoDFe", StringReplace(envelope, "000000000000000", "000000000000002"))
          .body,
      "retDistDFeInt");
  EXPECT_EQ(ConteudoDaTag(nada, "cStat"), "137");
}

TEST_F(AuthorityServicesTest, ZippedBatchesAndTheStateFileSurviveARestart) {
  // The PID in the file name keeps concurrent test runs from sharing a state file. The file is
  // removed first so no earlier run's records are loaded.
  const std::string arquivo =
      CertificadosDeTeste().pasta + "/estado_" + std::to_string(getpid()) + ".txt";
  std::remove(arquivo.c_str());
  TAuthorityOptions o;
  o.stateFile = arquivo;
  Start(o);
  const TNotaDeTeste n = NFCe();
  // The zipped form sends the whole enviNFe gzipped and then base64-encoded, as the text of
  // nfeDadosMsgZip, with no nfeDadosMsg.
  const std::string zip = CodificarBase64(CompactarGZip(EnviNFe(n.nfe)));
  const std::string envelope =
      "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
      "<nfeDadosMsgZip xmlns=\"" +
      ServiceNamespace("NFeAutorizacao4") + "\">" + zip +
      "</nfeDadosMsgZip></soap12:Body></soap12:Envelope>";
  const TPlainReply r = Post("NFeAutorizacao4", envelope, CertificadosDeTeste().a1, "ZIP");
  ASSERT_EQ(r.status, 200) << r.body;
  // ProtCStat is read from the whole body here, since this reply is not cut out with Resultado.
  EXPECT_EQ(ProtCStat(r.body), "100");
  server_->Stop();

  // A new server with the same stateFile must know the note from the file alone.
  Start(o);
  EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave)), "cStat"), "100");
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(n.nfe))), "204");
  std::remove(arquivo.c_str());
}

// Once the protocol sequence has no room left, a sale is refused as the
// authority's uncatalogued error and nothing of it is kept.
TEST_F(AuthorityServicesTest, WithNoProtocolNumberLeftASaleIsRefusedAndNotKept) {
  const std::string arquivo =
      CertificadosDeTeste().pasta + "/estado_cheio_" + std::to_string(getpid()) + ".txt";
  // Writes a state file holding only a SEQ record, with its fields base64-encoded like the file's
  // other records: 9999999999 and 0.
  GravarArquivoAtomico(
      arquivo, "SEQ\t" + CodificarBase64("9999999999") + "\t" + CodificarBase64("0") + "\n", 0600);
  TAuthorityOptions o;
  o.stateFile = arquivo;
  Start(o);
  const TNotaDeTeste n = NFCe(6950);
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(n.nfe))), "999");
  // The refused sale left nothing behind, so its key is unknown to the protocol query.
  EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(n.chave)), "cStat"), "217");
  std::remove(arquivo.c_str());
}

TEST_F(AuthorityServicesTest, TimeRulesCompareWithTheAuthoritysClock) {
  // TDateTime counts in days, so agora - 3 is three days earlier, and the 1.01 below is a day and
  // 14.4 minutes.
  const TDateTime agora = Now();
  auto emitida = [](TDateTime quando, TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal,
                    TDateTime entrada = 0) {
    // The adjustment sets the emission time, and for contingency also the entry time and a
    // justification. The fixed text is long enough for the fixture's schema.
    return [=](TNFe& f) {
      f.Ide.dEmi = quando;
      f.Ide.tpEmis = tpEmis;
      if (tpEmis != TpcnTipoEmissao::teNormal) {
        f.Ide.dhCont = entrada;
        f.Ide.xJust = "Sem acesso a internet no momento da venda";
      }
    };
  };
  const auto kCsc = TAuthorityOptions().csc;
  const auto& a1 = CertificadosDeTeste().a1;
  // Six minutes early is refused with 704, one minute early or late passes, and two hours late is
  // refused with 703. The year 2000 has its own code, 228.
  EsperarRespostas(
      {
          {"NFC-e emitida há três dias", emitida(agora - 3), "704"},
          {"NFC-e emitida há seis minutos", emitida(IncMinute(agora, -6)), "704"},
          {"emitida duas horas adiante", emitida(IncMinute(agora, 120)), "703"},
          {"emitida no ano 2000", emitida(EncodeDateTime(2000, 5, 10, 10, 0, 0, 0)), "228"},
          {"entrada em contingência horas adiante",
           emitida(agora, TpcnTipoEmissao::teOffLine, IncMinute(agora, 180)), "558"},
          {"entrada em contingência há 40 dias",
           emitida(agora, TpcnTipoEmissao::teOffLine, agora - 40), "569"},
          // Within the windows: a minute of clocks apart, an offline sale sent
          // the next day.
          {"emitida há um minuto", emitida(IncMinute(agora, -1)), "100"},
          {"emitida um minuto adiante", emitida(IncMinute(agora, 1)), "100"},
          {"contingência de ontem", emitida(agora - 1, TpcnTipoEmissao::teOffLine, agora - 1.01),
           "100"},
      },
      6000);

  // A test that needs a lenient peer turns one rule off; the others stay.
  TAuthorityOptions leniente;
  // Only 704 is turned off. The three-day-old sale passes, while the two-hours-ahead one still
  // gets 703.
  leniente.lenientRules = {704};
  Start(leniente);
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4",
                           EnviNFe(NFCe(6100, kCsc, "1", kQrSp, a1, emitida(agora - 3)).nfe))),
            "100");
  EXPECT_EQ(ProtCStat(Call(
                "NFeAutorizacao4",
                EnviNFe(NFCe(6101, kCsc, "1", kQrSp, a1, emitida(IncMinute(agora, 120))).nfe))),
            "703");

  // The authority's own clock: the sale of three days ago is on time for a
  // stand-in that lives three days ago.
  TAuthorityOptions atrasado;
  // The server's clock sits three days back, so a sale dated three days ago is current for it.
  // dhRecbto is written on that clock's day.
  atrasado.clock = [agora] { return agora - 3; };
  Start(atrasado);
  const std::string ret =
      Call("NFeAutorizacao4", EnviNFe(NFCe(6200, kCsc, "1", kQrSp, a1, emitida(agora - 3)).nfe));
  EXPECT_EQ(ProtCStat(ret), "100");
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(ret, "protNFe"), "dhRecbto").substr(0, 10),
            FormatDateTime("yyyy-mm-dd", agora - 3));
}

TEST_F(AuthorityServicesTest, EventTimesAreCheckedAgainstTheClockAndTheInvoice) {
  const TNotaDeTeste n = NFCe(6300);
  const std::string nProt = ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(n.nfe)), "nProt");
  // Each call cancels sequence 1 of the same note, and only the 135 case is accepted. The first
  // two are refused without blocking the ones after them.
  auto cStatDoEvento = [&](const std::string& dhEvento) {
    return ConteudoDaTag(
        ConteudoDaTag(Call("NFeRecepcaoEvento4",
                           Cancelamento(n.chave, nProt, 1, CertificadosDeTeste().a1, dhEvento)),
                      "retEvento"),
        "cStat");
  };
  EXPECT_EQ(cStatDoEvento(DataHoraAutoridade(IncMinute(Now(), 120))), "578");
  // Two hours back is earlier than the note's own issue time, which was set to Now() when it was
  // built.
  EXPECT_EQ(cStatDoEvento(DataHoraAutoridade(IncMinute(Now(), -120))), "577");
  EXPECT_EQ(cStatDoEvento(DataHoraAutoridade(Now())), "135");
}

TEST_F(AuthorityServicesTest, EveryCpfAndCnpjMustHaveItsCheckDigits) {
  const auto& a1 = CertificadosDeTeste().a1;
  auto destinatario = [](const std::string& doc) {
    return [doc](TNFe& f) {
      f.Dest.CNPJCPF = doc;
      f.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    };
  };
  EsperarRespostas(
      {
          // Same base as the certificate's, wrong digits.
          {"CNPJ do emitente", [](TNFe& f) { f.Emit.CNPJCPF = "11222333000182"; }, "207"},
          {"CNPJ do destinatário", destinatario("11444777000162"), "208"},
          {"CPF do destinatário", destinatario("12345678901"), "237"},
          {"CPF do destinatário zerado", destinatario("00000000000"), "237"},
          {"CPF autorizado a baixar o XML", [](TNFe& f) { f.autXML.Add().CNPJCPF = "11144477736"; },
           "325"},
          {"CNPJ do transportador", [](TNFe& f) { f.Transp.Transporta.CNPJCPF = "11444777000160"; },
           "542"},
          {"documentos válidos",
           [&](TNFe& f) {
             // The valid case reuses the recipient adjustment with a CPF that passes its check,
             // and adds a valid CNPJ to autXML.
             destinatario("11144477735")(f);
             f.autXML.Add().CNPJCPF = "11444777000161";
           },
           "100"},
      },
      6400);

  // The event's author, the voiding's issuer, the registry's and the
  // distribution's queries.
  const TNotaDeTeste n = NFCe(6500);
  const std::string nProt = ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(n.nfe)), "nProt");
  // The author's CNPJ fails its check digits. The Id given is the same as the default one, so only
  // the author differs.
  const std::string evento =
      Call("NFeRecepcaoEvento4", Cancelamento(n.chave, nProt, 1, a1, DataHoraAutoridade(Now()),
                                              "11222333000182", "ID110111" + n.chave + "01"));
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(evento, "retEvento"), "cStat"), "489");
  // The same wrong CNPJ as the voiding's issuer gets 207, the code used for the emitter's CNPJ.
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4", InutNFe(50, 50, a1, "11222333000182")), "cStat"),
            "207");
  auto consCad = [](const std::string& doc) {
    return "<ConsCad xmlns=\"" + kNs +
           "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>"
           "SP</UF>" +
           (doc.size() == 14 ? "<CNPJ>" + doc + "</CNPJ>" : "<CPF>" + doc + "</CPF>") +
           "</infCons></ConsCad>";
  };
  const std::string cad = Call("CadConsultaCadastro4", consCad("11222333000182"));
  EXPECT_EQ(ConteudoDaTag(cad, "cStat"), "258");
  EsperarValido(cad, "retConsCad_v2.00.xsd");
  EXPECT_EQ(ConteudoDaTag(Call("CadConsultaCadastro4", consCad("12345678901")), "cStat"), "263");
  // The distribution query names the wrong CNPJ, and its reply must still match the schema.
  const std::string dist = Call(
      "NFeDistribuicaoDFe", "<distDFeInt xmlns=\"" + kNs +
                                "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>"
                                "11222333000182</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>"
                                "</distNSU></distDFeInt>");
  EXPECT_EQ(ConteudoDaTag(dist, "cStat"), "489");
  EsperarValido(dist, "retDistDFeInt_v1.01.xsd");
}

// A person issues and cancels with a certificate holding the CPF: it is
// compared with the CPF the document names, after that CPF's own check.
TEST_F(AuthorityServicesTest, AnIssuerOrAuthorByCpfIsTheCpfOfTheSigningCertificate) {
  const auto& pki = CertificadosDeTeste();
  auto emitidaPor = [](const std::string& cpf) { return [cpf](TNFe& f) { f.Emit.CNPJCPF = cpf; }; };
  const std::string kCsc = TAuthorityOptions().csc;
  // The note issued and signed by the person is made first. It is sent as the last case, and its
  // protocol is then read from the protocol query.
  const TNotaDeTeste daPessoa = NFCe(6900, kCsc, "1", kQrSp, pki.cpfCert, emitidaPor(pki.cpf));
  const struct {
    const char* motivo;
    std::string nfe;
    const char* cStat;
  } casos[] = {
      {"CPF do emitente com dígitos errados",
       NFCe(6901, kCsc, "1", kQrSp, pki.cpfCert, emitidaPor("12345678900")).nfe, "401"},
      {"assinada pelo certificado de uma empresa",
       NFCe(6902, kCsc, "1", kQrSp, pki.a1, emitidaPor(pki.cpf)).nfe, "213"},
      {"assinada pela pessoa que emite", daPessoa.nfe, "100"},
  };
  for (const auto& c : casos) {
    const std::string ret = Call("NFeAutorizacao4", EnviNFe(c.nfe));
    EXPECT_EQ(ProtCStat(ret), c.cStat) << c.motivo << "\n" << ret;
  }
  const std::string nProt = ConteudoDaTag(
      ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(daPessoa.chave)), "protNFe"), "nProt");
  auto cancelar = [&](const std::string& autor, const TCertificadoDeTeste& cert) {
    return ConteudoDaTag(
        ConteudoDaTag(Call("NFeRecepcaoEvento4", Cancelamento(daPessoa.chave, nProt, 1, cert,
                                                              DataHoraAutoridade(Now()), autor)),
                      "retEvento"),
        "cStat");
  };
  // A CPF author that fails its check digits gives 490; a valid CPF signed by a company
  // certificate gives 213.
  EXPECT_EQ(cancelar("12345678900", pki.cpfCert), "490");
  EXPECT_EQ(cancelar(pki.cpf, pki.a1), "213");
  EXPECT_EQ(cancelar(pki.cpf, pki.cpfCert), "135");
}

TEST_F(AuthorityServicesTest, TotalsMustAddUpToTheItemsAndTheInvoicesValue) {
  // Each case moves one total by one cent, which is enough to break the sums.
  const Currency centavo(0.01);
  EsperarRespostas(
      {
          {"base do ICMS", [&](TNFe& f) { f.Total.ICMSTot.vBC += centavo; }, "531"},
          {"valor do ICMS", [&](TNFe& f) { f.Total.ICMSTot.vICMS += centavo; }, "532"},
          {"valor dos produtos",
           [&](TNFe& f) {
             // vNF moves with vProd so that only the products total disagrees with the items;
             // raising vNF alone is the 610 case.
             f.Total.ICMSTot.vProd += centavo;
             f.Total.ICMSTot.vNF += centavo;
           },
           "564"},
          {"desconto", [&](TNFe& f) { f.Total.ICMSTot.vDesc += centavo; }, "537"},
          {"valor da nota", [&](TNFe& f) { f.Total.ICMSTot.vNF += centavo; }, "610"},
          {"item: quantidade vezes preço", [](TNFe& f) { f.Det[0].Prod.qCom += Currency(1); },
           "629"},
          {"item: quantidade tributável vezes preço",
           [](TNFe& f) { f.Det[0].Prod.qTrib += Currency(1); }, "630"},
          // The authority's rounding allowance: a cent.
          {"item dentro da tolerância",
           [](TNFe& f) {
             TProd& p = f.Det[0].Prod;
             // The unit price is set so that quantity times price exceeds vProd by 0.009. For
             // vProd 10.00 and qCom 2 that is a price of 5.0045, giving 10.009, which is under a
             // cent off.
             p.vUnCom = (static_cast<double>(p.vProd) + 0.009) / static_cast<double>(p.qCom);
           },
           "100"},
      },
      6600);
}

TEST_F(AuthorityServicesTest, VoidingAndEventIdsMustBeMadeOfTheirFields) {
  const auto& a1 = CertificadosDeTeste().a1;
  const std::string cnpj = "11222333000181";
  // Another year in the Id than in the request.
  EXPECT_EQ(ConteudoDaTag(Call("NFeInutilizacao4",
                               InutNFe(60, 61, a1, cnpj,
                                       "ID3525" + cnpj + "65001" + InteiroComZeros(60, 9) +
                                           InteiroComZeros(61, 9))),
                          "cStat"),
            "502");
  // The numbers are given in reverse order, first 71 then 70, which is refused with 224.
  const std::string invertida = Call("NFeInutilizacao4", InutNFe(71, 70));
  EXPECT_EQ(ConteudoDaTag(invertida, "cStat"), "224");
  EsperarValido(invertida, "retInutNFe_v4.00.xsd");

  const TNotaDeTeste n = NFCe(6700);
  const std::string nProt = ConteudoDaTag(Call("NFeAutorizacao4", EnviNFe(n.nfe)), "nProt");
  // The Id ends in 02 while nSeqEvento is 1, so the Id does not match its fields.
  const std::string evento =
      Call("NFeRecepcaoEvento4", Cancelamento(n.chave, nProt, 1, a1, DataHoraAutoridade(Now()),
                                              cnpj, "ID110111" + n.chave + "02"));
  EXPECT_EQ(ConteudoDaTag(ConteudoDaTag(evento, "retEvento"), "cStat"), "572");
  EsperarValido(evento, "retEnvEvento_v1.00.xsd");
}

TEST_F(AuthorityServicesTest, TheStateFileIsAppendedToAndACutLastRecordIsDropped) {
  const std::string arquivo =
      CertificadosDeTeste().pasta + "/estado_anexo_" + std::to_string(getpid()) + ".txt";
  std::remove(arquivo.c_str());
  TAuthorityOptions o;
  o.stateFile = arquivo;
  Start(o);
  const TNotaDeTeste primeira = NFCe(6800);
  ASSERT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(primeira.nfe))), "100");
  // The file is read after each sale so the two contents can be compared byte for byte.
  const std::string depoisDaPrimeira = LerArquivo(arquivo);
  const TNotaDeTeste segunda = NFCe(6801);
  ASSERT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(segunda.nfe))), "100");
  const std::string depoisDaSegunda = LerArquivo(arquivo);
  // What was written stays as it was: the second sale only added to it.
  EXPECT_GT(depoisDaSegunda.size(), depoisDaPrimeira.size());
  EXPECT_EQ(depoisDaSegunda.substr(0, depoisDaPrimeira.size()), depoisDaPrimeira);
  server_->Stop();

  // A crash in the middle of a record leaves half a line: it goes, the rest
  // is remembered, and the next record starts on a line of its own.
  GravarArquivoAtomico(arquivo, depoisDaSegunda + "NOTA\tAAAA\tBB", 0600);
  Start(o);
  // The first sale is still known after the cut record is dropped.
  EXPECT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(primeira.nfe))), "204");
  const TNotaDeTeste terceira = NFCe(6802);
  ASSERT_EQ(ProtCStat(Call("NFeAutorizacao4", EnviNFe(terceira.nfe))), "100");
  server_->Stop();
  // A second restart shows the third record was written on its own line. Had it been joined to the
  // cut line, it would have been dropped with it and its query would not answer 100.
  Start(o);
  for (const TNotaDeTeste* n : {&primeira, &segunda, &terceira})
    EXPECT_EQ(ConteudoDaTag(Call("NFeConsultaProtocolo4", ConsSitNFe(n->chave)), "cStat"), "100");
  std::remove(arquivo.c_str());
}

}  // namespace
}  // namespace nfe::authority
