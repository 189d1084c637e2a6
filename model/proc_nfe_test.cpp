/*
 * Tests drive TProcNFe::GerarXML through every source of a protocol: texts handed over, batch and
 * synchronous reply files, protocol-query replies and the object's own fields. Each test checks
 * the exact nfeProc text written, the alerts raised and the fields the call updates. The fixture
 * gives each test its own temporary folder, switches time-zone detection to tzPCN, sets Versao to
 * "4.00" on proc_ and restores the time-zone configuration afterwards. Helpers build the signed
 * NF-e, protocols, replies and expected documents from string pieces. Well-formedness and schema
 * checks run xmllint as an outside process.
 */
#include "model/proc_nfe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/leitor_xml.h"
#include "model/time_zone.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;

// Only kChave appears in the signed NF-e's Id, so a protocol carrying kOutraChave must always be
// refused.
const std::string kChave = "35260911222333000181650010000000011100000015";
const std::string kOutraChave = "35260911222333000181650010000000021100000020";
// GerarXML cuts this element out of the signed text between "<NFe xmlns" and "</NFe>". Its
// DigestValue equals ProtNFe's default digVal, so by default DigestDoProtocoloConfere passes.
const std::string kElementoNFe =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChave +
    "\"><ide><cUF>35</cUF></ide></infNFe><Signature "
    "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference><DigestValue>"
    "2jmj7l5rSw0yVb/vlWAYkK/YBwk=</DigestValue></Reference></SignedInfo>"
    "<SignatureValue>x</SignatureValue></Signature></NFe>";
// The expected documents carry only kElementoNFe, so this declaration never reaches the nfeProc.
const std::string kNFeAssinada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kElementoNFe;

// The protocol has one infProt, only a versao attribute, no Signature and no cMsg/xMsg, with
// fields in schema order. EscreverProtocolo therefore takes it as written, and tests expect it
// byte for byte in XML_prot and in the document.
std::string ProtNFe(const std::string& chave, const std::string& nProt,
                    const std::string& xMotivo = "Autorizado o uso da NF-e",
                    const std::string& digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=") {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt +
         "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave +
         "</chNFe><dhRecbto>2026-09-10T10:00:00-03:00</dhRecbto><nProt>" + nProt +
         "</nProt><digVal>" + digVal + "</digVal><cStat>100</cStat><xMotivo>" + xMotivo +
         "</xMotivo></infProt></protNFe>";
}

// The reply's own tpAmb, cStat and dhRecbto come before the protocols; ProtocoloDoRetornoLote only
// looks at the protNFe children of the reply element.
std::string RetornoLote(const std::string& protocolos) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
         "</verAplic><nRec>351000000000001</nRec><cStat>104</cStat><xMotivo>Lote processado"
         "</xMotivo><cUF>35</cUF><dhRecbto>2026-09-10T10:00:01-03:00</dhRecbto>" +
         protocolos + "</retConsReciNFe>";
}

// This is the exact text GerarXML must leave in Gerador.ArquivoFormatoXML: declaration, nfeProc
// with versao and the NF-e namespace, the NFe element, then the protocol.
std::string Documento(const std::string& protocolo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
         kElementoNFe + protocolo + "</nfeProc>";
}

// Any nonzero exit status gives false, including one from xmllint not being installed; the file
// name carries the process id so parallel test processes do not collide.
bool BemFormado(const std::string& xml) {
  const fs::path arquivo =
      fs::path(testing::TempDir()) / ("proc_nfe_bem_formado_" + std::to_string(getpid()) + ".xml");
  std::ofstream(arquivo, std::ios::binary) << xml;
  const std::string comando = "xmllint --noout '" + arquivo.string() + "' 2>/dev/null";
  // The path is single-quoted for the shell.
  const bool ok = std::system(comando.c_str()) == 0;
  fs::remove(arquivo);
  return ok;
}

// Tests that need a clean object of their own build a local TProcNFe, which starts with Versao
// empty unless they set it.
class TProcNFeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Folder names combine the process id and the test name, so no test reads another's reply
    // files.
    pasta_ = fs::path(testing::TempDir()) /
             ("proc_nfe_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(pasta_);
    // The configuration is saved before the mode changes, so TearDown can put back exactly what
    // was there; the offsets written by ProtocoloDosCampos depend on this mode.
    fuso_.Assign(ConfiguracaoFusoHorario());
    ConfiguracaoFusoHorario().SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    proc_.Versao = "4.00";
  }
  void TearDown() override {
    // Restoring here keeps the tzPCN mode from leaking into later tests.
    ConfiguracaoFusoHorario().Assign(fuso_);
    fs::remove_all(pasta_);
  }
  std::string Gravar(const std::string& nome, const std::string& conteudo) {
    // Binary mode keeps entities, accents and any UTF-8 signature exactly as given, as the reply
    // files would hold them.
    const fs::path arquivo = pasta_ / nome;
    std::ofstream(arquivo, std::ios::binary) << conteudo;
    return arquivo.string();
  }
  std::string Alertas() const {
    // The joined lines serve both as a failure message and as the text searched for alert ids.
    std::string texto;
    for (const auto& linha : proc_.Gerador.ListaDeAlertas) texto += linha + "\n";
    return texto;
  }

  fs::path pasta_;
  TTimeZoneConf fuso_;
  TProcNFe proc_;
};

TEST_F(TProcNFeTest, BuildsTheDocumentFromTheGivenTextsWithoutReadingFiles) {
  // With XML_NFe and XML_prot both non-empty, GerarXML skips loading, so the missing file raises
  // no XR04.
  proc_.PathNFe = (pasta_ / "missing.xml").string();
  proc_.XML_NFe = kNFeAssinada;
  proc_.XML_prot = ProtNFe(kChave, "135260000000001");
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, Documento(proc_.XML_prot));
  EXPECT_TRUE(BemFormado(proc_.Gerador.ArquivoFormatoXML));
}

TEST_F(TProcNFeTest, GivenTextsOfAnotherKeyOrDigestGiveNoDocument) {
  proc_.XML_NFe = kNFeAssinada;
  // The output only changes on success, so "previous" surviving proves nothing was written; alerts
  // are cleared at the start of each call, so each pass checks its own.
  proc_.Gerador.ArquivoFormatoXML = "previous";
  // Another key, no key at all, or this key with the digest of another text.
  for (const std::string& protocolo :
       {ProtNFe(kOutraChave, "135260000000009"), std::string("<protNFe versao=\"4.00\"/>"),
        ProtNFe(kChave, "135260000000009", "Autorizado o uso da NF-e",
                "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=")}) {
    // The bare protNFe has no infProt, so the chNFe read is empty and cannot equal the document's
    // key.
    proc_.XML_prot = protocolo;
    EXPECT_FALSE(proc_.GerarXML()) << protocolo;
    EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, "previous");
    EXPECT_NE(
        Alertas().find("ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."),
        std::string::npos)
        << Alertas();
  }
}

// The protocol is read as XML where it will stand, and what was read is what
// the document carries: a comment, a prefix or another letter case neither
// hides a digest nor lends one.
TEST_F(TProcNFeTest, TheProtocolIsReadAndWrittenAsXml) {
  const std::string proprio = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  const std::string alheio = "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=";
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const std::string base = ProtNFe(kChave, "135260000000001");
  // With "" the default digVal element is simply removed from base.
  auto trocar = [&](const std::string& digVal) {
    return StringReplace(base, "<digVal>" + proprio + "</digVal>", digVal);
  };
  // In the first four cases the protocol's digVal, as the reader takes it, differs from the
  // document's digest: hidden by a comment, carried under a prefix bound to the NF-e namespace,
  // beside an uppercase look-alike, or not loaded at all (an undeclared prefix is not XML, so no
  // infProt and no key).
  const struct {
    std::string protocolo;
    std::string escrito;  // "" when no document may be built
  } casos[] = {
      {trocar("<!--<digVal>" + proprio + "</digVal>--><digVal>" + alheio + "</digVal>"), ""},
      {trocar("<n:digVal xmlns:n=\"" + ns + "\">" + alheio + "</n:digVal>"), ""},
      {trocar("<DIGVAL>" + proprio + "</DIGVAL><digVal>" + alheio + "</digVal>"), ""},
      {trocar("<n:digVal>" + proprio + "</n:digVal>"), ""},  // not XML
      // Another namespace's digVal is no digVal: none is there to go by,
      // and it stays out of the document.
      {trocar("<x:digVal xmlns:x=\"urn:outro\">" + proprio + "</x:digVal>"), trocar("")},
      // Comments and processing instructions stay out; the authority's
      // prefixes stay in.
      {trocar("<!--<digVal>" + alheio + "</digVal>--><?pi x?><n:digVal xmlns:n=\"" + ns + "\">" +
              proprio + "</n:digVal>"),
       trocar("<n:digVal xmlns:n=\"" + ns + "\">" + proprio + "</n:digVal>")},
      // Nor is an element without namespace inside the NF-e's.
      {trocar("<digVal xmlns=\"\">" + proprio + "</digVal><digVal>" + alheio + "</digVal>"), ""},
  };
  // Both texts are set each pass, so files are never read and only the handed-over protocol
  // decides.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.protocolo);
    proc_.XML_NFe = kNFeAssinada;
    proc_.XML_prot = c.protocolo;
    proc_.Gerador.ArquivoFormatoXML = "previous";
    EXPECT_EQ(proc_.GerarXML(), !c.escrito.empty()) << Alertas();
    EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML,
              c.escrito.empty() ? "previous" : Documento(c.escrito));
  }

  // A batch reply's protocol of this key hidden in a comment is not taken.
  TProcNFe lote;
  // A commented-out protNFe of the same key and another nProt sits ahead of base; only element
  // children are walked, so nProt and XML_prot come from base.
  lote.Versao = "4.00";
  lote.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  lote.PathRetConsReciNFe =
      Gravar("ret.xml", RetornoLote("<!--" + ProtNFe(kChave, "135260000000008") + "-->" + base));
  EXPECT_TRUE(lote.GerarXML());
  EXPECT_EQ(lote.nProt, "135260000000001");
  EXPECT_EQ(lote.XML_prot, base);
}

TEST_F(TProcNFeTest, TakesOnlyTheProtocolOfItsOwnKeyFromABatchReply) {
  // Entities and accents of the authority's text must reach the document
  // byte for byte.
  const std::string nosso =
      ProtNFe(kChave, "135260000000002", "Autorizado o uso da NF-e &amp; ação &lt;ok&gt;");
  // The other key's protocol comes first; the loop skips it and keeps looking rather than
  // stopping.
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  proc_.PathRetConsReciNFe =
      Gravar("ret.xml", RetornoLote(ProtNFe(kOutraChave, "135260000000009") + nosso));
  // nProt is overwritten from the matching infProt, not kept from before nor taken from the first
  // protocol.
  proc_.nProt = "already set";  // must not pick the first protocol of the file
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  // chNFe starts empty and is filled from the Id of the loaded NF-e file before the reply is
  // searched.
  EXPECT_EQ(proc_.chNFe, kChave);
  EXPECT_EQ(proc_.nProt, "135260000000002");
  EXPECT_EQ(proc_.XML_prot, nosso);
  EXPECT_EQ(proc_.XML_NFe, kNFeAssinada);
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, Documento(nosso));
  EXPECT_TRUE(BemFormado(proc_.Gerador.ArquivoFormatoXML));
}

// The stored protocol is the schema's: the NF-e fields of infProt in the
// schema's order, each once, and nothing else (a message code without its
// text is no message). Read back, it gives what was read from the reply.
TEST_F(TProcNFeTest, TheStoredProtocolHoldsOnlyTheNFeFieldsInTheSchemasOrder) {
  const std::string proprio = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  // The p prefix is bound to the NF-e namespace, so infProt is found. Foreign attributes and
  // elements, fields out of order, foreign and unqualified nProt and digVal, a second nProt and a
  // lone cMsg make InfProtDoEsquema fail, so the protocol is rewritten.
  const std::string recebido =
      "<p:protNFe xmlns:p=\"http://www.portalfiscal.inf.br/nfe\" xmlns:x=\"urn:outro\" "
      "versao=\"4.00\" x:a=\"1\"><x:antes>1</x:antes><p:infProt Id=\"ID135260000000001\" "
      "x:b=\"2\"><p:tpAmb>2</p:tpAmb><p:verAplic>SP_NFE_PL009_V4</p:verAplic><p:chNFe>" +
      kChave +
      "</p:chNFe><p:dhRecbto>2026-09-10T10:00:00-03:00</p:dhRecbto><p:cStat>100</p:cStat>"
      "<x:nProt>999999999999999</x:nProt><nProt xmlns=\"\">999999999999998</nProt>"
      "<p:nProt>135260000000001</p:nProt><p:nProt>135260000000007</p:nProt><x:digVal>A=</x:digVal>"
      "<p:digVal>" + proprio + "</p:digVal><p:xMotivo>Autorizado &amp; ok</p:xMotivo>"
      "<p:cMsg>1</p:cMsg></p:infProt><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
      "<SignatureValue>c2ln</SignatureValue></Signature><x:depois/></p:protNFe>";
  // Rewritten: versao and Id kept, each field the first of its name in the NF-e namespace in
  // schema order (nProt 135260000000001, the right digVal), cMsg dropped for want of xMsg, the
  // signature dropped, and xMotivo escaped again.
  const std::string escrito =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + kChave +
      "</chNFe><dhRecbto>2026-09-10T10:00:00-03:00</dhRecbto><nProt>135260000000001</nProt>"
      "<digVal>" + proprio + "</digVal><cStat>100</cStat><xMotivo>Autorizado &amp; ok"
      "</xMotivo></infProt></protNFe>";

  // Handed over as text, and out of a batch reply.
  proc_.XML_NFe = kNFeAssinada;
  // Handed over as text, the protocol is parsed inside an nfeProc whose default namespace is the
  // NF-e one.
  proc_.XML_prot = recebido;
  ASSERT_TRUE(proc_.GerarXML()) << Alertas();
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, Documento(escrito));
  TProcNFe lote;
  lote.Versao = "4.00";
  lote.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  // The same protocol inside a batch reply must give the same document, and nProt is set from its
  // first NF-e-namespace nProt.
  lote.PathRetConsReciNFe = Gravar("ret.xml", RetornoLote(recebido));
  ASSERT_TRUE(lote.GerarXML());
  EXPECT_EQ(lote.nProt, "135260000000001");
  EXPECT_EQ(lote.Gerador.ArquivoFormatoXML, Documento(escrito));

  // Valid against the protocol's schema type.
  const std::string esquema = Gravar(
      "prot.xsd",
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
      "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
      "<xs:include schemaLocation=\"" NFE_SCHEMAS_DIR "/leiauteNFe_v4.00.xsd\"/>"
      "<xs:element name=\"protNFe\" type=\"TProtNFe\"/></xs:schema>");
  // The stored protocol carries no namespace of its own inside nfeProc, so a default one is added
  // here for it to validate alone as TProtNFe.
  const std::string arquivo = Gravar(
      "prot.xml", StringReplace(escrito, "<protNFe ",
                                "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "));
  // --nonet keeps xmllint from fetching anything over the network; the schemas come from
  // NFE_SCHEMAS_DIR given to the build.
  EXPECT_EQ(std::system(("xmllint --noout --nonet --schema '" + esquema + "' '" + arquivo +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);

  // The document's own reader reads back what the reply said.
  TLeitorXml leitor;
  ASSERT_TRUE(leitor.Carregar(proc_.Gerador.ArquivoFormatoXML));
  const xmlNode* inf = TLeitorXml::Procurar(leitor.Raiz(), "infProt");
  EXPECT_EQ(TLeitorXml::Texto(inf, "nProt"), "135260000000001");
  EXPECT_EQ(TLeitorXml::Campo(inf, TpcnTipoCampo::tcInt, "cStat").AsInteger(), 100);
  // Conteudo decodes the entity written back by the rewrite, so the reader sees the reply's
  // original text.
  EXPECT_EQ(TLeitorXml::Conteudo(TLeitorXml::Filho(inf, "xMotivo")), "Autorizado & ok");
}

// The synchronous batch's own reply carries the protocol as the receipt
// query's does.
TEST_F(TProcNFeTest, ASynchronousBatchReplyGivesTheDocumentAsAReceiptReplyDoes) {
  const std::string protocolo = ProtNFe(kChave, "135260000000003");
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  // Renaming the root to retEnviNFe and dropping nRec exercises the fallback taken when no
  // retConsReciNFe is found.
  proc_.PathRetConsReciNFe = Gravar(
      "ret.xml", StringReplace(StringReplace(RetornoLote(protocolo), "retConsReciNFe", "retEnviNFe"),
                               "<nRec>351000000000001</nRec>", ""));
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  EXPECT_EQ(proc_.nProt, "135260000000003");
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, Documento(protocolo));
}

TEST_F(TProcNFeTest, ABatchReplyWithoutItsKeyGivesNoDocument) {
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  proc_.PathRetConsReciNFe =
      Gravar("ret.xml", RetornoLote(ProtNFe(kOutraChave, "135260000000009")));
  // The only protocol is of another key, so the loop never assigns nProt and the preset value
  // survives.
  proc_.nProt = "135260000000001";
  proc_.Gerador.ArquivoFormatoXML = "previous";
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_TRUE(proc_.XML_prot.empty());
  EXPECT_EQ(proc_.nProt, "135260000000001");
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, "previous");
  EXPECT_NE(Alertas().find("ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."),
            std::string::npos)
      << Alertas();
}

TEST_F(TProcNFeTest, WithoutTheSignedDocumentTheResultIsFalse) {
  // Without the file, chNFe stays empty; the batch protocol is then refused whatever its key, so
  // both texts stay empty and a later call would try loading again.
  proc_.PathNFe = (pasta_ / "missing.xml").string();
  proc_.PathRetConsReciNFe = Gravar("ret.xml", RetornoLote(ProtNFe(kChave, "135260000000002")));
  proc_.nProt = "135260000000001";
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_TRUE(proc_.XML_NFe.empty());
  EXPECT_TRUE(proc_.XML_prot.empty());
  EXPECT_NE(Alertas().find("ID:XR04/NFE(NFE) - Arquivo não encontrado."), std::string::npos)
      << Alertas();
  EXPECT_NE(Alertas().find("ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado."),
            std::string::npos);
}

TEST_F(TProcNFeTest, MissingReplyFilesBecomeAlerts) {
  const struct {
    bool lote;
    const char* alerta;
  } casos[] = {
      {true, "ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."},
      {false, "ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."},
  };
  for (const auto& caso : casos) {
    // A fresh object per case keeps the first case's alerts out of the second.
    TProcNFe proc;
    proc.PathNFe = Gravar("nfe.xml", kNFeAssinada);
    (caso.lote ? proc.PathRetConsReciNFe : proc.PathRetConsSitNFe) =
        (pasta_ / "missing.xml").string();
    EXPECT_FALSE(proc.GerarXML());
    // Exactly one alert: the NF-e file loads with its key, and a missing reply returns before the
    // no-protocol alert is raised.
    ASSERT_EQ(proc.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(proc.Gerador.ListaDeAlertas[0].find(caso.alerta), std::string::npos)
        << proc.Gerador.ListaDeAlertas[0];
  }
}

TEST_F(TProcNFeTest, BuildsTheProtocolFromAQueryReply) {
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  // The reply's own dhRecbto (the 11th) comes before the protNFe; the expected text shows dhRecbto
  // and nProt taken from infProt instead.
  proc_.PathRetConsSitNFe = Gravar(
      "sit.xml",
      "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
      "</xMotivo><cUF>35</cUF><dhRecbto>2026-09-11T08:00:00-03:00</dhRecbto><chNFe>" +
          kChave + "</chNFe>" + ProtNFe(kChave, "135260000000003") + "</retConsSitNFe>");
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  // tpAmb, verAplic, chNFe, cStat and xMotivo are the first of each name in the reply; digVal is
  // found inside the protNFe; cMsg and xMsg are absent, so they are written empty, yet as a pair
  // they still pass the schema check.
  const std::string esperado =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000003\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
      kChave +
      "</chNFe><dhRecbto>2026-09-10T10:00:00-03:00</dhRecbto><nProt>135260000000003</nProt>"
      "<digVal>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg></cMsg><xMsg></xMsg>"
      "</infProt></protNFe>";
  EXPECT_EQ(proc_.XML_prot, esperado);
  EXPECT_EQ(proc_.Gerador.ArquivoFormatoXML, Documento(esperado));
  EXPECT_TRUE(BemFormado(proc_.Gerador.ArquivoFormatoXML));
}

TEST_F(TProcNFeTest, ACancelledQueryReplyTakesTimeAndNumberFromTheCancellation) {
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  // cStat 101 is among the statuses treated as cancelled, so dhRecbto, nProt and the Id come from
  // infCanc; this reply has no namespace and the time carries no offset, and both are copied as
  // they stand.
  proc_.PathRetConsSitNFe = Gravar(
      "sit.xml",
      "<retConsSitNFe versao=\"2.01\"><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>101"
      "</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>" +
          kChave + "</chNFe>" + ProtNFe(kChave, "135260000000003") +
          "<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135260000000099\"><dhRecbto>"
          "2026-09-12T09:30:00</dhRecbto><nProt>135260000000099</nProt></infCanc></retCancNFe>"
          "</retConsSitNFe>");
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  EXPECT_NE(proc_.XML_prot.find("<infProt Id=\"ID135260000000099\">"), std::string::npos);
  EXPECT_NE(proc_.XML_prot.find("<dhRecbto>2026-09-12T09:30:00</dhRecbto>"
                                "<nProt>135260000000099</nProt>"),
            std::string::npos)
      << proc_.XML_prot;
  EXPECT_NE(proc_.XML_prot.find("<cStat>101</cStat>"), std::string::npos);
}

TEST_F(TProcNFeTest, AQueryReplyForAnotherKeyOrWithoutProtocolGivesNoDocument) {
  // The first chNFe in this reply is another key, so the protocol is refused before anything is
  // built.
  const std::string outraChave = "<retConsSitNFe><tpAmb>2</tpAmb><cStat>100</cStat><chNFe>" +
                                 kOutraChave + "</chNFe>" +
                                 ProtNFe(kOutraChave, "135260000000009") + "</retConsSitNFe>";
  // A rejection has no infProt, so the protocol number is empty and nothing is built.
  const std::string rejeicao =
      "<retConsSitNFe><tpAmb>2</tpAmb><cStat>217</cStat><xMotivo>Rejeição: NF-e não consta na "
      "base de dados da SEFAZ</xMotivo><chNFe>" +
      kChave + "</chNFe></retConsSitNFe>";
  for (const std::string& resposta : {outraChave, rejeicao}) {
    TProcNFe proc;
    proc.PathNFe = Gravar("nfe.xml", kNFeAssinada);
    proc.PathRetConsSitNFe = Gravar("sit.xml", resposta);
    EXPECT_FALSE(proc.GerarXML());
    EXPECT_TRUE(proc.XML_prot.empty());
    EXPECT_TRUE(proc.Gerador.ArquivoFormatoXML.empty());
  }
}

// No reply path is set and the key comes from the NF-e file, so ProtocoloDosCampos builds the
// protocol; cMsg and xMsg are set so the pair goes in.
TEST_F(TProcNFeTest, BuildsTheProtocolFromItsFields) {
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  proc_.tpAmb = TpcnTipoAmbiente::taHomologacao;
  proc_.verAplic = "SP_NFE_PL009_V4";
  proc_.dhRecbto = EncodeDateTime(2026, 9, 10, 10, 0, 0, 0);
  proc_.nProt = "135260000000004";
  proc_.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  proc_.cStat = 100;
  // Read back from a reply, these texts were decoded; they must be escaped
  // again or the protocol is no longer XML.
  proc_.xMotivo = "Autorizado o uso da NF-e & <ação>";
  proc_.xMsg = "Mensagem \"SEFAZ\"";
  proc_.cMsg = 7;
  EXPECT_TRUE(proc_.GerarXML()) << Alertas();
  // Homologação is written as 2; verAplic starting "SP" with Versao "4.00" gives the -03:00
  // offset; the Id is "ID" plus nProt; &, <, > and " come back as entities.
  const std::string esperado =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000004\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
      kChave +
      "</chNFe><dhRecbto>2026-09-10T10:00:00-03:00</dhRecbto><nProt>135260000000004</nProt>"
      "<digVal>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso da NF-e &amp; &lt;ação&gt;</xMotivo><cMsg>7</cMsg>"
      "<xMsg>Mensagem &quot;SEFAZ&quot;</xMsg></infProt></protNFe>";
  EXPECT_EQ(proc_.XML_prot, esperado);
  EXPECT_TRUE(BemFormado(proc_.Gerador.ArquivoFormatoXML));
}

TEST_F(TProcNFeTest, FieldsProtocolTakesItsOffsetFromTheRightState) {
  // A contingency authority (SV...) says nothing of the state: the key's
  // state (13, Amazonas, UTC-4) decides. Before 3.10 there is no offset.
  const std::string chaveAM = "13260911222333000181650010000000011100000015";
  std::string nfeAM = kNFeAssinada;
  nfeAM.replace(nfeAM.find(kChave), kChave.size(), chaveAM);
  const struct {
    const char* verAplic;
    const char* versao;
    const char* dhRecbto;
  } casos[] = {
      {"SVRS202609", "4.00", "<dhRecbto>2026-09-10T10:00:00-04:00</dhRecbto>"},
      {"SP_NFE", "4.00", "<dhRecbto>2026-09-10T10:00:00-03:00</dhRecbto>"},
      {"AM_NFE", "2.00", "<dhRecbto>2026-09-10T10:00:00</dhRecbto>"},
  };
  for (const auto& caso : casos) {
    TProcNFe proc;
    proc.PathNFe = Gravar("nfe.xml", nfeAM);
    proc.verAplic = caso.verAplic;
    proc.Versao = caso.versao;
    // nProt already holds "ID", so it is used as the Id unchanged; digVal is left empty, and an
    // empty digVal never blocks the document.
    proc.nProt = "ID113260000000005";  // already an Id: used as it is
    proc.dhRecbto = EncodeDateTime(2026, 9, 10, 10, 0, 0, 0);
    EXPECT_TRUE(proc.GerarXML()) << caso.verAplic;
    EXPECT_NE(proc.XML_prot.find(caso.dhRecbto), std::string::npos) << proc.XML_prot;
    EXPECT_NE(proc.XML_prot.find("<infProt Id=\"ID113260000000005\">"), std::string::npos);
  }
}

TEST_F(TProcNFeTest, FieldsWithoutAnySourceGiveNoDocument) {
  // chNFe is overwritten from the NF-e text, empty here, yet nProt alone is enough for the fields
  // protocol to be built.
  proc_.chNFe = kChave;
  proc_.nProt = "135260000000004";
  proc_.Versao = "2.00";
  EXPECT_FALSE(proc_.GerarXML());
  // The protocol is still built from the fields, but there is no document.
  EXPECT_NE(proc_.XML_prot.find("<infProt Id=\"ID135260000000004\">"), std::string::npos);
  EXPECT_TRUE(proc_.Gerador.ArquivoFormatoXML.empty());

  TProcNFe vazio;
  // With neither key nor protocol number nor a reply path, no protocol is built and XR06 is
  // raised.
  EXPECT_FALSE(vazio.GerarXML());
  EXPECT_NE(Alertas().size(), 0u);
  bool temXR06 = false;
  for (const auto& linha : vazio.Gerador.ListaDeAlertas)
    temXR06 |= linha.find("ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO)") != std::string::npos;
  EXPECT_TRUE(temXR06);
}

TEST_F(TProcNFeTest, GivenTextsWithoutAnNFeElementGiveNoDocument) {
  // No "<NFe xmlns" element is cut from this text, so XR04 with "Nenhum valor informado" is raised
  // and no protocol is read.
  proc_.XML_NFe = "<nfe>not signed</nfe>";
  proc_.XML_prot = ProtNFe(kChave, "135260000000001");
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_TRUE(proc_.Gerador.ArquivoFormatoXML.empty());
}

TEST_F(TProcNFeTest, BothReplyPathsBuildNothing) {
  proc_.PathNFe = Gravar("nfe.xml", kNFeAssinada);
  // With both paths set, none of the three protocol branches is taken, so XML_prot stays empty.
  proc_.PathRetConsReciNFe = Gravar("ret.xml", RetornoLote(ProtNFe(kChave, "1")));
  proc_.PathRetConsSitNFe = proc_.PathRetConsReciNFe;
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_TRUE(proc_.Gerador.ArquivoFormatoXML.empty());
}

TEST_F(TProcNFeTest, AssignCopiesEverythingButTheGenerator) {
  proc_.PathNFe = "a";
  proc_.PathRetConsReciNFe = "b";
  proc_.PathRetConsSitNFe = "c";
  proc_.tpAmb = TpcnTipoAmbiente::taHomologacao;
  proc_.verAplic = "v";
  proc_.chNFe = kChave;
  proc_.dhRecbto = 46000.5;
  proc_.nProt = "n";
  proc_.digVal = "d";
  proc_.cStat = 100;
  proc_.xMotivo = "m";
  proc_.cMsg = 3;
  proc_.xMsg = "x";
  proc_.XML_NFe = "nfe";
  proc_.XML_prot = "prot";
  proc_.Gerador.ArquivoFormatoXML = "not copied";
  TProcNFe copia;
  copia.Assign(proc_);
  EXPECT_EQ(copia.PathNFe, "a");
  EXPECT_EQ(copia.PathRetConsReciNFe, "b");
  EXPECT_EQ(copia.PathRetConsSitNFe, "c");
  EXPECT_EQ(copia.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(copia.verAplic, "v");
  EXPECT_EQ(copia.chNFe, kChave);
  EXPECT_DOUBLE_EQ(copia.dhRecbto, 46000.5);
  EXPECT_EQ(copia.nProt, "n");
  EXPECT_EQ(copia.digVal, "d");
  EXPECT_EQ(copia.cStat, 100);
  EXPECT_EQ(copia.xMotivo, "m");
  // Versao was set to "4.00" by SetUp, not here, and is copied like every other field.
  EXPECT_EQ(copia.Versao, "4.00");
  EXPECT_EQ(copia.cMsg, 3);
  EXPECT_EQ(copia.xMsg, "x");
  EXPECT_EQ(copia.XML_NFe, "nfe");
  EXPECT_EQ(copia.XML_prot, "prot");
  // The generator is not copied, so the copy's output stays empty.
  EXPECT_TRUE(copia.Gerador.ArquivoFormatoXML.empty());
}

}  // namespace
}  // namespace nfe
