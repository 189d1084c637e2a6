// The event service against the tax-authority stand-in over HTTPS:
// cancellations and cancellations by substitution end to end, every event
// type's request accepted, and the replies that must not pass for a
// registered event.
#include "client/nfe_env_evento.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/testing/servicos_de_teste.h"
#include "platform/exceptions.h"
#include "security/testing/test_certificates.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

using testing::MensagemDe;

class EnvEventoTest : public testing::ServicosAutoridadeTest {
 protected:
  TNFeEnvEvento& Servico() { return componente.WebServices().EnvEvento(); }

  // One event of that type for the invoice, queued alone.
  TInfEvento& NovoEvento(TpcnTpEvento tipo, const std::string& chave = "") {
    componente.EventoNFe().Evento.Clear();
    TInfEvento& e = componente.EventoNFe().Evento.New().InfEvento;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.dhEvento = Now();
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
    return e;
  }
  const TRetInfEvento& Resposta() { return componente.EventoNFe().Evento[0].RetInfEvento; }
};

TEST_F(EnvEventoTest, CancellationIsSignedRegisteredAndKeptAsAProcessedEvent) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(101, &nProt);
  NovoEvento(TpcnTpEvento::teCancelamento);

  ASSERT_TRUE(componente.EnviarEvento(7)) << Servico().Msg();

  // The request: one signed event of the invoice, its authorisation protocol
  // taken from the authority because the loaded invoice had none.
  const std::string pedido = Servico().DadosMsg();
  std::string saida;
  EXPECT_EQ(ValidarComSchema(pedido, "envEventoCancNFe_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(pedido, "infEvento", &saida), 0) << saida;
  EXPECT_EQ(ConteudoDaTag(pedido, "idLote"), "7");
  EXPECT_EQ(ConteudoDaTag(pedido, "nProt"), nProt);
  EXPECT_EQ(ConteudoDaTag(pedido, "CNPJ"), nota.NFe().Emit.CNPJCPF);
  const TInfEvento& e = componente.EventoNFe().Evento[0].InfEvento;
  EXPECT_EQ(e.id, "ID110111" + nota.NumID() + "01");
  EXPECT_EQ(e.nSeqEvento, 1);

  EXPECT_EQ(Servico().cStat(), 128);
  const TRetInfEvento& r = Resposta();
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(r.nProt.size(), 15u);
  EXPECT_NE(r.dhRegEvento, 0);
  EXPECT_EQ(Servico().EventoRetorno().retEvento[0].RetInfEvento.cStat, 135);

  // The processed event: valid, still verifiable, and saved under its Id.
  EXPECT_EQ(ValidarComSchema(r.XML, "procEventoCancNFe_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(r.XML, "infEvento", &saida), 0) << saida;
  ASSERT_FALSE(r.NomeArquivo.empty());
  EXPECT_TRUE(EndsText(SoDigitos(e.id) + "-procEventoNFe.xml", r.NomeArquivo));
  EXPECT_EQ(XmlSemDeclaracao(testing::LerArquivoTeste(r.NomeArquivo)), XmlSemDeclaracao(r.XML));
  EXPECT_TRUE(Servico().ErroGravacao().empty());
  EXPECT_NE(log.back().find("Status Código: 128 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace nfe
