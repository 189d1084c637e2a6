// The protocol query against the tax-authority stand-in over HTTPS.
#include "client/nfe_consulta.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "client/testing/servicos_de_teste.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "model/access_key.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

using testing::MensagemDe;

class ConsultaTest : public testing::ServicosAutoridadeTest {
 protected:
  // Returns the component's protocol query service. Its key is set with NFeChave and the query
  // runs with Executar.
  TNFeConsulta& Consulta() { return componente.WebServices().Consulta(); }

  // Cancels the invoice at the authority; answers the event's protocol.
  std::string Cancelar(const std::string& chave, const std::string& nProt,
                       TpcnTpEvento tipo = TpcnTpEvento::teCancelamento,
                       const std::string& substituta = "") {
    // Clears earlier events, so the batch holds only this one and Evento[0] below is its answer.
    componente.EventoNFe().Evento.Clear();
    TInfEvento& e = componente.EventoNFe().Evento.New().InfEvento;
    e.tpEvento = tipo;
    e.chNFe = chave;
    e.dhEvento = Now();
    e.detEvento.nProt = nProt;
    e.detEvento.xJust = "Cliente desistiu da compra no caixa";
    e.detEvento.cOrgaoAutor = 35;
    e.detEvento.verAplic = "MONITOR 1.0";
    // Read only for a substitution cancellation; CopiarDetalhe drops it for a plain one.
    e.detEvento.chNFeRef = substituta;
    // EXPECT rather than ASSERT: the test goes on, and returns whatever protocol the first event's
    // answer holds.
    EXPECT_TRUE(componente.EnviarEvento(1));
    return componente.EventoNFe().Evento[0].RetInfEvento.nProt;
  }
};

// Queries a loaded, authorised invoice. There is one exchange with the query service, carrying the
// key, and the answer's protocol and digest match the authorisation. The loaded invoice then
// receives the protocol, and its processed document is checked and written to disk.
TEST_F(ConsultaTest, AuthorisedInvoiceGetsItsProtocolAndItsProcessedDocument) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(401, &nProt);
  const std::string chave = nota.NumID();
  Consulta().NFeChave(chave);

  // Msg() is streamed so that a failure shows the service's message.
  ASSERT_TRUE(Consulta().Executar()) << Consulta().Msg();

  // Exactly one call reached the authority, to the protocol query service, with the key inside the
  // request.
  const auto trocas = autoridade.Exchanges();
  ASSERT_EQ(trocas.size(), 1u);
  EXPECT_EQ(trocas[0].service, "NFeConsultaProtocolo4");
  EXPECT_NE(trocas[0].request.find("<xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe>"),
            std::string::npos);
  EXPECT_EQ(Consulta().cStat(), 100);
  EXPECT_EQ(Consulta().Protocolo(), nProt);
  EXPECT_NE(Consulta().DhRecbto(), 0);
  EXPECT_EQ(Consulta().protNFe().nProt, nProt);
  // The answered digest equals the invoice's own signature digest, which is the condition for
  // attaching the protocol.
  EXPECT_EQ(Consulta().protNFe().digVal, nota.NFe().signature.DigestValue);
  EXPECT_EQ(Consulta().cUF(), 35);

  // The loaded invoice: protocol written in, processed document built, saved.
  EXPECT_EQ(nota.NFe().procNFe.nProt, nProt);
  EXPECT_EQ(nota.cStat(), 100);
  std::string saida;
  // The invoice text now validates as a processed document and still carries its valid signature
  // on infNFe.
  EXPECT_EQ(ValidarComSchema(nota.XMLOriginal(), "procNFe_v4.00.xsd", &saida), 0) << saida;
  EXPECT_EQ(VerificarAssinaturaDe(nota.XMLOriginal(), "infNFe", &saida), 0) << saida;
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq())) << nota.NomeArq();
  EXPECT_NE(testing::LerArquivoTeste(nota.NomeArq()).find("<nfeProc"), std::string::npos);
  // The log's last entry is the query summary, whose fields end in a space and CRLF.
  EXPECT_NE(log.back().find("Status Código: 100 \r\nStatus Descrição: "), std::string::npos);
  EXPECT_NE(log.back().find("Protocolo: " + nProt + " \r\n"), std::string::npos);
}

// Rewrites the answered digVal through OnTransmit. Any digest but the invoice's, even one
// differing only in letter case, leaves the invoice text, its saved file, its protocol and its
// status untouched. With ValidarDigest on, Executar raises RUROdUZiZarivadev; with it off,
// Executar succeeds and reports the mismatch in Msg.
TEST_F(ConsultaTest, AProtocolOfAnotherVersionNeverChangesTheInvoiceWhateverTheCheckSays) {
  NotaFiscal& nota = NotaAutorizada(420);
  Consulta().NFeChave(nota.NumID());
  // Saved first, so that the file's contents can be compared after each case.
  nota.GravarXML();
  const std::string arquivo = nota.NomeArq();
  const std::string salvo = testing::LerArquivoTeste(arquivo);
  const std::string original = nota.XMLOriginal();
  const std::string digest = nota.NFe().signature.DigestValue;
  // Swaps the case of every letter, so "aB1=" becomes "Ab1=", and only a case-sensitive comparison
  // catches it.
  std::string outraCaixa = digest;  // the same letters, another case: another digest
  for (char& c : outraCaixa)
    c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  // Stops the test if the digest has no letters, since the swap would then change nothing.
  ASSERT_NE(outraCaixa, digest);
  std::string digVal;
  // Sends the request through the real transport and rewrites only the digVal in the answer.
  // digVal is captured by reference, so each case sets the value used.
  componente.OnTransmit = [&](const std::string& dados, const std::string& url,
                              const std::string& acao, const std::string& mime,
                              std::string& resposta, int&, int&) {
    std::string envelope = dados;
    resposta = StringReplace(componente.SSL().Enviar(envelope, url, acao, mime),
                             "<digVal>" + digest + "</digVal>", "<digVal>" + digVal + "</digVal>");
  };
  const std::string divergencia = "DigestValue do documento " + nota.NumID() + " não confere.";
  const struct {
    const char* nome;
    bool validar;
    std::string digVal;
  } casos[] = {
      {"outro digest, conferência desligada", false, "AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
      {"outro digest, conferência ligada", true, "AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
      {"só a caixa das letras, conferência ligada", true, outraCaixa},
      {"só a caixa das letras, conferência desligada", false, outraCaixa},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    componente.Configuracoes().Geral().ValidarDigest(c.validar);
    digVal = c.digVal;
    if (c.validar) {
      EXPECT_NE(MensagemDe<RUROdUZiZarivadev>([&] { Consulta().Executar(); }).find(divergencia),
                std::string::npos);
    } else {
      // Reported, not raised: the key is authorised, but not this text.
      EXPECT_TRUE(Consulta().Executar());
      EXPECT_EQ(Consulta().Msg(), divergencia);
    }
    // Whatever the setting, none of the refused cases change the invoice.
    EXPECT_EQ(nota.XMLOriginal(), original);
    EXPECT_EQ(testing::LerArquivoTeste(arquivo), salvo);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "");
    EXPECT_EQ(nota.cStat(), 0);
  }
  // Its own digest: attached.
  digVal = digest;
  ASSERT_TRUE(Consulta().Executar());
  EXPECT_EQ(nota.cStat(), 100);
  EXPECT_NE(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
}

// Queries five keys: two cancelled (plainly and by substitution), the substitute, a denied
// invoice, and a key never sent. Protocolo is always the authorisation's protocol and the
// cancellation's stays in ProtocoloCancelamento. Only the cancelled keys bring a signed processed
// event.
TEST_F(ConsultaTest, ProtocolIsAlwaysTheAuthorisationsAndTheCancellationIsKeptApart) {
  std::string nProtA, nProtB, nProtC;
  const std::string a = NotaAutorizada(402, &nProtA).NumID();
  const std::string b = NotaAutorizada(403, &nProtB).NumID();
  const std::string c = NotaAutorizada(404, &nProtC).NumID();
  // The invoices are unloaded, so the events and queries below work from the keys alone.
  componente.NotasFiscais().Clear();
  const std::string cancA = Cancelar(a, nProtA);
  const std::string cancB = Cancelar(b, nProtB, TpcnTpEvento::teCancSubst, c);
  // Changed only after both cancellations have been sent, so it cannot affect them.
  autoridade.Options().cancelDeadlineMinutes = -1;
  // The next authorisation is answered with 110, giving a denied invoice whose protocol the query
  // must still return.
  autoridade.SetFault("NFeAutorizacao4", {authority::TFaultKind::Denied110});
  NotaFiscal& negada = NovaNota(testing::PreencherNFCeUmItem);
  const std::string nProtD = Autorizar(negada, 405, 110);
  const std::string denegada = negada.NumID();
  componente.NotasFiscais().Clear();
  // A key built locally and never sent. Its query answers 217, and Executar returns false.
  const std::string desconhecida =
      MontarChaveAcesso(35, Now(), testing::CertificadosDeTeste().cnpj, 1, 499, 1, 1234567, 65, -1);

  const struct {
    std::string chave;
    int cStat;
    bool resultado;
    std::string protocolo, protocoloCancelamento;
    size_t eventos;
  } casos[] = {
      {a, 101, true, nProtA, cancA, 1},   // cancelled in time
      {b, 135, true, nProtB, cancB, 1},   // cancelled by substitution
      {c, 100, true, nProtC, "", 0},      // the substitute
      {denegada, 110, true, nProtD, "", 0},
      {desconhecida, 217, false, "", "", 0},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.cStat);
    Consulta().NFeChave(k.chave);
    EXPECT_EQ(Consulta().Executar(), k.resultado);
    EXPECT_EQ(Consulta().cStat(), k.cStat);
    // Every answer leaves a message, the refusal included.
    EXPECT_EQ(Consulta().Msg().empty(), false);
    EXPECT_EQ(Consulta().Protocolo(), k.protocolo);
    EXPECT_EQ(Consulta().ProtocoloCancelamento(), k.protocoloCancelamento);
    // ASSERT, so that [0] below is read only when the count matches.
    ASSERT_EQ(static_cast<size_t>(Consulta().procEventoNFe().Count()), k.eventos);
    if (k.eventos > 0) {
      const TRetEventoNFe& ev = Consulta().procEventoNFe()[0].RetEventoNFe;
      EXPECT_EQ(ev.InfEvento.chNFe, k.chave);
      EXPECT_EQ(ev.retEvento[0].RetInfEvento.nProt, k.protocoloCancelamento);
      EXPECT_FALSE(ev.signature.SignatureValue.empty());
    }
  }
}

// Consultar(chave, true) saves each event of the answer in the cancellation's event folder. The
// file is named by the event id's digits plus "-procEventoNFe.xml" and must validate against the
// cancellation's processed-event schema.
TEST_F(ConsultaTest, EventsAreSavedEachInAFileOfItsOwnWhenAsked) {
  std::string nProt;
  const std::string chave = NotaAutorizada(406, &nProt).NumID();
  componente.NotasFiscais().Clear();
  Cancelar(chave, nProt);
  // Read from the sent event, since its id names the saved file.
  const std::string id = componente.EventoNFe().Evento[0].InfEvento.id;

  ASSERT_TRUE(componente.Consultar(chave, true));
  const std::string arquivo =
      componente.Configuracoes().Arquivos().GetPathEvento(TpcnTpEvento::teCancelamento) +
      SoDigitos(id) + "-procEventoNFe.xml";
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  std::string saida;
  EXPECT_EQ(ValidarComSchema(testing::LerArquivoTeste(arquivo), "procEventoCancNFe_v1.00.xsd",
                             &saida),
            0)
      << saida;
}

// NFeChave rejects an altered key and keeps the previous one. Executar refuses an answer naming
// another key, leaving the protocol and the invoice empty.
TEST_F(ConsultaTest, KeyIsCheckedWhenSetAndAReplyForAnotherKeyIsRefused) {
  std::string nProt;
  NotaFiscal& nota = NotaAutorizada(407, &nProt);
  const std::string chave = nota.NumID();
  Consulta().NFeChave(chave);
  std::string invalida = chave;
  // Flips the character at index 43 between '0' and '1', which the setter must reject as invalid.
  invalida[43] = invalida[43] == '0' ? '1' : '0';
  EXPECT_EQ(MensagemDe<EVEVuNFeException>([&] { Consulta().NFeChave(invalida); }),
            "Chave \"" + invalida + "\" inválida.");
  // The rejected key was not stored.
  EXPECT_EQ(Consulta().NFeChave(), chave);

  // The authority's answer about another invoice, as a misrouted reply would bring it.
  std::string outraProt;
  // A real query on a second invoice provides a genuine answer about another key.
  const std::string outra = NotaAutorizada(408, &outraProt).NumID();
  Consulta().NFeChave(outra);
  ASSERT_TRUE(Consulta().Executar());
  const std::string respostaDaOutra = Consulta().RetornoWS();
  // Every later request gets that saved answer with HTTP 200, without reaching the authority.
  componente.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                              const std::string&, std::string& resposta, int& http, int&) {
    http = 200;
    resposta = respostaDaOutra;
  };
  Consulta().NFeChave(chave);
  const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Consulta().Executar(); });
  EXPECT_NE(erro.find("Resposta da consulta refere-se à chave " + outra), std::string::npos)
      << erro;
  EXPECT_TRUE(Consulta().Protocolo().empty());
  EXPECT_TRUE(nota.NFe().procNFe.nProt.empty());
}

// Only the reply's own events count: a processed event inside an element of
// another namespace, or in another namespace itself, is neither the
// invoice's cancellation nor saved as an event file.
TEST_F(ConsultaTest, AnEventOutsideTheReplysOwnEventsIsNeitherReadNorSaved) {
  std::string nProt;
  const std::string chave = NotaAutorizada(409, &nProt).NumID();
  componente.NotasFiscais().Clear();
  Consulta().NFeChave(chave);
  ASSERT_TRUE(Consulta().Executar());
  // The authorised answer is captured before the cancellation, so events can be spliced into it
  // below.
  const std::string autorizada = Consulta().RetornoWS();
  Cancelar(chave, nProt);
  // One saved event file is expected. The folder is then removed, so a file found in the cases
  // below could only come from them.
  ASSERT_TRUE(componente.Consultar(chave, true));
  const std::string pasta =
      componente.Configuracoes().Arquivos().GetPathEvento(TpcnTpEvento::teCancelamento);
  ASSERT_EQ(ListarArquivos(pasta + "*-procEventoNFe.xml").size(), 1u);
  std::filesystem::remove_all(pasta);
  const std::string evento =
      TextoEntreMarcas(Consulta().RetornoWS(), "<procEventoNFe", "</procEventoNFe>", true);
  ASSERT_FALSE(evento.empty());

  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  const struct {
    const char* nome;
    std::string inserido;
  } casos[] = {
      {"inside a foreign element", "<x:outro xmlns:x=\"urn:outro\">" + evento + "</x:outro>"},
      {"in another namespace",
       StringReplace(evento, "xmlns=\"" + ns + "\"", "xmlns=\"urn:outro\"")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Inserts the piece just before the closing retConsSitNFe, inside the reply but outside its
    // own events.
    const std::string resposta =
        StringReplace(autorizada, "</retConsSitNFe>", c.inserido + "</retConsSitNFe>");
    componente.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                                const std::string&, std::string& r, int& http, int&) {
      http = 200;
      r = resposta;
    };
    Consulta().NFeChave(chave);
    // Extraction is on, so a file would appear if the piece were taken as an event.
    Consulta().ExtrairEventos(true);
    ASSERT_TRUE(Consulta().Executar()) << Consulta().Msg();
    EXPECT_EQ(Consulta().cStat(), 100);
    EXPECT_EQ(Consulta().Protocolo(), nProt);
    EXPECT_EQ(Consulta().procEventoNFe().Count(), 0);
    EXPECT_TRUE(ListarArquivos(pasta + "*-procEventoNFe.xml").empty());
  }
}

}  // namespace
}  // namespace nfe
