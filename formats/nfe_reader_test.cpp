/*
 * Tests TNFeR, the NF-e XML reader, mostly against TNFeW, the writer. In the round trip, a fixture
 * fills a TNFe, the writer turns it into text, a fresh TNFe reads that text, and a second write
 * must give the same bytes. The other tests read stored or hand-built documents and check single
 * fields, tags gated by version, missing-attribute errors and what they leave in the target. They
 * also check that the index path and the TLeitor path agree, that entities are decoded exactly
 * once, and that the SetXMLString entry point works. Every test holds a testing::TFusoHorarioFixo
 * for its whole run.
 */
#include "formats/nfe_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/nfe_writer.h"
#include "formats/testing/nfe_fixtures.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {
namespace {

// Returns the whole content of a test data file, found by joining NFE_TEST_DATA_DIR and the name
// with a slash.
std::string Dados(const std::string& nome) {
  return LerArquivo(std::string(NFE_TEST_DATA_DIR) + "/" + nome);
}

// Reads xml into nfe through a TNFeR bound to it. ASSERT_TRUE inside a void helper only ends the
// helper, so the calling test carries on after a false result. Exceptions from LerXml reach the
// caller, which the error tests catch.
void Ler(TNFe& nfe, const std::string& xml) {
  TNFeR r(nfe);
  r.Leitor.SetArquivo(xml);
  ASSERT_TRUE(r.LerXml());
}

// Takes nfe by non-const reference because writing changes it: Assinada and Autorizado write once
// just to get the access key into infNFe.ID.
std::string Escrever(TNFe& nfe, bool identar = false, bool retirarAcentos = true) {
  TNFeW w(nfe);
  w.Gerador.Opcoes.IdentarXML = identar;
  w.Gerador.Opcoes.RetirarAcentos = retirarAcentos;
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// --- round trip ---------------------------------------------------------------

struct CasoIdaEVolta {
  // Used both as the test-name suffix and by PrintTo.
  const char* nome;
  // Fills an empty TNFe; it is called only on the original, never on the copy that was read.
  std::function<void(TNFe&)> preencher;
  // Both options go to both writes, so the comparison is always between outputs made with the same
  // settings.
  bool identar = false;
  bool retirarAcentos = true;
};
// Listed by name, so the test names are the same in every build.
void PrintTo(const CasoIdaEVolta& caso, std::ostream* os) { *os << caso.nome; }

// Adds markup characters, quotes, apostrophes, accents and already-escaped entity text to several
// free-text fields. Escaping on write and decoding on read must then cancel out exactly once.
void ComTextosEspeciais(TNFe& nfe) {
  testing::PreencherNFCeConsumidorComCPF(nfe);
  nfe.Ide.natOp = "VENDA & REMESSA <10mm> \"A\" D'ÁGUA";
  nfe.Emit.xNome = "Comércio Irmãos D'Ávila & Cia";
  nfe.Emit.xFant = "Mercado \"Bom Preço\"";
  nfe.Det.GetItem(0).Prod.xProd = "PARAFUSO <10mm> & PORCA \"M8\"";
  // The value holds entity text as literal characters; reading back must give these characters
  // again, not a decoded <.
  nfe.Det.GetItem(0).infAdProd = "texto com &lt;10mm e &amp;lt; literais";
  nfe.InfAdic.infCpl = "Aço inoxidável > 5kg & < 10kg; coração ação";
  nfe.InfAdic.infAdFisco = "'apóstrofos' e \"aspas\"";
}

void Assinada(TNFe& nfe) {
  testing::PreencherNFCeConsumidorNaoIdentificado(nfe, 3);
  Escrever(nfe);  // sets the access key the QR code refers to
  testing::PreencherAssinaturaEQrCode(nfe);
}

// Builds on Assinada; chNFe comes from the ID that the write inside Assinada set, so the protocol
// refers to the same document.
void Autorizada(TNFe& nfe) {
  Assinada(nfe);
  nfe.procNFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
  nfe.procNFe.verAplic = "SP_NFCE_PL_009_V400";
  nfe.procNFe.chNFe = SoDigitos(nfe.infNFe.ID);
  nfe.procNFe.dhRecbto = EncodeDateTime(2026, 3, 7, 16, 13, 5, 0);
  nfe.procNFe.nProt = "135260000012345";
  nfe.procNFe.digVal = "q2Zx5tVv3tW0pK1kqB4nLm7wJ8sR9aYcE6dF0gH1iJk=";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
}

// A whole-document fixture as stored after authorisation: signed, with its
// QR code (model 65) and the protocol.
std::function<void(TNFe&)> Autorizado(void (*preencher)(TNFe&)) {
  // Captures the fixture pointer by value, so the returned function can be stored in the case
  // table and called after Autorizado has returned.
  return [preencher](TNFe& nfe) {
    preencher(nfe);
    TNFeW w(nfe);
    w.GerarXml();  // the key the signature and protocol refer to
    // Signature and protocol get the same key, taken from the ID the write above produced.
    testing::SimularAssinatura(nfe, SoDigitos(nfe.infNFe.ID));
    testing::SimularAutorizacao(nfe, SoDigitos(nfe.infNFe.ID));
  };
}

// A plain one-argument function, so it can be both a CasoIdaEVolta filler and the function pointer
// Autorizado takes.
void NFeComTransporte(TNFe& nfe) { testing::PreencherNFeComTransporte(nfe); }

class TNFeRIdaEVolta : public ::testing::TestWithParam<CasoIdaEVolta> {
 protected:
  // Built before and destroyed after each test body, so every write and read of a case happens
  // while it exists.
  nfe::testing::TFusoHorarioFixo fuso_;
};

// What the program stores is read back for cancellation and contingency:
// writing what was read must give the very same bytes.
TEST_P(TNFeRIdaEVolta, WritingWhatWasReadGivesTheSameBytes) {
  TNFe original;
  GetParam().preencher(original);
  // This first write is the reference. The ASSERT stops the case if it is empty, since two empty
  // writes would compare equal and prove nothing.
  const std::string xml = Escrever(original, GetParam().identar, GetParam().retirarAcentos);
  ASSERT_FALSE(xml.empty());

  TNFe lido;
  Ler(lido, xml);
  // Byte equality covers every field the writer emits, including the order and escaping of the
  // text.
  EXPECT_EQ(Escrever(lido, GetParam().identar, GetParam().retirarAcentos), xml);
  EXPECT_EQ(lido.Det.Count(), original.Det.Count());
  if (!GetParam().retirarAcentos) {  // nothing was changed on the way out
    // With accent removal on, the written text differs from the original strings, so these direct
    // checks are made only when it is off.
    EXPECT_EQ(lido.Emit.xNome, original.Emit.xNome);
    EXPECT_EQ(lido.InfAdic.infCpl, original.InfAdic.infCpl);
    EXPECT_EQ(lido.Det[0].infAdProd, original.Det[0].infAdProd);
  }
}

// The third field of each case is identar and the fourth retirarAcentos. The last lambda makes the
// case name the test suffix, so names must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TNFeRIdaEVolta,
    ::testing::Values(
        CasoIdaEVolta{"um_item",
                      [](TNFe& n) { testing::PreencherNFCeConsumidorNaoIdentificado(n); }},
        CasoIdaEVolta{"dez_itens",
                      [](TNFe& n) { testing::PreencherNFCeConsumidorNaoIdentificado(n, 10); }},
        CasoIdaEVolta{"dez_itens_identado",
                      [](TNFe& n) { testing::PreencherNFCeConsumidorNaoIdentificado(n, 10); },
                      true},
        CasoIdaEVolta{"consumidor_cpf", testing::PreencherNFCeConsumidorComCPF},
        CasoIdaEVolta{"consumidor_estrangeiro", testing::PreencherNFCeConsumidorEstrangeiro},
        CasoIdaEVolta{"textos_especiais", ComTextosEspeciais},
        CasoIdaEVolta{"textos_especiais_com_acentos", ComTextosEspeciais, false, false},
        CasoIdaEVolta{"assinada_com_qrcode", Assinada},
        CasoIdaEVolta{"autorizada_nfeproc", Autorizada},
        CasoIdaEVolta{"autorizada_nfeproc_identada", Autorizada, true},
        CasoIdaEVolta{"completo_nfce_um_item", testing::PreencherNFCeUmItem},
        CasoIdaEVolta{"completo_nfce_dez_itens", testing::PreencherNFCeDezItens},
        CasoIdaEVolta{"completo_nfce_combustivel", testing::PreencherNFCeCombustivel},
        CasoIdaEVolta{"completo_nfe_transporte", NFeComTransporte},
        CasoIdaEVolta{"completo_nfe_grupos_raros", testing::PreencherNFeGruposRaros},
        CasoIdaEVolta{"completo_nfce_um_item_autorizada", Autorizado(testing::PreencherNFCeUmItem)},
        CasoIdaEVolta{"completo_nfce_dez_itens_autorizada",
                      Autorizado(testing::PreencherNFCeDezItens)},
        CasoIdaEVolta{"completo_nfce_combustivel_autorizada",
                      Autorizado(testing::PreencherNFCeCombustivel)},
        CasoIdaEVolta{"completo_nfe_transporte_autorizada", Autorizado(NFeComTransporte)},
        CasoIdaEVolta{"completo_nfe_grupos_raros_autorizada",
                      Autorizado(testing::PreencherNFeGruposRaros)},
        CasoIdaEVolta{"completo_nfe_grupos_raros_identada", testing::PreencherNFeGruposRaros, true},
        CasoIdaEVolta{"completo_nfe_grupos_raros_com_acentos", testing::PreencherNFeGruposRaros,
                      false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- frame, identification and parties ------------------------------------------

class TNFeRTest : public ::testing::Test {
 protected:
  nfe::testing::TFusoHorarioFixo fuso_;
};

// Reads the stored nfeProc file and checks identification, references, emitter, recipient, pickup
// and authorised-XML entries field by field.
TEST_F(TNFeRTest, ReadsTheFrameIdentificationAndParties) {
  TNFe nfe;
  // A stale reference in the target: the count check below expects exactly the file's four, so
  // reading must replace the list rather than append to it.
  nfe.Ide.NFref.Add().refNFe = "stale";
  Ler(nfe, Dados("nfe_proc_completa.xml"));

  EXPECT_EQ(nfe.infNFe.ID, "NFe35260312345678000195550010000015321204839170");
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.0);
  const TIde& ide = nfe.Ide;
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cNF, -2);  // 00000000 must not draw a new code
  EXPECT_EQ(ide.natOp, "VENDA & REMESSA <10mm>");
  EXPECT_EQ(ide.modelo, 55);
  EXPECT_EQ(ide.nNF, 1532);
  EXPECT_DOUBLE_EQ(ide.dEmi, EncodeDateTime(2026, 3, 7, 16, 13, 0, 0));
  EXPECT_DOUBLE_EQ(ide.dSaiEnt, EncodeDateTime(2026, 3, 8, 8, 30, 15, 0));
  EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnSaida);
  EXPECT_EQ(ide.idDest, TpcnDestinoOperacao::doInterestadual);
  EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcOutros);
  EXPECT_EQ(ide.verProc, "Monitor 1.0");

  // Four references of four different kinds come back in file order.
  ASSERT_EQ(ide.NFref.Count(), 4);
  EXPECT_EQ(ide.NFref[0].refNFe, "35260312345678000195550010000015311204839171");
  EXPECT_EQ(ide.NFref[1].RefNF.modelo, 1);
  EXPECT_EQ(ide.NFref[1].RefNF.nNF, 77);
  EXPECT_EQ(ide.NFref[2].RefNFP.CNPJCPF, "12345678909");
  EXPECT_EQ(ide.NFref[2].RefNFP.modelo, "4");
  EXPECT_EQ(ide.NFref[3].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
  EXPECT_EQ(ide.NFref[3].RefECF.nCOO, "000123");

  EXPECT_EQ(nfe.Emit.CNPJCPF, "12345678000195");
  EXPECT_EQ(nfe.Emit.xNome, "Comércio D'Ávila & Filhos Ltda");
  EXPECT_EQ(nfe.Emit.xFant, "Mercado \"Bom Preço\"");
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);  // absent: Brazil
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "São Paulo");

  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  // A literal "&lt;" written as "&amp;lt;" is decoded once, not twice.
  EXPECT_EQ(nfe.Dest.xNome, "José &lt; Literal");
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.Email, "jose@example.com");
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "Brasil");

  EXPECT_EQ(nfe.Retirada.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Retirada.cPais, 0);  // no default outside the addresses
  EXPECT_EQ(nfe.Retirada.xPais, "");
  ASSERT_EQ(nfe.autXML.Count(), 2);
  EXPECT_EQ(nfe.autXML[1].CNPJCPF, "12345678909");
}

TEST_F(TNFeRTest, ABareNFeReadsLikeTheNfeProcAroundItButLeavesTheProtocol) {
  const std::string proc = Dados("nfe_proc_completa.xml");
  // The search includes the space so it finds the element that carries attributes. The +6 is the
  // length of "</NFe>", which keeps the closing tag in the cut.
  const size_t ini = proc.find("<NFe ");
  const size_t fim = proc.find("</NFe>") + 6;
  TNFe deProc, bare;
  // Set before reading; it must survive a read of a bare NFe, which carries no protocol.
  bare.procNFe.nProt = "anterior";
  Ler(deProc, proc);
  Ler(bare, proc.substr(ini, fim - ini));
  EXPECT_EQ(bare.Ide.natOp, deProc.Ide.natOp);
  EXPECT_EQ(bare.Det.Count(), deProc.Det.Count());
  EXPECT_EQ(bare.Emit.xNome, deProc.Emit.xNome);
  EXPECT_EQ(bare.procNFe.nProt, "anterior");
  EXPECT_EQ(deProc.procNFe.nProt, "135260000012345");
  EXPECT_EQ(deProc.procNFe.cStat, 100);
  EXPECT_DOUBLE_EQ(deProc.procNFe.dhRecbto, EncodeDateTime(2026, 3, 7, 16, 13, 5, 0));

  // Apart from the protocol the two models are the same document.
  bare.procNFe = TProcNFe();
  deProc.procNFe = TProcNFe();
  EXPECT_EQ(Escrever(bare), Escrever(deProc));
}

TEST_F(TNFeRTest, VersionGatesDecideWhichIdentificationTagsAreRead) {
  // One identification block holds both the older tags (dEmi, hSaiEnt) and the newer ones (dhEmi,
  // idDest, indFinal, indPres, indIntermed), so the version attribute alone decides which are
  // taken.
  const std::string ide =
      "<ide><cUF>35</cUF><cNF>12345678</cNF><mod>55</mod><dEmi>2011-05-02</dEmi>"
      "<dSaiEnt>2011-05-03</dSaiEnt><hSaiEnt>10:20:30</hSaiEnt><dhEmi>2014-01-02T03:04:05</dhEmi>"
      "<idDest>2</idDest><indFinal>1</indFinal><indPres>1</indPres><indIntermed>1</indIntermed>"
      "</ide>";
  // Builds the same document under a given version, with apostrophe-quoted attributes and a dest
  // that carries idEstrangeiro and IM.
  auto documento = [&](const char* versao) {
    return std::string("<NFe><infNFe versao='") + versao + "' Id='NFe1'>" + ide +
           "<dest><xNome>X</xNome><idEstrangeiro>E1</idEstrangeiro><indIEDest>9</indIEDest>"
           "<IM>77</IM></dest></infNFe></NFe>";
  };
  TNFe v200, v310;
  Ler(v200, documento("2.00"));
  Ler(v310, documento("3.10"));

  EXPECT_DOUBLE_EQ(v200.Ide.dEmi, EncodeDate(2011, 5, 2));
  EXPECT_DOUBLE_EQ(v200.Ide.hSaiEnt, EncodeTime(10, 20, 30, 0));
  // Under 2.00 the idDest tag is ignored and the field keeps its default.
  EXPECT_EQ(v200.Ide.idDest, TpcnDestinoOperacao::doInterna);
  EXPECT_EQ(v200.Dest.idEstrangeiro, "");
  EXPECT_EQ(v200.Dest.IM, "");
  // A non-zero code is taken as written; only all zeros give the -2 checked in the stored-file
  // test.
  EXPECT_EQ(v200.Ide.cNF, 12345678);

  EXPECT_DOUBLE_EQ(v310.Ide.dEmi, EncodeDateTime(2014, 1, 2, 3, 4, 5, 0));
  EXPECT_EQ(v310.Ide.idDest, TpcnDestinoOperacao::doInterestadual);
  EXPECT_EQ(v310.Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
  EXPECT_EQ(v310.Ide.indIntermed, TindIntermed::iiSemOperacao);  // 4.00 only
  EXPECT_EQ(v310.Dest.idEstrangeiro, "E1");
  EXPECT_EQ(v310.Dest.IM, "77");
}

TEST_F(TNFeRTest, WithoutDestTheRecipientIsANonContributorAndKeepsItsFields) {
  TNFe nfe;
  nfe.Dest.xNome = "anterior";
  nfe.Dest.indIEDest = TpcnindIEDest::inContribuinte;
  // A minimal model-65 document with no dest element at all.
  Ler(nfe, "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><mod>65</mod></ide></infNFe></NFe>");
  EXPECT_EQ(nfe.Dest.xNome, "anterior");
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
}

TEST_F(TNFeRTest, RaisesTheMissingAttributeErrors) {
  struct Caso {
    const char* xml;
    const char* erro;
    const char* id;
  } casos[] = {
      {"<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id", ""},
      {"<NFe><infNFe versao=\"4.00\" Id=\"NFe\"></infNFe></NFe>", "Não encontrei o atributo: Id",
       "NFe"},
      {"<NFe><infNFe Id=\"NFe123\"></infNFe></NFe>", "Não encontrei o atributo: versao", "NFe123"},
      {"<NFe><infNFe Id=\"NFe123\" versao=\"x\"></infNFe></NFe>",
       "Não encontrei o atributo: versao", "NFe123"},
      {"", "Não encontrei o atributo: Id", ""},
  };
  for (const Caso& c : casos) {
    TNFe nfe;
    nfe.Ide.natOp = "intacto";
    TNFeR r(nfe);
    r.Leitor.SetArquivo(c.xml);
    // If LerXml returns instead of throwing, ADD_FAILURE records it without stopping the loop, so
    // the remaining cases still run.
    try {
      r.LerXml();
      ADD_FAILURE() << c.xml;
    } catch (const EVEVuException& e) {
      EXPECT_STREQ(e.what(), c.erro) << c.xml;
    }
    // The Id text is stored even when it is then rejected, as the "NFe" case shows. The unchanged
    // natOp shows that no other content was read before the error.
    EXPECT_EQ(nfe.infNFe.ID, c.id);
    EXPECT_EQ(nfe.Ide.natOp, "intacto");
  }
}

TEST_F(TNFeRTest, AttributesInApostrophesReadAsInDoubleQuotes) {
  TNFe nfe;
  Ler(nfe,
      "<NFe><infNFe versao='4.00' Id='NFe35'><ide><mod>65</mod></ide>"
      "<det nItem='2'><prod><cProd>X</cProd></prod></det><total/></infNFe></NFe>");
  EXPECT_EQ(nfe.infNFe.ID, "NFe35");
  ASSERT_EQ(nfe.Det.Count(), 1);
  // The item number comes from the nItem attribute, not from the item's position, so the only item
  // reads as 2.
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[0].Prod.cProd, "X");
}

// The reader answers its field searches from an index of the text; with a
// conversion hook installed it asks TLeitor itself. Both must agree.
TEST_F(TNFeRTest, FieldsReadThroughTheIndexMatchTLeitor) {
  // Sets the global rCampoPersonalizado to a hook that does nothing and clears it on destruction.
  // Only the direto read runs with it installed, and it is reset even when that read throws.
  struct Gancho {
    Gancho() {
      rCampoPersonalizado = [](TpcnTipoCampo, const std::string&, const std::string&, TValorLido&,
                               bool&) {};
    }
    ~Gancho() { rCampoPersonalizado = nullptr; }
  };
  TNFe modelo;
  Autorizada(modelo);
  std::vector<std::string> textos = {Dados("nfe_proc_completa.xml"), Escrever(modelo, true)};
  // Damaged copies: cut tags and stray markup.
  const std::string base = textos[0];
  // For example, p = 200 deletes 5 characters at 200 and inserts stray markup at 100. The insert
  // lies before the deleted range, so the erase offset is not shifted. One damaged copy is made
  // for every 397 characters after 200.
  for (size_t p = 200; p < base.size(); p += 397) {
    std::string t = base;
    t.erase(p, 5);
    t.insert(p / 2, "<vBC></ICMS><");
    textos.push_back(t);
  }
  for (const std::string& xml : textos) {
    TNFe rapido, direto;
    std::string erroRapido, erroDireto;
    try {
      Ler(rapido, xml);
    } catch (const EVEVuException& e) {
      erroRapido = e.what();
    }
    {
      Gancho gancho;
      try {
        Ler(direto, xml);
      } catch (const EVEVuException& e) {
        erroDireto = e.what();
      }
    }
    // Both paths must fail with the same message or both succeed. The writes are compared even
    // after a failure, so partly filled documents must match too.
    EXPECT_EQ(erroRapido, erroDireto);
    EXPECT_EQ(Escrever(rapido), Escrever(direto));
    EXPECT_EQ(rapido.Det.Count(), direto.Det.Count());
  }
}

TEST(TNFeRDecodificar, DecodesEachEntityOnceAndKeepsCData) {
  struct {
    const char* entrada;
    const char* saida;
  } casos[] = {
      {"&lt;10mm", "<10mm"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"a &quot;b&quot; &#39;c&#39; &gt;", "a \"b\" 'c' >"},
      {"&#x41;&#xE9;&#x20AC;", "Aé€"},
      {"& solto &x; &#x; &#xZZ;", "& solto &x; &#x; &#xZZ;"},
      {"<![CDATA[a &amp; b]]>", "a &amp; b"},
      {"  com brancos  ", "com brancos"},
      {"Ação", "Ação"},
  };
  // The cases cover single decoding of nested entities, named and numeric references turning into
  // multibyte text, malformed or unknown references left as they are, CDATA content kept raw,
  // surrounding blanks trimmed and non-ASCII text passed through.
  for (const auto& c : casos) EXPECT_EQ(TNFeR::DecodificarUmaVez(c.entrada), c.saida) << c.entrada;
}

}  // namespace
}  // namespace nfe

namespace nfe {
namespace {

TEST(SetXMLStringTest, ReadsTheStoredTextDecodingEachValueOnce) {
  const testing::TFusoHorarioFixo fuso;
  TNFe origem;
  testing::PreencherNFCeUmItem(origem);
  origem.Emit.xNome = "Loja <A & B> &lt;1&gt;";
  // Written with accent removal off, so the non-ASCII bytes and the markup in xNome reach the XML
  // and must come back unchanged.
  origem.InfAdic.infCpl = "Caf\xC3\xA9 \"especial\"";
  const std::string xml = Escrever(origem, false, false);

  TNFe lido;
  SetXMLString(lido, xml);
  EXPECT_EQ(lido.Emit.xNome, origem.Emit.xNome);
  EXPECT_EQ(lido.InfAdic.infCpl, origem.InfAdic.infCpl);
  EXPECT_EQ(lido.infNFe.ID, origem.infNFe.ID);

  // A text in the system code page is read as such.
  SetXMLString(lido, StringReplace(xml, "Caf\xC3\xA9", "Caf\xE9"));
  EXPECT_EQ(lido.InfAdic.infCpl, origem.InfAdic.infCpl);

  // A document without Id makes SetXMLString throw, just as LerXml does.
  EXPECT_THROW(SetXMLString(lido, "<NFe><infNFe versao=\"4.00\"></infNFe></NFe>"),
               EVEVuException);
}

}  // namespace
}  // namespace nfe
