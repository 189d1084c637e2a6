/*
 * Tests NotaFiscal and TNotasFiscais on the ComponenteTest fixture, which supplies the component,
 * the work folder `pasta` and NovaNota. The main test runs every sample document through signing,
 * external checks with xmlsec and xmllint, schema validation, NFC-e QR code contents, the
 * automatic save and a reload from that file. The other tests cover a key that no longer matches
 * the fields, the texts of validation errors, splitting several documents in one text, the rules
 * for file names and the collection's signature check.
 */
#include "client/notas_fiscais.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "client/testing/componente_de_teste.h"
#include "client/vevu_nfe.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using testing::ComponenteTest;
using testing::Trecho;

// Runs f and returns the message of any std::exception it throws, or "(nada)" when nothing is
// thrown, so that messages can be compared directly.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

class NotasFiscaisTest : public ComponenteTest {};

TEST_F(NotasFiscaisTest, WholeCycleSignsValidatesSavesAndLoadsBackTheSameText) {
  for (const auto& doc : testing::DocumentosDeTeste()) {
    SCOPED_TRACE(doc.nome);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = componente.NotasFiscais().Add();
    doc.preencher(nota.NFe());
    // The emitter CNPJ is set to the test certificate's because Assinar checks the certificate
    // against it unless a before-signing handler is set.
    nota.NFe().Emit.CNPJCPF = testing::CertificadosDeTeste().cnpj;
    const bool nfce = nota.NFe().Ide.modelo == 65;

    nota.Assinar();
    const std::string assinado = nota.XMLAssinado();
    // After signing, the original text is the signed one.
    EXPECT_EQ(nota.XMLOriginal(), assinado);
    EXPECT_TRUE(nota.Alertas().empty()) << nota.Alertas();
    std::string saida;
    EXPECT_EQ(VerificarComXmlsec(assinado, &saida), 0) << saida;
    EXPECT_EQ(ValidarComXmllint(assinado, &saida), 0) << saida;
    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
    EXPECT_EQ(nota.NFe().signature.URI, "#" + nota.NFe().infNFe.ID);

    if (nfce) {
      // The parameters are the key followed by "|2|2|"; the expected qrCode is the test address,
      // "?p=", these parameters, "1|" and the hex SHA-1 of the parameters, "1" and the test CSC.
      const std::string parametros = nota.NumID() + "|2|2|";
      EXPECT_EQ(Trecho(assinado, "qrCode"),
                "<qrCode>" + testing::URLQRCodeDeTeste + "?p=" + parametros + "1|" +
                    BytesParaHex(ResumoSHA1(parametros + "1" + testing::CSCDeTeste)) +
                    "</qrCode>");
      EXPECT_EQ(Trecho(assinado, "urlChave"),
                "<urlChave>" + testing::URLConsultaDeTeste + "</urlChave>");
      // infNFeSupl lies between infNFe and the signature.
      EXPECT_LT(assinado.find("</infNFe><infNFeSupl>"), assinado.find("<Signature"));
    } else {
      // Other models get no infNFeSupl group.
      EXPECT_EQ(assinado.find("infNFeSupl"), std::string::npos);
    }

    // Signing saved the signed text under the key in the invoices' folder.
    const std::string salvo = pasta + "NFe/" + nota.NumID() + "-nfe.xml";
    EXPECT_EQ(LerArquivo(salvo), assinado);

    TNotasFiscais outras(componente);
    ASSERT_TRUE(outras.LoadFromFile(salvo));
    ASSERT_EQ(outras.Count(), 1);
    // Loading from a file stamps the file's path as NomeArq.
    EXPECT_EQ(outras[0].NomeArq(), salvo);
    EXPECT_EQ(outras[0].XMLAssinado(), assinado);
    EXPECT_EQ(outras[0].NumID(), nota.NumID());
    EXPECT_TRUE(outras[0].VerificarAssinatura()) << outras[0].ErroValidacao();
    // The model read back writes the same signed infNFe, and the signature
    // still holds over it.
    EXPECT_EQ(Trecho(outras[0].GerarXML(), "infNFe"), Trecho(assinado, "infNFe"));
    EXPECT_TRUE(outras[0].VerificarAssinatura()) << outras[0].ErroValidacao();
  }
}

TEST_F(NotasFiscaisTest, ADocumentWhoseKeyDoesNotMatchItsFields) {
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  nota.Assinar();
  const std::string chave = nota.NumID();
  // Another number in the key: the fields still say number 1.
  const std::string outraChave = Copy(chave, 1, 25) + "000000999" + Copy(chave, 35, 10);
  // Replacing "NFe" plus the key changes every reference to the Id, so the signature no longer
  // matches.
  const std::string adulterado = StringReplace(nota.XMLAssinado(), "NFe" + chave, "NFe" + outraChave);

  TNotasFiscais lidas(componente);
  ASSERT_TRUE(lidas.LoadFromString(adulterado));
  NotaFiscal& lida = lidas[0];
  EXPECT_EQ(lida.NumID(), outraChave);
  EXPECT_FALSE(lida.VerificarAssinatura());
  // The message must begin with the header and the invoice number.
  EXPECT_EQ(lida.ErroValidacao().rfind("Falha na validação da assinatura da nota: " +
                                           std::to_string(lida.NFe().Ide.nNF) + "\r\n",
                                       0),
            0u)
      << lida.ErroValidacao();

  // Generating again rebuilds the key from the fields; a file name taken
  // from the old key moves to the new one in the same folder.
  lida.NomeArq(pasta + "lidas/" + outraChave + "-nfe.xml");
  lida.GerarXML();
  // The key rebuilt from the fields equals the one originally signed.
  EXPECT_EQ(lida.NumID(), chave);
  EXPECT_EQ(lida.NomeArq(), pasta + "lidas/" + chave + "-nfe.xml");
  // The fields are the ones that were signed, so the document written from
  // them is the signed one again.
  EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao();
  EXPECT_EQ(VerificarComXmlsec(lida.XMLAssinado()), 0);
}

TEST_F(NotasFiscaisTest, ValidationErrorsCarryTheAlertsAndTheSchemaMessage) {
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  nota.NFe().Ide.natOp.clear();  // required by the layout
  // Saving is off so that signing writes no file.
  componente.Configuracoes().Arquivos().Salvar(false);
  nota.Assinar();
  ASSERT_FALSE(nota.Alertas().empty());

  const std::string cabecalho = "Falha na validação dos dados da nota: " +
                                std::to_string(nota.NFe().Ide.nNF) + "\r\n" + nota.Alertas();
  // With the default configuration the thrown text is the complete one.
  const std::string completo = MensagemDe([&] { nota.Validar(); });
  EXPECT_EQ(nota.ErroValidacao(), cabecalho);
  EXPECT_EQ(completo, nota.ErroValidacaoCompleto());
  EXPECT_EQ(completo.rfind(cabecalho + "\r\n", 0), 0u);
  EXPECT_NE(completo.find("natOp"), std::string::npos) << completo;

  componente.Configuracoes().Geral().ExibirErroSchema(false);
  // With ExibirErroSchema off, only the header and the alerts are thrown.
  EXPECT_EQ(MensagemDe([&] { nota.Validar(); }), cabecalho);

  // An invoice never generated has no NFe element to validate.
  NotaFiscal& vazia = componente.NotasFiscais().Add();
  EXPECT_THROW(vazia.Validar(), EVEVuNFeException);
  EXPECT_NE(vazia.ErroValidacaoCompleto().find("NFe não encontrada no XML"), std::string::npos);
}

TEST_F(NotasFiscaisTest, LoadingSplitsDocumentsAndKeepsEveryCharacterOfTheValues) {
  NotaFiscal& a = NovaNota(testing::PreencherNFCeUmItem);
  // Mixes entity-like text with raw characters; reading must give back exactly this text and not a
  // doubly decoded "<sem nota>".
  a.NFe().InfAdic.infCpl = "Troca em 7 dias &lt;sem nota&gt; & <com nota>";
  const std::string xmlA = XmlSemDeclaracao(a.GerarXML());
  NotaFiscal& b = NovaNota(testing::PreencherNFCeDezItens);
  b.NFe().Ide.nNF = 2;
  const std::string xmlB = XmlSemDeclaracao(b.GerarXML());

  TNotasFiscais duas(componente);
  // Two documents separated by a CRLF become two invoices.
  ASSERT_TRUE(duas.LoadFromString(xmlA + "\r\n" + xmlB));
  ASSERT_EQ(duas.Count(), 2);
  EXPECT_EQ(duas[0].NFe().InfAdic.infCpl, a.NFe().InfAdic.infCpl);
  EXPECT_EQ(duas[1].NumID(), b.NumID());
  EXPECT_EQ(duas[1].NFe().Det.Count(), 10);

  // A bare NFe followed by an nfeProc: the later closing tag is found first.
  TNotasFiscais uma(componente);
  ASSERT_TRUE(uma.LoadFromString(xmlA + "<nfeProc versao=\"4.00\">" + xmlB + "</nfeProc>"));
  EXPECT_EQ(uma.Count(), 1);

  std::istringstream stream(xmlB);
  TNotasFiscais doStream(componente);
  // With AGerarNFe the read model is written again, and equal text shows that the round trip loses
  // nothing.
  ASSERT_TRUE(doStream.LoadFromStream(stream, true));
  EXPECT_EQ(doStream[0].XMLOriginal(), b.XMLOriginal());
}

TEST_F(NotasFiscaisTest, FileNamesComeFromTheKeyAndTheConfiguredFolders) {
  NotaFiscal& nota = NovaNota(testing::PreencherNFCeUmItem);
  // Before generation there is no key, so the default name throws.
  EXPECT_EQ(MensagemDe([&] { nota.CalcularNomeArquivoCompleto(); }),
            "ID Inválido. Impossível Salvar XML");
  nota.GerarXML();
  const std::string nome = nota.NumID() + "-nfe.xml";

  EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/outra/x.xml", pasta + "ignorada"), "/outra/x.xml");
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto("", pasta + "aqui"), pasta + "aqui/" + nome);
  // The default folder is "NFe/" under the work folder.
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), pasta + "NFe/" + nome);

  // Sub-folders by CNPJ and month follow the emission date when asked.
  TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
  arquivos.SepararPorCNPJ(true);
  arquivos.SepararPorMes(true);
  arquivos.EmissaoPathNFe(true);
  // The expected path is ".../NFe/<cnpj>/<yyyymm of dEmi>/<key>-nfe.xml".
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto(),
            pasta + "NFe/" + testing::CertificadosDeTeste().cnpj + "/" +
                FormatDateTime("yyyymm", nota.NFe().Ide.dEmi) + "/" + nome);

  ASSERT_TRUE(nota.GravarXML("", pasta + "salvas"));
  EXPECT_EQ(nota.NomeArq(), pasta + "salvas/" + nome);
  EXPECT_EQ(LerArquivo(nota.NomeArq()), nota.XMLOriginal());

  std::ostringstream stream;
  EXPECT_TRUE(nota.GravarStream(stream));
  EXPECT_EQ(stream.str(), nota.XMLOriginal());
}

TEST_F(NotasFiscaisTest, CollectionChecksReportEveryFailingInvoice) {
  std::string erros;
  // An empty collection fails with the model's name in the message.
  EXPECT_FALSE(componente.NotasFiscais().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFCe carregada");

  // Saving is off so that signing writes no files.
  componente.Configuracoes().Arquivos().Salvar(false);
  NovaNota(testing::PreencherNFCeUmItem);
  NotaFiscal& segunda = NovaNota(testing::PreencherNFCeDezItens);
  segunda.NFe().Ide.nNF = 2;
  componente.NotasFiscais().Assinar();
  EXPECT_TRUE(componente.NotasFiscais().VerificarAssinatura(erros)) << erros;
  EXPECT_EQ(erros, "");

  // A "1" inserted into vNF alters the second invoice; the setter keeps the text as signed because
  // it still has a signature, so the check reads the altered text.
  segunda.XMLOriginal(StringReplace(segunda.XMLAssinado(), "<vNF>", "<vNF>1"));
  EXPECT_FALSE(componente.NotasFiscais().VerificarAssinatura(erros));
  // Only the failing invoice's message appears, followed by a CRLF.
  EXPECT_EQ(erros, segunda.ErroValidacao() + "\r\n");
  EXPECT_NE(erros.find("nota: 2\r\n"), std::string::npos);
}

}  // namespace
}  // namespace nfe
