// The event service against the tax-authority stand-in over HTTPS:
// cancellations and cancellations by substitution end to end, every event
// type's request accepted, and the replies that must not pass for a
// registered event.
#include "client/nfe_env_evento.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "client/testing/servicos_de_teste.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/access_key.h"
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
    // Clearing first leaves exactly one event in the batch, so the reply that Resposta reads at
    // index 0 belongs to this event.
    componente.EventoNFe().Evento.Clear();
    TInfEvento& e = componente.EventoNFe().Evento.New().InfEvento;
    e.tpEvento = tipo;
    // With the default empty key, the component has to find the invoice itself: the first test
    // expects an Id built from the loaded invoice's key.
    e.chNFe = chave;
    e.dhEvento = Now();
    // The justification is long enough to pass the event's validation, unlike the short 'curta'
    // that fails at the end of EachCancellationGetsItsOwnAnswer.
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
    return e;
  }
  // Returns a reference to the first event's reply, so it always shows what the latest send stored
  // there.
  const TRetInfEvento& Resposta() { return componente.EventoNFe().Evento[0].RetInfEvento; }
};

TEST_F(EnvEventoTest, CancellationIsSignedRegisteredAndKeptAsAProcessedEvent) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(101, &nProt);
  // Neither a key nor nProt is set, so the component takes the key from the loaded invoice and
  // fetches the protocol itself.
  NovoEvento(TpcnTpEvento::teCancelamento);

  ASSERT_TRUE(componente.EnviarEvento(7)) << Servico().Msg();

  // The request: one signed event of the invoice, its authorisation protocol
  // taken from the authority because the loaded invoice had none.
  const std::string pedido = Servico().DadosMsg();
  std::string saida;
  EXPECT_EQ(ValidarComSchema(pedido, "envEventoCancNFe_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(pedido, "infEvento", &saida), 0) << saida;
  // idLote is the number passed to EnviarEvento.
  EXPECT_EQ(ConteudoDaTag(pedido, "idLote"), "7");
  EXPECT_EQ(ConteudoDaTag(pedido, "nProt"), nProt);
  EXPECT_EQ(ConteudoDaTag(pedido, "CNPJ"), nota.NFe().Emit.CNPJCPF);
  const TInfEvento& e = componente.EventoNFe().Evento[0].InfEvento;
  // The Id is 'ID', the event code 110111, the invoice key and the sequence in two digits.
  // nSeqEvento was left unset and became 1, so a key K gives 'ID110111' + K + '01'.
  EXPECT_EQ(e.id, "ID110111" + nota.NumID() + "01");
  EXPECT_EQ(e.nSeqEvento, 1);

  // There are two statuses: 128 for the batch and 135 for the event. An accepted batch can still
  // hold a refused event, so both are checked.
  EXPECT_EQ(Servico().cStat(), 128);
  const TRetInfEvento& r = Resposta();
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(r.nProt.size(), 15u);
  EXPECT_NE(r.dhRegEvento, 0);
  // The raw list of replies agrees with the copy placed on the event.
  EXPECT_EQ(Servico().EventoRetorno().retEvento[0].RetInfEvento.cStat, 135);

  // The processed event: valid, still verifiable, and saved under its Id.
  EXPECT_EQ(ValidarComSchema(r.XML, "procEventoCancNFe_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(r.XML, "infEvento", &saida), 0) << saida;
  ASSERT_FALSE(r.NomeArquivo.empty());
  // The file name is the digits of the event Id followed by -procEventoNFe.xml. For example, Id
  // 'ID110111…01' is saved as '110111…01-procEventoNFe.xml'.
  EXPECT_TRUE(EndsText(SoDigitos(e.id) + "-procEventoNFe.xml", r.NomeArquivo));
  // The comparison ignores the XML declaration, so only the document body has to match what was
  // written.
  EXPECT_EQ(XmlSemDeclaracao(testing::LerArquivoTeste(r.NomeArquivo)), XmlSemDeclaracao(r.XML));
  EXPECT_TRUE(Servico().ErroGravacao().empty());
  // The last log line is the summary text, which carries the batch status 128.
  EXPECT_NE(log.back().find("Status Código: 128 \r\n"), std::string::npos);
}

// A state that signs its answer to each event, the signature's prefix
// declared on the batch's reply: the processed event keeps the authority's
// retEvento as it wrote it, and both signatures verify there.
TEST_F(EnvEventoTest, TheAuthoritysSignatureOfItsAnswerVerifiesInTheProcessedEvent) {
  std::string nProt;
  NotaAutorizada(102, &nProt);
  NovoEvento(TpcnTpEvento::teCancelamento);
  // Namespace bound to the ds prefix that is added to the reply below.
  const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
  testing::AlterarRespostas(componente, [&](const std::string& resposta) {
    const size_t inicio = resposta.find("<retEnvEvento");
    if (inicio == std::string::npos) return resposta;  // the protocol query before it
    // 15 is the length of '</retEnvEvento>', so fim points just past the closing tag.
    const size_t fim = resposta.find("</retEnvEvento>") + 15;
    std::string doc = resposta.substr(inicio, fim - inicio);
    // The event's answer starts at retEvento. Its Id is the reference that the signature template
    // needs.
    const std::string ret = doc.substr(doc.find("<retEvento"));
    const std::string id = TextoEntreMarcas(ret, "Id=\"", "\"");
    // The ds prefix is declared on the batch element, above retEvento. retEvento taken out alone
    // would therefore lack it in scope, and the checks below require the processed event to still
    // verify.
    doc = StringReplace(doc, "<retEnvEvento ", "<retEnvEvento xmlns:ds=\"" + dsig + "\" ");
    // The signature template is placed after infEvento, inside retEvento.
    doc = StringReplace(doc, "</infEvento></retEvento>",
                        "</infEvento>" + ModeloDeAssinatura(id) + "</retEvento>");
    // The signed element replaces the original span. Its declaration is dropped and surrounding
    // whitespace trimmed, so no second XML declaration lands inside the envelope.
    return resposta.substr(0, inicio) + Trim(XmlSemDeclaracao(AssinarComModelo(doc, "infEvento"))) +
           resposta.substr(fim);
  });
  ASSERT_TRUE(componente.EnviarEvento(8)) << Servico().Msg();
  const TRetInfEvento& r = Resposta();
  ASSERT_EQ(r.cStat, 135);
  std::string saida;
  // The authority's signature reaches the processed event still using the ds prefix.
  EXPECT_NE(r.XML.find("<ds:SignatureValue>"), std::string::npos) << r.XML;
  EXPECT_EQ(ValidarComSchema(r.XML, "procEventoCancNFe_v1.00.xsd", &saida), 0) << saida;
  // The processed event carries two signatures: the emitter's inside evento and the authority's
  // inside retEvento. Each is verified within its own element.
  EXPECT_EQ(VerificarAssinaturaEm(r.XML, "infEvento", "evento", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaEm(r.XML, "infEvento", "retEvento", &saida), 0) << saida << r.XML;
  EXPECT_EQ(XmlSemDeclaracao(testing::LerArquivoTeste(r.NomeArquivo)), XmlSemDeclaracao(r.XML));
}

TEST_F(EnvEventoTest, BatchesThatCannotGoAreRefusedBeforeAnythingIsSent) {
  // An empty batch.
  componente.EventoNFe().Evento.Clear();
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEvento(1); }),
            "ERRO: Nenhum Evento adicionado ao Lote");
  // 21 empty events. The expected message is the count error, so the limit of 20 is checked before
  // any event's contents.
  for (int i = 0; i < 21; ++i) componente.EventoNFe().Evento.New();
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEvento(1); }),
            "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  // An invoice is loaded, but its key is not the one the event names.
  NovaNota(testing::PreencherNFCeUmItem).GerarXML();
  // A 44-character key that no loaded invoice has.
  const std::string outra = std::string(43, '3') + "5";
  NovoEvento(TpcnTpEvento::teCancelamento, outra);
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEvento(1); }),
            "Não existe NFe com a chave [" + outra + "] carregada");
  EXPECT_TRUE(autoridade.Exchanges().empty());
}

TEST_F(EnvEventoTest, EachCancellationGetsItsOwnAnswer) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(102, &nProt);
  autoridade.Options().cancelDeadlineMinutes = -1;  // every cancellation is late
  // Sends one cancellation of the invoice in a batch of its own, with the given sequence and
  // protocol. It returns a copy of the reply, since the lambda's deduced return type is a value.
  auto cancelar = [&](int seq, const std::string& protocolo) {
    TInfEvento& e = NovoEvento(TpcnTpEvento::teCancelamento, nota.NumID());
    e.nSeqEvento = seq;
    e.detEvento.nProt = protocolo;
    EXPECT_TRUE(componente.EnviarEvento(1));
    return Resposta();
  };

  // Out of time, but registered all the same.
  TRetInfEvento r = cancelar(1, nProt);
  // Status 155 still carries a processed document, unlike the refusals below.
  EXPECT_EQ(r.cStat, 155);
  EXPECT_FALSE(r.XML.empty());
  // Refusals inside an accepted batch: the batch reads 128, the event its
  // own rejection, with no processed document and no file.
  const struct {
    int seq;
    std::string protocolo;
    int cStat;
  } recusas[] = {
      {1, nProt, 573},  // the same event again
      {2, nProt, 218},  // already cancelled
  };
  for (const auto& c : recusas) {
    r = cancelar(c.seq, c.protocolo);
    EXPECT_EQ(Servico().cStat(), 128);
    EXPECT_EQ(r.cStat, c.cStat);
    EXPECT_EQ(r.xMotivo, authority::MotivoDoStatus(c.cStat).substr(0, r.xMotivo.size()));
    EXPECT_TRUE(r.XML.empty());
    EXPECT_TRUE(r.NomeArquivo.empty());
  }

  // An invoice that was denied cannot be cancelled; the component's own
  // cancellation reports that instead of answering True.
  autoridade.SetFault("NFeAutorizacao4", {authority::TFaultKind::Denied110});
  // Clearing the loaded invoices leaves the denied invoice as the only one loaded when
  // Cancelamento runs.
  componente.NotasFiscais().Clear();
  NotaFiscal& negada = NovaNota(testing::PreencherNFCeUmItem);
  Autorizar(negada, 103, 110);
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>(
                [&] { componente.Cancelamento("Cliente desistiu da compra no caixa", 2); }),
            "Cancelamento não registrado: 580 - " + authority::MotivoDoStatus(580));
  // The reply was stored on the event before the exception was raised.
  EXPECT_EQ(Resposta().cStat, 580);
  // A failure before any reply keeps its own reason.
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Cancelamento("curta", 3); })
                .rfind("Falha na validação dos dados do Evento: ", 0),
            0u);
}

TEST_F(EnvEventoTest, EventsOfOneBatchSharingAKeyAreNotAnsweredByTheFirstAnswer) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(104, &nProt);
  // Two cancellations of the same key go in one batch, with sequences 1 and 2.
  componente.EventoNFe().Evento.Clear();
  for (int seq : {1, 2}) {
    TInfEvento& e = componente.EventoNFe().Evento.New().InfEvento;
    e.tpEvento = TpcnTpEvento::teCancelamento;
    e.chNFe = nota.NumID();
    e.nSeqEvento = seq;
    e.dhEvento = Now();
    e.detEvento.nProt = nProt;
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
  }
  ASSERT_TRUE(componente.EnviarEvento(3));
  const TRetInfEvento& primeiro = componente.EventoNFe().Evento[0].RetInfEvento;
  const TRetInfEvento& segundo = componente.EventoNFe().Evento[1].RetInfEvento;
  // Replies are matched to events, not to keys. The second event must keep its own refusal, 218,
  // rather than take the first event's 135.
  EXPECT_EQ(primeiro.cStat, 135);
  EXPECT_FALSE(primeiro.XML.empty());
  EXPECT_EQ(segundo.cStat, 218);
  // A refusal leaves no processed document and no protocol.
  EXPECT_TRUE(segundo.XML.empty());
  EXPECT_TRUE(segundo.nProt.empty());
}

TEST_F(EnvEventoTest, SubstitutionNamesTheSubstituteAndIsRegistered) {
  std::string nProt;
  NotaFiscal& original = NotaAutorizada(105, &nProt);
  const std::string chaveOriginal = original.NumID();
  NotaFiscal& substituta = NovaNota(testing::PreencherNFCeUmItem);
  // The substitute is authorised after the original, and its key is the one the event names.
  Autorizar(substituta, 106);
  TInfEvento& e = NovoEvento(TpcnTpEvento::teCancSubst, chaveOriginal);
  e.detEvento.nProt = nProt;
  // Beyond a plain cancellation, the substitution detail carries the author organ code, the
  // application version and the substitute's key.
  e.detEvento.cOrgaoAutor = 35;
  e.detEvento.verAplic = "MONITOR 1.0";
  e.detEvento.chNFeRef = substituta.NumID();

  ASSERT_TRUE(componente.EnviarEvento(4)) << Servico().Msg();
  const std::string pedido = Servico().DadosMsg();
  std::string saida;
  // The published substitution schemas do not compile (their basic types
  // lack TCOrgaoIBGE): the generic event schemas and the detail's own check it.
  EXPECT_EQ(ValidarComSchema(pedido, "envEvento_v1.00.xsd", &saida), 0) << saida;
  // The detail is wrapped in a detEvento of its own, with the version and namespace, so it can be
  // validated alone against the detail schema.
  const std::string detalhe = "<detEvento versao=\"1.00\" xmlns=\"" +
                              componente.GetNameSpaceURI() + "\">" +
                              ConteudoDaTag(pedido, "detEvento") + "</detEvento>";
  EXPECT_EQ(ValidarComSchema(detalhe, "e110112_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(pedido, "infEvento", &saida), 0) << saida;
  EXPECT_EQ(ConteudoDaTag(pedido, "chNFeRef"), substituta.NumID());
  // tpAutor is written as 1 even though this test never sets it.
  EXPECT_EQ(ConteudoDaTag(pedido, "tpAutor"), "1");
  EXPECT_EQ(ConteudoDaTag(pedido, "descEvento"), "Cancelamento por substituicao");
  const TRetInfEvento& r = Resposta();
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(ValidarComSchema(r.XML, "procEventoNFe_v1.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(r.XML, "infEvento", &saida), 0) << saida;
}

TEST_F(EnvEventoTest, EveryEventTypeWritesARequestTheSchemasAndTheAuthorityAccept) {
  const std::string cnpj = testing::CertificadosDeTeste().cnpj;
  std::vector<std::string> linhas = ServicosDaAutoridade();
  // Adds the QR code URL entry to the rebuilt file.
  linhas.push_back("URL-QRCode_2.00=" + testing::URLQRCodeDeTeste);
  const std::string url = autoridade.ServiceUrl("NFeRecepcaoEvento4");
  for (const char* secao : {"[NFCe_SP_H]", "[NFCe_AN_H]", "[NFe_AN_H]", "[NFe_SP_H]"}) {
    linhas.push_back(secao);
    linhas.push_back("RecepcaoEvento_1.00=" + url);
  }
  EscreverArquivoServicos(linhas);

  using F = std::function<void(TDetEvento&)>;
  // Fills the author fields that the EPEC and interested-party cases share.
  auto autor = [](TDetEvento& d) {
    d.cOrgaoAutor = 35;
    d.tpAutor = TpcnTipoAutor::taEmpresaEmitente;
    d.verAplic = "MONITOR 1.0";
  };
  // Each row gives an event type, the model written into the key, the detail schema's file prefix
  // and a filler for the type's own fields.
  const struct {
    TpcnTpEvento tipo;
    int modelo;
    const char* esquemaDetalhe;
    F preencher;
  } casos[] = {
      {TpcnTpEvento::teCCe, 65, "e110110", [](TDetEvento& d) {
         d.xCorrecao = "Endereco do destinatario corrigido";
         d.xCondUso("");
       }},
      {TpcnTpEvento::teManifDestConfirmacao, 65, "e210200", [](TDetEvento&) {}},
      {TpcnTpEvento::teManifDestCiencia, 65, "e210210", [](TDetEvento&) {}},
      {TpcnTpEvento::teManifDestDesconhecimento, 65, "e210220", [](TDetEvento&) {}},
      {TpcnTpEvento::teManifDestOperNaoRealizada, 65, "e210240", [](TDetEvento&) {}},
      {TpcnTpEvento::teEPECNFe, 55, "e110140", [&](TDetEvento& d) {
         autor(d);
         d.dhEmi = Now();
         d.tpNF = TpcnTipoNFe::tnSaida;
         d.IE = "111222333444";
         d.dest.UF = "SP";
         d.dest.CNPJCPF = "11222333000181";
         d.vNF = Currency(150.25);
         d.vICMS = Currency(27.05);
       }},
      {TpcnTpEvento::tePedProrrog1, 55, "e111500", [](TDetEvento& d) {
         d.nProt = "135260000000001";
         TitemPedidoCollectionItem& i = d.itemPedido.New();
         i.numItem = 1;
         i.qtdeItem = Currency(2.5);
       }},
      {TpcnTpEvento::teCanPedProrrog1, 55, "e111502", [](TDetEvento& d) {
         // The Id of a prorrogation request: ID, the code 111500, a 44-digit key of ones and the
         // sequence 01.
         d.idPedidoCancelado = "ID111500" + std::string(44, '1') + "01";
         d.nProt = "135260000000001";
       }},
      {TpcnTpEvento::teAtorInteressadoNFe, 55, "110150", [&](TDetEvento& d) {
         autor(d);
         d.autXML.New().CNPJCPF = "11222333000181";
         d.tpAutorizacao = TAutorizacao::taPermite;
       }},
  };
  // ++numero makes the first case use 201 and each later case the next number. The same number
  // serves as the batch id.
  int numero = 200;
  for (const auto& c : casos) {
    SCOPED_TRACE(TpEventoToCode(c.tipo));
    const std::string chave = MontarChaveAcesso(35, Now(), cnpj, 1, ++numero, 1, 12345678,
                                                c.modelo, -1);
    TInfEvento& e = NovoEvento(c.tipo, chave);
    e.CNPJ = cnpj;
    c.preencher(e.detEvento);
    // The configured model follows the key's model, so the service picks an NFC-e or NF-e section.
    componente.Configuracoes().Geral().ModeloDF(c.modelo == 65 ? TpcnModeloDF::moNFCe
                                                               : TpcnModeloDF::moNFe);
    ASSERT_TRUE(componente.EnviarEvento(numero)) << Servico().Msg();
    // Unknown keys: registered without being tied to an invoice.
    EXPECT_EQ(Resposta().cStat, 136);
    std::string saida;
    EXPECT_EQ(ValidarComSchema(Servico().DadosMsg(), "envEvento_v1.00.xsd", &saida), 0) << saida;
    const std::string detalhe = "<detEvento versao=\"1.00\" xmlns=\"" + componente.GetNameSpaceURI() +
                                "\">" + ConteudoDaTag(Servico().DadosMsg(), "detEvento") +
                                "</detEvento>";
    // The detail schema's name is the prefix plus _v1.00.xsd, e.g. e110110_v1.00.xsd for the first
    // case.
    EXPECT_EQ(ValidarComSchema(detalhe, std::string(c.esquemaDetalhe) + "_v1.00.xsd", &saida), 0)
        << saida;
  }
  // Manifestations, EPEC and the others go to the national environment.
  EXPECT_EQ(componente.WebServices().EnvEvento().Layout(), TLayOut::LayNFeEventoAN);
}

// Replies of the authority's form that a faulty or misrouted answer can take,
// given through the application's own transport.
class EnvEventoRespostaTest : public EnvEventoTest {
 protected:
  // Installs an OnTransmit handler that answers every request with HTTP 200 and the given body
  // inside the SOAP envelope and nfeResultMsg. The body is captured by value, so it outlives this
  // call.
  void Responder(const std::string& retorno) {
    componente.OnTransmit = [retorno](const std::string&, const std::string&, const std::string&,
                                      const std::string&, std::string& resposta, int& http, int&) {
      http = 200;
      resposta =
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
          "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" +
          retorno + "</nfeResultMsg></soap:Body></soap:Envelope>";
    };
  }
  // A batch reply with the given status. Its reason reads 'Motivo ' plus the number, so 656 gives
  // 'Motivo 656', as the last check expects.
  static std::string Lote(int cStat, const std::string& eventos) {
    return "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<idLote>9</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
           "</xMotivo>" + eventos + "</retEnvEvento>";
  }
  // One event answer for the given key and status. Its Id, protocol and registration time are
  // fixed.
  static std::string Evento(const std::string& chave, int cStat) {
    return "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000009\"><tpAmb>2</tpAmb>"
           "<verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2026-12-12T10:00:00-03:00</dhRegEvento><nProt>135260000000009</nProt>"
           "</infEvento></retEvento>";
  }
};

TEST_F(EnvEventoRespostaTest, AnAnswerThatIsNotThisBatchsNeverReadsAsRegistered) {
  const std::string cnpj = testing::CertificadosDeTeste().cnpj;
  const std::string chave = MontarChaveAcesso(35, Now(), cnpj, 1, 300, 1, 12345678, 65, -1);
  // The two keys differ only in the invoice number: 300 and 301.
  const std::string outra = MontarChaveAcesso(35, Now(), cnpj, 1, 301, 1, 12345678, 65, -1);
  // Each reply accepts the batch but fails to answer its single event properly. The three cases
  // are an answer for another key, no answer at all, and an extra answer for another key.
  const struct {
    std::string retorno;
    std::string erro;
  } casos[] = {
      {Lote(128, Evento(outra, 135)), "Lote de eventos aceito sem o retorno do evento"},
      {Lote(128, ""), "Lote de eventos aceito sem o retorno do evento"},
      {Lote(128, Evento(chave, 135) + Evento(outra, 135)), "Retorno de evento para a chave " + outra},
  };
  for (const auto& c : casos) {
    TInfEvento& e = NovoEvento(TpcnTpEvento::teCancelamento, chave);
    e.CNPJ = cnpj;
    e.detEvento.nProt = "135260000000001";
    Responder(c.retorno);
    const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEvento(9); });
    EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
    // Nothing from a rejected reply is copied onto the event.
    EXPECT_EQ(Resposta().cStat, 0);
    EXPECT_TRUE(Resposta().XML.empty());
  }

  // A refused batch: False from the service, the reason raised by the component.
  NovoEvento(TpcnTpEvento::teCancelamento, chave).detEvento.nProt = "135260000000001";
  Responder(Lote(656, ""));
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.EnviarEvento(9); }), "Motivo 656");
  // The batch status is kept on the service even though the send failed.
  EXPECT_EQ(Servico().cStat(), 656);
  EXPECT_EQ(Resposta().cStat, 0);
}

TEST_F(EnvEventoTest, AFileThatCannotBeSavedDoesNotUndoARegisteredCancellation) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(107, &nProt);
  // The events folder lies under a plain file: it cannot be made.
  testing::GravarArquivoTeste(pasta + "ocupado", "x");
  // Events would be saved in a folder beneath that file, so creating the folder fails.
  componente.Configuracoes().Arquivos().PathEvento(pasta + "ocupado/Evento");
  NovoEvento(TpcnTpEvento::teCancelamento, nota.NumID()).detEvento.nProt = nProt;

  // The send still succeeds, because the event is registered at the authority.
  ASSERT_TRUE(componente.EnviarEvento(5));
  EXPECT_EQ(Resposta().cStat, 135);
  EXPECT_FALSE(Resposta().XML.empty());
  // No file name is recorded when nothing was written. The save error names the file that failed.
  EXPECT_TRUE(Resposta().NomeArquivo.empty());
  EXPECT_NE(Servico().ErroGravacao().find("-procEventoNFe.xml"), std::string::npos)
      << Servico().ErroGravacao();
  // Reported where support looks, as a failure of its own.
  bool logado = false;
  // Any log line that starts with the save error counts.
  for (const std::string& linha : log) logado |= linha.rfind("ERRO: Erro ao salvar.", 0) == 0;
  EXPECT_TRUE(logado);
}

}  // namespace
}  // namespace nfe
