// The e-mail hand-offs of the component, its invoices and its event batch to
// a linked mail component, with a mail component that keeps each message.
#include "client/vevu_mail.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/testing/componente_de_teste.h"
#include "client/testing/entregas_de_teste.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/integrador.h"

namespace nfe {
namespace {

using testing::MensagemDe;
using testing::TImpressaoDeTeste;
using testing::TMailDeTeste;

// Records every status the component passes through, so each test can check the exact sequence of
// status changes.
class EmailTest : public testing::ComponenteTest {
 protected:
  void SetUp() override {
    ComponenteTest::SetUp();
    // The handler reads Status() at each call, so the vector holds the sequence, not just the last
    // value.
    componente.OnStatusChange = [this](TVEVuDFe&) { estados.push_back(componente.Status()); };
  }

  std::vector<TStatusVEVuNFe> estados;
  TMailDeTeste mail;
  TImpressaoDeTeste impressao;
};

// Even a failed send must leave the component idle, and both the component and the invoice must
// refuse to send without a mail component.
TEST_F(EmailTest, WithoutAMailComponentNothingIsSentAndTheStatusReturnsToIdle) {
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEmail("a@b.com.br", "NFC-e"); }),
            "Componente VEVuMail não associado");
  // Exactly two changes are expected, because SetStatus fires only when the status really changes.
  EXPECT_EQ(estados,
            (std::vector<TStatusVEVuNFe>{TStatusVEVuNFe::stNFeEmail, TStatusVEVuNFe::stIdle}));

  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  // The invoice reports the same text but under its own exception type.
  EXPECT_EQ(MensagemDe<EVEVuNFeException>([&] { nota.EnviarEmail("a@b.com.br", "NFC-e"); }),
            "Componente VEVuMail não associado");
}

// The second, bare call checks that the message is cleared between sends, so fields from the first
// message do not carry over.
TEST_F(EmailTest, TheComponentHandsTheWholeMessageOverAndStartsEachOneAfresh) {
  componente.MAIL(&mail);
  const std::vector<std::string> corpo = {"<p>Sua <b>NFC-e</b> segue anexa.</p>", "Obrigado"};
  const std::vector<std::string> cc = {"c1@loja.com.br", "c2@loja.com.br"};
  const std::vector<std::string> bcc = {"oculto@loja.com.br"};
  const std::vector<std::string> responder = {"loja@loja.com.br"};
  const std::vector<std::string> anexos = {"/var/nfe/manual.pdf"};
  std::stringstream xml("<NFe/>");
  // Reading one character first proves that AddAttachment rewinds the stream before copying it.
  xml.get();  // the stream is read from its start whatever its position
  componente.EnviarEmail("cliente@exemplo.com.br", "Sua NFC-e", &corpo, &cc, &anexos, &xml,
                         "chave-nfe.xml", &responder, &bcc);
  ASSERT_EQ(mail.Enviadas.size(), 1u);
  const TMailDeTeste::TMensagem& m = mail.Enviadas[0];
  EXPECT_EQ(m.Para, std::vector<std::string>{"cliente@exemplo.com.br"});
  EXPECT_EQ(m.Subject, "Sua NFC-e");
  // Each body line ends in CRLF, including the last one.
  EXPECT_EQ(m.Body, "<p>Sua <b>NFC-e</b> segue anexa.</p>\r\nObrigado\r\n");
  // The plain-text body is the same text with every tag removed by TextoSemTags.
  EXPECT_EQ(m.AltBody, "Sua NFC-e segue anexa.\r\nObrigado\r\n");
  EXPECT_EQ(m.CC, cc);
  EXPECT_EQ(m.BCC, bcc);
  EXPECT_EQ(m.ReplyTo, responder);
  // The stream attachment comes first, followed by the listed files in their given order.
  ASSERT_EQ(m.Anexos.size(), 2u);
  EXPECT_EQ(m.Anexos[0].Nome, "chave-nfe.xml");
  EXPECT_EQ(m.Anexos[0].Conteudo, "<NFe/>");
  EXPECT_EQ(m.Anexos[1].Nome, "manual.pdf");
  EXPECT_EQ(m.Anexos[1].Arquivo, "/var/nfe/manual.pdf");
  EXPECT_EQ(estados,
            (std::vector<TStatusVEVuNFe>{TStatusVEVuNFe::stNFeEmail, TStatusVEVuNFe::stIdle}));

  // Nothing of the first message stays in the second.
  componente.EnviarEmail("outro@exemplo.com.br", "Outra");
  ASSERT_EQ(mail.Enviadas.size(), 2u);
  EXPECT_EQ(mail.Enviadas[1].Para, std::vector<std::string>{"outro@exemplo.com.br"});
  EXPECT_TRUE(mail.Enviadas[1].Body.empty());
  EXPECT_TRUE(mail.Enviadas[1].CC.empty());
  EXPECT_TRUE(mail.Enviadas[1].Anexos.empty());
}

// The XML always goes with the invoice. The PDF goes only when asked for and when a print-out is
// linked.
TEST_F(EmailTest, AnInvoiceGoesWithItsXmlAndWhenAskedItsPdf) {
  // Turns off file saving in the configuration before the invoice is signed.
  componente.Configuracoes().Arquivos().Salvar(false);
  componente.MAIL(&mail);
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  nota.Assinar();
  const std::vector<std::string> anexos = {"/var/nfe/extra.txt"};

  // Without a print-out the PDF is left out.
  nota.EnviarEmail("cliente@exemplo.com.br", "NFC-e", nullptr, true, nullptr, &anexos);
  // With no print-out linked, the PDF request is ignored and no exception is raised.
  ASSERT_EQ(mail.Enviadas.size(), 1u);
  ASSERT_EQ(mail.Enviadas[0].Anexos.size(), 2u);
  // The XML attachment is named after the invoice's NumID, and its bytes are the original XML.
  EXPECT_EQ(mail.Enviadas[0].Anexos[0].Nome, nota.NumID() + "-nfe.xml");
  EXPECT_EQ(mail.Enviadas[0].Anexos[0].Conteudo, nota.XMLOriginal());
  EXPECT_EQ(mail.Enviadas[0].Anexos[1].Arquivo, "/var/nfe/extra.txt");

  componente.DANFE(&impressao);
  // Passing false skips the PDF, so nothing is printed and only the XML is attached.
  nota.EnviarEmail("cliente@exemplo.com.br", "NFC-e", nullptr, false);
  EXPECT_EQ(mail.Enviadas[1].Anexos.size(), 1u);
  EXPECT_TRUE(impressao.Impressos.empty());

  nota.EnviarEmail("cliente@exemplo.com.br", "NFC-e", nullptr, true, nullptr, &anexos);
  EXPECT_EQ(impressao.Impressos,
            std::vector<std::string>{"ImprimirDANFEPDF " + std::to_string(nota.NFe().Ide.nNF)});
  // The generated PDF is added after the caller's files.
  ASSERT_EQ(mail.Enviadas[2].Anexos.size(), 3u);
  EXPECT_EQ(mail.Enviadas[2].Anexos[2].Arquivo, impressao.ArquivoPDF());
  EXPECT_EQ(anexos.size(), 1u);  // the caller's list is not changed
}

// An event batch needs both events and a linked print-out before anything is mailed.
TEST_F(EmailTest, AnEventBatchGoesWithItsXmlAndItsPdf) {
  componente.MAIL(&mail);
  // With no events, the call fails before any print-out is looked up.
  EXPECT_EQ(
      MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEmailEvento("a@b.com.br", "Evento"); }),
      "ERRO: Nenhum Evento adicionado ao Lote");

  TInfEvento& e = componente.EventoNFe().Evento.New().InfEvento;
  e.tpEvento = TpcnTpEvento::teCancelamento;
  e.chNFe = "35230311222333000181650010000000101123456786";
  e.CNPJ = "11222333000181";
  e.nSeqEvento = 1;
  e.tpAmb = TpcnTipoAmbiente::taHomologacao;
  e.dhEvento = EncodeDateTime(2023, 3, 7, 16, 13, 0, 0);
  e.detEvento.nProt = "135230000000001";
  e.detEvento.xJust = "Cliente desistiu da compra";
  // The event batch needs its PDF, so a missing print-out stops the send.
  EXPECT_EQ(
      MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEmailEvento("a@b.com.br", "Evento"); }),
      "Componente DANFE não associado.");
  // The failure happens before the mail component is reached.
  EXPECT_TRUE(mail.Enviadas.empty());

  componente.DANFE(&impressao);
  componente.EnviarEmailEvento("a@b.com.br", "Evento");
  // All events in the batch are printed into one PDF.
  EXPECT_EQ(impressao.Impressos, std::vector<std::string>{"ImprimirEVENTOPDF todas"});
  ASSERT_EQ(mail.Enviadas.size(), 1u);
  const std::vector<TAnexoEmail>& anexos = mail.Enviadas[0].Anexos;
  ASSERT_EQ(anexos.size(), 2u);
  // The expected name is built from the first event's identifier, and the content is the batch XML
  // from the event generator.
  EXPECT_EQ(anexos[0].Nome, "110111" + e.chNFe + "01-procEventoNFe.xml");
  EXPECT_EQ(anexos[0].Conteudo, componente.EventoNFe().Gerador.ArquivoFormatoXML);
  EXPECT_NE(anexos[0].Conteudo.find("<chNFe>" + e.chNFe + "</chNFe>"), std::string::npos);
  EXPECT_EQ(anexos[1].Arquivo, impressao.ArquivoPDF());
}

// Linking, relinking and destruction in either order must never leave a component pointing at a
// dead mail component.
TEST(VEVuMailTest, AMailComponentThatGoesLeavesNoLinkBehind) {
  TVEVuNFe primeiro, segundo;
  {
    TMailDeTeste mail;
    primeiro.MAIL(&mail);
    segundo.MAIL(&mail);
    // Linking the same mail component twice must not register the component twice; otherwise
    // unlinking on destruction would happen twice.
    primeiro.MAIL(&mail);  // the same link again changes nothing
    {
      TMailDeTeste outro;
      // Destroying an unrelated mail component leaves existing links alone.
      EXPECT_EQ(primeiro.MAIL(), &mail);  // another mail component going is not ours
    }
    EXPECT_EQ(primeiro.MAIL(), &mail);
    auto terceiro = std::make_unique<TVEVuNFe>();
    terceiro->MAIL(&mail);
    // The component removes itself from the mail component's list. Otherwise the mail component's
    // destructor would call MAIL on a freed object.
    terceiro.reset();  // a component that goes first is forgotten by the mail component
  }
  // Both components are unlinked when the mail component goes out of scope.
  EXPECT_EQ(primeiro.MAIL(), nullptr);
  EXPECT_EQ(segundo.MAIL(), nullptr);
}

// The fiscal integrator follows the same linking rules as the mail component.
TEST(VEVuMailTest, AFiscalIntegratorThatGoesLeavesNoLinkBehindEither) {
  TVEVuNFe primeiro, segundo;
  {
    TVEVuIntegrador integrador;
    primeiro.Integrador(&integrador);
    segundo.Integrador(&integrador);
    {
      TVEVuIntegrador outro;
      segundo.Integrador(&outro);
      // After moving back, destroying the other integrator must not clear this link.
      segundo.Integrador(&integrador);  // linked back before the other one goes
    }
    EXPECT_EQ(segundo.Integrador(), &integrador);
    auto terceiro = std::make_unique<TVEVuNFe>();
    terceiro->Integrador(&integrador);
    terceiro.reset();  // a component that goes first is forgotten by the integrator
  }
  // Every remaining link is cleared when the integrator goes out of scope.
  EXPECT_EQ(primeiro.Integrador(), nullptr);
  EXPECT_EQ(segundo.Integrador(), nullptr);
}

// Tags are removed, but the text between and around them is kept.
TEST(VEVuMailTest, TextWithoutTags) {
  EXPECT_EQ(TextoSemTags("<html><b>Total:</b> R$ 10,00</html>"), "Total: R$ 10,00");
  EXPECT_EQ(TextoSemTags("a > b"), "a > b");
  EXPECT_EQ(TextoSemTags(""), "");
}

}  // namespace
}  // namespace nfe
