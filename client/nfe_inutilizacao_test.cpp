// Voiding of numbers: the request document, and the service against the
// tax-authority stand-in over HTTPS.
#include "client/nfe_inutilizacao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/inut_nfe.h"
#include "client/testing/servicos_de_teste.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

using testing::MensagemDe;
// The CNPJ in digits only. It is expected in output and also used as valid input.
const std::string kCNPJ = "11222333000181";

TEST(InutNFeTest, IdentifierAndRequestCarryTheRangeAsTheLayoutWritesThem) {
  TinutNFe inut;
  inut.tpAmb = TpcnTipoAmbiente::taHomologacao;
  inut.cUF = 35;
  inut.ano = 2023;
  // The CNPJ is given with punctuation; the request must carry its digits only.
  inut.CNPJ = "11.222.333/0001-81";
  inut.modelo = 65;
  inut.serie = 1;
  inut.nNFIni = 10;
  inut.nNFFin = 12;
  inut.xJust = "Numeracao pulada por falha";
  inut.Versao = "4.00";
  EXPECT_TRUE(inut.GerarXML()) << inut.Gerador.ListaDeAlertas.front();
  // ID(2) + state 35 + year 23 + CNPJ(14) + model 65 + series 001 + start 000000010 + end
  // 000000012 gives 43 characters.
  EXPECT_EQ(inut.ID, "ID3523" + kCNPJ + "65001000000010000000012");
  EXPECT_EQ(inut.ID.size(), 43u);
  const std::string xml = inut.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<ano>23</ano><CNPJ>" + kCNPJ + "</CNPJ><mod>65</mod><serie>1</serie>"),
            std::string::npos)
      << xml;

  // The year written in full or in two digits gives the same request.
  TinutNFe curto = inut;
  curto.ano = 23;
  curto.GerarXML();
  inut.ano = 2023;
  inut.GerarXML();
  EXPECT_EQ(curto.Gerador.ArquivoFormatoXML, inut.Gerador.ArquivoFormatoXML);

  // Mato Grosso takes an individual's CPF; a range backwards is only an alert.
  inut.cUF = 51;
  inut.CNPJ = "123.456.789-09";
  inut.nNFIni = 13;
  // GerarXML returns false on the alert, yet the document and the Id are still produced.
  EXPECT_FALSE(inut.GerarXML());
  // The 11-digit CPF is padded to 14 digits with three leading zeros in the Id, and the range runs
  // backwards from 13 to 12.
  EXPECT_EQ(inut.ID, "ID5123000" + std::string("12345678909") + "65001000000013000000012");
  EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find("<CPF>12345678909</CPF>"), std::string::npos);
  EXPECT_NE(inut.Gerador.ListaDeAlertas.back().find("O numero final não pode ser menor"),
            std::string::npos);
}

class InutilizacaoTest : public testing::ServicosAutoridadeTest {
 protected:
  TNFeInutilizacao& Servico() { return componente.WebServices().Inutilizacao(); }
  // The justification starts with spaces, which are trimmed before sending, as the xJust check
  // below shows.
  void Inutilizar(int inicio, int fim, int modelo = 65) {
    componente.WebServices().Inutiliza(testing::CertificadosDeTeste().cnpj,
                                       "  Numeracao pulada por falha no caixa", 2026, modelo, 1,
                                       inicio, fim);
  }
};

TEST_F(InutilizacaoTest, VoidedRangeIsSignedAndKeptAsAProcessedDocument) {
  Inutilizar(500, 505);

  const std::string pedido = Servico().DadosMsg();
  std::string saida;
  EXPECT_EQ(ValidarComSchema(pedido, "inutNFe_v4.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(pedido, "infInut", &saida), 0) << saida;
  EXPECT_EQ(ConteudoDaTag(pedido, "xJust"), "Numeracao pulada por falha no caixa");
  EXPECT_EQ(Servico().cStat(), 102);
  EXPECT_EQ(Servico().Protocolo().size(), 15u);
  EXPECT_NE(Servico().dhRecbto(), 0);
  // The Id is built from the certificate's CNPJ, model 65, series 001 and the range 500 to 505,
  // each number padded to nine digits.
  const std::string id = "ID3526" + testing::CertificadosDeTeste().cnpj + "65001000000500000000505";
  EXPECT_EQ(Servico().ID(), id);

  const std::string proc = Servico().XML_ProcInutNFe();
  EXPECT_EQ(ValidarComSchema(proc, "procInutNFe_v4.00.xsd", &saida), 0) << saida;
  // The file is the Id's digits plus -procInutNFe.xml, inside the voiding folder.
  EXPECT_EQ(Servico().NomeArquivo(),
            componente.Configuracoes().Arquivos().GetPathInu() + SoDigitos(id) +
                "-procInutNFe.xml");
  EXPECT_EQ(testing::LerArquivoTeste(Servico().NomeArquivo()), proc);

  // A stored request reads back with its signature and the reply.
  TinutNFe lido;
  EXPECT_TRUE(lido.LerXMLFromString(proc));
  EXPECT_EQ(lido.ID, id);
  EXPECT_EQ(lido.Versao, "4.00");
  EXPECT_EQ(lido.nNFIni, 500);
  EXPECT_FALSE(lido.signature.SignatureValue.empty());
  EXPECT_EQ(lido.RetInutNFe.nProt, Servico().Protocolo());
  EXPECT_EQ(lido.RetInutNFe.cStat, 102);
}

TEST_F(InutilizacaoTest, RejectionsRaiseWithTheAuthoritysReason) {
  // The first voiding of 600 to 610 succeeds. The cases below then repeat that range and overlap
  // it.
  Inutilizar(600, 610);
  const struct {
    int inicio, fim, cStat;
    bool processado;
  } casos[] = {
      {600, 610, 563, true},   // the same range again
      {605, 620, 256, false},  // overlapping a voided range
  };
  for (const auto& c : casos) {
    EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Inutilizar(c.inicio, c.fim); }),
              authority::MotivoDoStatus(c.cStat));
    EXPECT_EQ(Servico().cStat(), c.cStat);
    // 563 still yields a processed document; 256 yields none.
    EXPECT_EQ(Servico().XML_ProcInutNFe().empty(), !c.processado);
  }
}

TEST_F(InutilizacaoTest, InvalidRequestsStopBeforeAnythingIsSent) {
  const struct {
    std::function<void()> pedido;
    std::string erro;
  } casos[] = {
      {[&] { Inutilizar(1, 2, 12); }, "Modelo Inválido: 12"},
      {[&] {
         componente.WebServices().Inutiliza("123", "Numeracao pulada por falha", 2026, 65, 1, 1, 2);
       },
       "CNPJ: 123, inválido."},
      {[&] { componente.WebServices().Inutiliza(kCNPJ, "  curta demais  ", 2026, 65, 1, 1, 2); },
       "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
       "minimo 15 caracteres"},
      {[&] { componente.WebServices().Inutiliza(kCNPJ, "   ", 2026, 65, 1, 1, 2); },
       "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
  };
  for (const auto& c : casos) EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>(c.pedido), c.erro);
  EXPECT_TRUE(autoridade.Exchanges().empty());
  // Fifteen characters after trimming are enough.
  Servico().Justificativa("   Quinze letras!!  ");
  EXPECT_EQ(Servico().Justificativa(), "Quinze letras!!");
}

// A state signs its voiding reply with the signature's prefix declared on
// retInutNFe, and the reply comes inside the SOAP envelope. The stored
// processed document and the saved reply keep the authority's element as
// it wrote it: its signature verifies there as in the reply.
TEST_F(InutilizacaoTest, TheAuthoritysSignedReplyVerifiesInTheStoredDocument) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
  std::string assinado;
  // Signs each reply's retInutNFe over infInut, with ds declared on retInutNFe itself, and keeps
  // the signed element for the comparisons below.
  testing::AlterarRespostas(componente, [&](const std::string& resposta) {
    const size_t inicio = resposta.find("<retInutNFe");
    // 13 is the length of '</retInutNFe>'.
    const size_t fim = resposta.find("</retInutNFe>") + 13;
    std::string ret = resposta.substr(inicio, fim - inicio);
    const std::string id = TextoEntreMarcas(ret, "Id=\"", "\"");
    ret = StringReplace(ret, "<retInutNFe ", "<retInutNFe xmlns:ds=\"" + dsig + "\" ", false);
    ret = StringReplace(ret, "</retInutNFe>", ModeloDeAssinatura(id) + "</retInutNFe>");
    assinado = Trim(XmlSemDeclaracao(AssinarComModelo(ret, "infInut")));
    return resposta.substr(0, inicio) + assinado + resposta.substr(fim);
  });
  // Saving is turned on so that the reply is written to disk.
  componente.Configuracoes().Geral().Salvar(true);
  Inutilizar(700, 701);
  ASSERT_EQ(Servico().cStat(), 102);

  std::string saida;
  ASSERT_NE(assinado.find("<ds:SignatureValue>"), std::string::npos) << assinado;
  ASSERT_EQ(VerificarAssinaturaEm(assinado, "infInut", "retInutNFe", &saida), 0) << saida;
  const std::string proc = Servico().XML_ProcInutNFe();
  EXPECT_NE(proc.find("<ds:SignatureValue>"), std::string::npos) << proc;
  EXPECT_EQ(VerificarAssinaturaEm(proc, "infInut", "retInutNFe", &saida), 0) << saida << proc;
  EXPECT_EQ(ValidarComSchema(proc, "procInutNFe_v4.00.xsd", &saida), 0) << saida;
  // RetWS holds the extracted retInutNFe, and the authority's signature still verifies there.
  EXPECT_EQ(VerificarAssinaturaEm(Servico().RetWS(), "infInut", "retInutNFe", &saida), 0) << saida;
  // The element is the authority's bytes, with only the declaration of its
  // namespace added where the envelope made it.
  const bool declara =
      assinado.substr(0, assinado.find('>')).find("xmlns=\"" + ns + "\"") != std::string::npos;
  EXPECT_EQ(Servico().RetWS(), declara ? assinado
                                       : StringReplace(assinado, "<retInutNFe ",
                                                       "<retInutNFe xmlns=\"" + ns + "\" ", false));
}

}  // namespace
}  // namespace nfe
