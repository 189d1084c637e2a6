// The event batch writer and the reading of event documents, without the
// network.
#include "client/evento_nfe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ret_evento_nfe.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/access_key.h"
#include "model/testing/fuso_horario_fixo.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

// The issuer CNPJ built into chave65 and expected back, unchanged, in the CNPJ element of the
// written and the read events.
const std::string kCNPJ = "11222333000181";

class EventoNFeTest : public ::testing::Test {
 protected:
  // Lives as long as each test, so the written dhEvento gets the -03:00 offset expected in the
  // text below whatever zone the machine uses.
  const testing::TFusoHorarioFixo fuso;

  // Appends an event to the batch and fills what every test needs: sequence 1, the homologation
  // environment (written as tpAmb 2) and a fixed moment that reappears as
  // 2023-03-07T16:13:00-03:00.
  TInfEvento& Novo(TpcnTpEvento tipo, const std::string& chave) {
    TInfEvento& e = lote.Evento.New().InfEvento;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.nSeqEvento = 1;
    e.tpAmb = TpcnTipoAmbiente::taHomologacao;
    e.dhEvento = EncodeDateTime(2023, 3, 7, 16, 13, 0, 0);
    return e;
  }
  // Text of the i-th evento element of the batch last written by GerarXML.
  std::string Evento(int i = 0) {
    return ElementoDoLote(lote.Gerador.ArquivoFormatoXML, "evento", i);
  }
  // Finds the i-th "<tag " (the space keeps longer names with the same start from matching), each
  // search starting one past the previous hit, and returns the text from there up to the closing
  // tag, which is left out; for i = 2 the loop makes three searches.
  static std::string ElementoDoLote(const std::string& xml, const std::string& tag, int i) {
    size_t p = 0;
    for (int k = 0; k <= i; ++k) p = xml.find("<" + tag + " ", k == 0 ? 0 : p + 1);
    return xml.substr(p, xml.find("</" + tag + ">", p) - p);
  }
  // True when any collected alert contains the text, so a test can check for one alert among
  // several.
  bool Alerta(const std::string& texto) {
    for (const std::string& a : lote.Gerador.ListaDeAlertas)
      if (a.find(texto) != std::string::npos) return true;
    return false;
  }

  TEventoNFe lote;
  // Access key of an NFC-e (model 65) for state code 35; with no cOrgao set on an event, the
  // cOrgao 35 written for it is taken from this key.
  const std::string chave65 =
      MontarChaveAcesso(35, EncodeDate(2023, 3, 1), kCNPJ, 1, 10, 1, 12345678, 65, -1);
};

// One cancellation checked against the whole envEvento text, so any change in element order,
// namespaces or formatting shows up here.
TEST_F(EventoNFeTest, CancellationIsWrittenWithItsIdOrganAndOffset) {
  lote.idLote = 42;
  lote.Versao = "1.00";
  TInfEvento& e = Novo(TpcnTpEvento::teCancelamento, chave65);
  e.detEvento.nProt = "135230000000001";
  e.detEvento.xJust = "Cliente desistiu da compra";
  // On failure, the first alert is printed to show why the batch was rejected.
  ASSERT_TRUE(lote.GerarXML()) << lote.Gerador.ListaDeAlertas.front();

  // The Id is "ID", the six-digit type code, the 44-digit key and the two-digit sequence: 2 + 6 +
  // 44 + 2 = 54.
  EXPECT_EQ(e.id, "ID110111" + chave65 + "01");
  EXPECT_EQ(e.id.size(), 54u);
  EXPECT_EQ(lote.Gerador.ArquivoFormatoXML,
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
            "<idLote>42</idLote><evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"1.00\"><infEvento Id=\"" +
                e.id +
                "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kCNPJ + "</CNPJ><chNFe>" +
                chave65 +
                "</chNFe><dhEvento>2023-03-07T16:13:00-03:00</dhEvento><tpEvento>110111"
                "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>"
                "135230000000001</nProt><xJust>Cliente desistiu da compra</xJust></detEvento>"
                "</infEvento></evento></envEvento>");
  // The file name is idLote followed by the cancellation suffix.
  EXPECT_EQ(lote.ObterNomeArquivo(TpcnTpEvento::teCancelamento), "42-can-eve.xml");
}

// Six events in one batch, one for each branch of the writer, read back by position with
// Evento(i).
TEST_F(EventoNFeTest, IssuerDocumentAndDetailsFollowTheKeyAndTheType) {
  lote.Versao = "1.00";
  // Series 920 carries a CPF in the key's CNPJ field; manifestations keep it whole.
  const std::string chaveCPF =
      MontarChaveAcesso(35, EncodeDate(2023, 3, 1), "00012345678909", 920, 1, 1, 12345678, 55, -1);
  // On this key, the correction letter writes the 14-digit value as CPF 12345678909, without the
  // three leading zeros, while the manifestation at index 1 keeps it as a CNPJ.
  TInfEvento& cce = Novo(TpcnTpEvento::teCCe, chaveCPF);
  cce.detEvento.xCorrecao = "Endereco do destinatario";
  // An empty text stores the standard conditions of use, and the check below matches their opening
  // words.
  cce.detEvento.xCondUso("");
  cce.CNPJ = "00012345678909";
  Novo(TpcnTpEvento::teManifDestCiencia, chaveCPF).CNPJ = "00012345678909";
  TInfEvento& subst = Novo(TpcnTpEvento::teCancSubst, chave65);
  subst.detEvento.tpAutor = TpcnTipoAutor::taOutros;
  // A three-digit reference key cannot be a valid key, so it only adds an alert; the event is
  // still written.
  subst.detEvento.chNFeRef = "123";
  TInfEvento& epec = Novo(TpcnTpEvento::teEPECNFe, chave65);
  // Written with two decimals as 10.50, followed by a zeroed vICMS.
  epec.detEvento.vNF = Currency(10.5);
  TInfEvento& ator = Novo(TpcnTpEvento::teAtorInteressadoNFe, chave65);
  // Fourteen digits become a CNPJ element and eleven a CPF element, in the order they were added.
  ator.detEvento.autXML.New().CNPJCPF = kCNPJ;
  ator.detEvento.autXML.New().CNPJCPF = "12345678909";
  // A type with no description, which adds the descEvento alert below.
  Novo(TpcnTpEvento::teNaoMapeado, chave65);
  // False because alerts were collected, although the text is written anyway.
  EXPECT_FALSE(lote.GerarXML());
  // Written again, the batch gives the same text and the same alerts.
  const std::string texto = lote.Gerador.ArquivoFormatoXML;
  const std::vector<std::string> alertas = lote.Gerador.ListaDeAlertas;
  // A second call must clear both the text and the alert list before writing, or both would grow.
  EXPECT_FALSE(lote.GerarXML());
  EXPECT_EQ(lote.Gerador.ArquivoFormatoXML, texto);
  EXPECT_EQ(lote.Gerador.ListaDeAlertas, alertas);

  EXPECT_NE(Evento(0).find("<CPF>12345678909</CPF>"), std::string::npos);
  EXPECT_NE(Evento(0).find("<xCondUso>A Carta de Correcao e disciplinada"), std::string::npos);
  EXPECT_NE(Evento(1).find("<CNPJ>00012345678909</CNPJ>"), std::string::npos);
  EXPECT_NE(Evento(2).find("<tpAutor>1</tpAutor>"), std::string::npos);
  EXPECT_TRUE(Alerta("Chave de NFe Refenciada inválida"));
  // An NFC-e's EPEC names no consumer here, but still its totals.
  EXPECT_EQ(Evento(3).find("<dest>"), std::string::npos);
  EXPECT_NE(Evento(3).find("<vNF>10.50</vNF><vICMS>0.00</vICMS></detEvento>"), std::string::npos);
  EXPECT_NE(Evento(4).find("<autXML><CNPJ>" + kCNPJ + "</CNPJ></autXML><autXML><CPF>12345678909"
                           "</CPF></autXML><tpAutorizacao>0</tpAutorizacao></detEvento>"),
            std::string::npos);
  // A type without a description writes it empty, with an alert.
  EXPECT_NE(Evento(5).find("<descEvento/>"), std::string::npos) << Evento(5);
  EXPECT_TRUE(Alerta("descEvento"));
  // The type descriptions differ from the text written in descEvento, which for a cancellation is
  // "Cancelamento".
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TpcnTpEvento::teNaoMapeado), "Não Definido");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TpcnTpEvento::teCancelamento), "CANCELAMENTO DE NF-e");
  // Types with no file name suffix throw instead of returning a name.
  EXPECT_THROW(lote.ObterNomeArquivo(TpcnTpEvento::teAtorInteressadoNFe), EventoException);
}

// A processed-event document fills the request, its signature and the authority's answer of one
// new event.
TEST_F(EventoNFeTest, ProcessedEventReadsBackIntoAQueuedEventWithItsAnswer) {
  const std::string proc =
      "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento "
      "versao=\"1.00\"><infEvento Id=\"ID110111" +
      chave65 +
      "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kCNPJ + "</CNPJ><chNFe>" + chave65 +
      "</chNFe><dhEvento>2023-03-07T16:13:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
      "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
      "<descEvento>Cancelamento</descEvento><nProt>135230000000001</nProt><xJust>Cliente "
      "desistiu da compra</xJust></detEvento></infEvento><Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID110111" +
      chave65 +
      "01\"><DigestValue>abc=</DigestValue></Reference></SignedInfo><SignatureValue>def="
      "</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIB</X509Certificate></X509Data>"
      "</KeyInfo></Signature></evento><retEvento versao=\"1.00\"><infEvento "
      "Id=\"ID135230000000002\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
      "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" +
      chave65 +
      "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2023-03-07T16:"
      "14:00-03:00</dhRegEvento><nProt>135230000000002</nProt></infEvento></retEvento>"
      "</procEventoNFe>";
  // The batch starts empty, so the event read becomes index 0.
  ASSERT_TRUE(lote.LerXMLFromString(proc));
  const TInfEventoCollectionItem& item = lote.Evento[0];
  EXPECT_EQ(item.InfEvento.id, "ID110111" + chave65 + "01");
  EXPECT_EQ(item.InfEvento.tpEvento, TpcnTpEvento::teCancelamento);
  EXPECT_EQ(item.InfEvento.CNPJ, kCNPJ);
  EXPECT_EQ(item.InfEvento.dhEvento, EncodeDateTime(2023, 3, 7, 16, 13, 0, 0));
  EXPECT_EQ(item.InfEvento.detEvento.nProt, "135230000000001");
  // The URI keeps the leading '#' of the Reference attribute.
  EXPECT_EQ(item.signature.URI, "#ID110111" + chave65 + "01");
  EXPECT_EQ(item.signature.SignatureValue, "def=");
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  EXPECT_EQ(item.RetInfEvento.nProt, "135230000000002");
  // The item keeps the whole text read, not just the evento part.
  EXPECT_EQ(item.XML, proc);

  // A reply reader given a root that is not a reply returns false, even though a cStat is present.
  TRetEventoNFe nada;
  nada.Leitor.SetArquivo("<outro><cStat>135</cStat></outro>");
  EXPECT_FALSE(nada.LerXml());
}

// INI events go after those already queued, so the earlier correction letter stays at index 0.
TEST_F(EventoNFeTest, EventsAreAppendedFromIniText) {
  Novo(TpcnTpEvento::teCCe, chave65);
  // The EVENTO section sets idLote, and numbered EVENTOnnn and autXMLnn sections add events and
  // authorized documents; dhEvento is given as day/month/year.
  ASSERT_TRUE(lote.LerFromIni("[EVENTO]\nidLote=77\n[EVENTO001]\nchNFe=" + chave65 +
                              "\ntpEvento=110111\nnProt=135230000000001\nxJust=Cliente desistiu"
                              "\ndhEvento=07/03/2023 16:13:00\n[EVENTO002]\nchNFe=" + chave65 +
                              "\ntpEvento=110150\ntpAutorizacao=1\n[autXML01]\nCNPJCPF=" + kCNPJ +
                              "\n[autXML02]\nCNPJCPF=\n"));
  EXPECT_EQ(lote.idLote, 77);
  ASSERT_EQ(lote.Evento.Count(), 3);
  const TInfEvento& canc = lote.Evento[1].InfEvento;
  EXPECT_EQ(canc.tpEvento, TpcnTpEvento::teCancelamento);
  // Absent from the INI, the sequence and version come out as 1 and "1.00".
  EXPECT_EQ(canc.nSeqEvento, 1);
  EXPECT_EQ(canc.versaoEvento, "1.00");
  EXPECT_EQ(canc.detEvento.nProt, "135230000000001");
  EXPECT_EQ(canc.dhEvento, EncodeDateTime(2023, 3, 7, 16, 13, 0, 0));
  const TDetEvento& ator = lote.Evento[2].InfEvento.detEvento;
  EXPECT_EQ(ator.tpAutorizacao, TAutorizacao::taPermite);
  // The autXML02 section, whose CNPJCPF is empty, adds nothing.
  ASSERT_EQ(ator.autXML.Count(), 1);
  EXPECT_EQ(ator.autXML[0].CNPJCPF, kCNPJ);
  // Without a first event section nothing is appended.
  EXPECT_TRUE(lote.LerFromIni("[EVENTO002]\nchNFe=" + chave65 + "\n"));
  EXPECT_EQ(lote.Evento.Count(), 3);
}

}  // namespace
}  // namespace nfe
