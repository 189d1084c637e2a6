// Every text of the stand-in's status table goes out as a reply's xMotivo,
// which the schemas hold to 1-255 Latin-1 characters with no blank at
// either end: each one, put in a status reply, must be valid against the
// official schema. A code the stand-in answers outside this table would go
// out with no text; the business rules' tests send each rule's code through
// the service and validate that reply too.
#include <gtest/gtest.h>

#include "platform/xml_text.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/soap_message.h"

namespace nfe::authority {
namespace {

TEST(StatusCodesTest, EveryTextIsAReasonTheSchemasAccept) {
  int comTexto = 0;
  for (int cStat = 100; cStat <= 999; ++cStat) {
    const std::string xMotivo = MotivoDoStatus(cStat);
    if (xMotivo.empty()) continue;
    ++comTexto;
    const std::string ret =
        "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009_V4</verAplic><cStat>" +
        std::to_string(cStat) + "</cStat><xMotivo>" + ConverterEntidadesXml(xMotivo, false) +
        "</xMotivo><cUF>35</cUF><dhRecbto>2026-03-07T16:13:00-03:00</dhRecbto>"
        "</retConsStatServ>";
    std::string erro;
    EXPECT_TRUE(ValidarEsquema("", ret, "retConsStatServ_v4.00.xsd", erro))
        << cStat << ": " << erro << "\n"
        << xMotivo;
  }
  EXPECT_GT(comTexto, 500);
}

}  // namespace
}  // namespace nfe::authority
