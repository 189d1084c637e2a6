// The operator's queries against the tax-authority stand-in.
#include "monitor/consulta_manual.h"

#include <gtest/gtest.h>

#include "client/testing/servicos_de_teste.h"
#include "platform/files.h"

namespace nfe {
namespace {

using authority::TFault;
using authority::TFaultKind;

// The base fixture supplies the component, the authority server and the temporary folder used
// below.
class ConsultaManualTest : public testing::ServicosAutoridadeTest {};

TEST_F(ConsultaManualTest, KeyQueryShowsTheReplyAlone) {
  std::string nProt;
  // An invoice authorised beforehand provides a real access key and the protocol number the reply
  // must contain.
  const std::string chave = NotaAutorizada(401, &nProt).NumID();
  const TResultadoConsulta r = ConsultaChave(componente, chave);
  // A key query adds no summary lines, so Log and Xml are the same reply text.
  EXPECT_EQ(r.Log, r.Xml);
  // The authority's reply document as it sent it, not the envelope around it.
  EXPECT_TRUE(r.Xml.starts_with("<retConsSitNFe")) << r.Xml;
  EXPECT_EQ(r.Xml.find("Envelope"), std::string::npos) << r.Xml;
  // Xml is a part of the raw reply the service keeps, taken from inside its envelope.
  EXPECT_NE(componente.WebServices().Consulta().RetornoWS().find(r.Xml), std::string::npos);
  EXPECT_NE(r.Xml.find("<cStat>100</cStat>"), std::string::npos) << r.Xml;
  EXPECT_NE(r.Xml.find(nProt), std::string::npos);
  // ConsultaChave empties the component's invoice list before asking.
  EXPECT_EQ(componente.NotasFiscais().Count(), 0);
  EXPECT_EQ(autoridade.Exchanges().back().service, "NFeConsultaProtocolo4");
}

TEST_F(ConsultaManualTest, ReceiptQueryShowsTheReplyAndItsSummary) {
  const TResultadoConsulta r = ConsultaRecibo(componente, "351000000000001");
  ASSERT_FALSE(r.Xml.empty());
  EXPECT_TRUE(r.Xml.starts_with("<retConsReciNFe")) << r.Xml;
  // Log is the reply first, followed by summary lines that each start with "\r\n".
  ASSERT_TRUE(r.Log.starts_with(r.Xml));
  EXPECT_EQ(r.Log.substr(r.Xml.size()),
            "\r\n*************  CONSULTA NFC-e -> RECIBO *************"
            "\r\nConsultar Recibo\r\ntpAmb: 2\r\nversao: 4.00\r\nverAplic: " +
                componente.WebServices().Recibo().verAplic() +
                "\r\ncStat: 106\r\nxMotivo: " + componente.WebServices().Recibo().xMotivo() +
                "\r\ncUF: 35\r\nxMsg: \r\ncMsg: 0\r\nRecibo: 351000000000001");
}

TEST_F(ConsultaManualTest, AFailedCallIsRaisedAndTheReplyFileIsOverwritten) {
  autoridade.SetFault("NFeConsultaProtocolo4", TFault(TFaultKind::CloseBeforeAnswer));
  // The connection closes before any answer, and the error reaches the caller instead of becoming
  // an empty result.
  EXPECT_THROW(ConsultaChave(componente, std::string(44, '3')), std::exception);

  const std::string arquivo = GravarXMLConsulta(pasta, "<a>primeira</a>");
  EXPECT_EQ(arquivo, pasta + "temp.xml");
  // The reply already has a UTF-8 declaration, so it is not doubled, and the file holds only this
  // second reply.
  GravarXMLConsulta(pasta, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>segunda</b>");
  EXPECT_EQ(LerArquivo(arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>segunda</b>");
  // A reply without a declaration gets one added before it is saved.
  GravarXMLConsulta(pasta, "<a>sem declaração</a>");
  EXPECT_EQ(LerArquivo(arquivo),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>sem declaração</a>");
}

}  // namespace
}  // namespace nfe
