// Batch submission and result polling end to end: the component generates,
// signs and validates real invoices and sends them over HTTPS to the
// tax-authority stand-in, which checks and authorises them.
#include "client/nfe_recepcao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/nfe_consulta.h"
#include "client/nfe_ret_recepcao.h"
#include "client/testing/servicos_de_teste.h"
#include "formats/testing/nfe_fixtures_full.h"
#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/sem_resposta.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"

namespace nfe {
namespace {

using authority::TFault;
using authority::TFaultKind;
using testing::ContaComoSemResposta;
using testing::MensagemDe;

const std::string kAutorizacao = "NFeAutorizacao4";
const std::string kRetAutorizacao = "NFeRetAutorizacao4";
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

class LoteTest : public testing::ServicosAutoridadeTest {
 protected:
  void SetUp() override {
    ServicosAutoridadeTest::SetUp();
    Retorno().Pausar = [this](uint32_t ms) { pausas.push_back(ms); };
    // The published schema set has the processed invoice's type but no
    // root element for it.
    esquemaNFeProc = pasta + "procNFe_v4.00.xsd";
    testing::GravarArquivoTeste(
        esquemaNFeProc,
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
        "<xs:include schemaLocation=\"" NFE_SCHEMAS_DIR
        "/leiauteNFe_v4.00.xsd\"/>"
        "<xs:element name=\"nfeProc\" type=\"TNfeProc\"/></xs:schema>");
  }

  TNFeRecepcao& Enviar() { return componente.WebServices().Enviar(); }
  TNFeRetRecepcao& Retorno() { return componente.WebServices().Retorno(); }
  TNFeConsulta& Consulta() { return componente.WebServices().Consulta(); }

  NotaFiscal& Nota(int nNF, void (*preencher)(TNFe&) = testing::PreencherNFCeUmItem) {
    NotaFiscal& nota = NovaNota(preencher);
    nota.NFe().Ide.nNF = nNF;
    return nota;
  }

  // The services called, in order.
  std::vector<std::string> Chamadas() const {
    std::vector<std::string> servicos;
    for (const auto& t : autoridade.Exchanges()) servicos.push_back(t.service);
    return servicos;
  }

  // An invoice that carries its own authorisation: an nfeProc valid against
  // its schema, whose NFe still verifies and whose protNFe is the
  // authority's, byte for byte.
  // The schema and xmlsec1 checks start programs: `completa` false leaves
  // them out for the middle of a long batch.
  void EsperarAutorizada(NotaFiscal& nota, int cStat = 100, bool completa = true) {
    SCOPED_TRACE("NF " + std::to_string(nota.NFe().Ide.nNF));
    EXPECT_EQ(nota.cStat(), cStat);
    EXPECT_EQ(nota.NFe().procNFe.chNFe, nota.NumID());
    EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
    EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15u);
    const std::string& xml = nota.XMLOriginal();
    if (completa) {
      std::string saida;
      EXPECT_EQ(ValidarComSchema(xml, esquemaNFeProc, &saida), 0) << saida;
      EXPECT_EQ(VerificarComXmlsec(xml, &saida), 0) << saida;
    }
    const std::string protocolo = TextoEntreMarcas(xml, "<protNFe", "</protNFe>", true);
    bool achado = false;
    for (const auto& t : autoridade.Exchanges())
      achado = achado || t.reply.find(protocolo) != std::string::npos;
    EXPECT_TRUE(achado) << protocolo;
  }

  // Nothing of an authorisation went into the invoice.
  static void EsperarIntacta(NotaFiscal& nota) {
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_TRUE(nota.NFe().procNFe.nProt.empty());
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
  }

  std::vector<uint32_t> pausas;
  std::string esquemaNFeProc;
};

TEST_F(LoteTest, SynchronousAuthorisationBuildsAndSavesTheProcessedInvoice) {
  NotaFiscal& nota = Nota(101);

  ASSERT_TRUE(componente.Enviar("42", false, true)) << Enviar().Msg();

  ASSERT_EQ(Chamadas(), std::vector<std::string>{kAutorizacao});
  const auto troca = autoridade.Exchanges()[0];
  EXPECT_EQ(troca.action, kWsdl + kAutorizacao + "/nfeAutorizacaoLote");
  EXPECT_NE(troca.request.find("<nfeDadosMsg xmlns=\"" + kWsdl + kAutorizacao +
                               "\"><enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                               "versao=\"4.00\"><idLote>42</idLote><indSinc>1</indSinc><NFe "),
            std::string::npos);
  EsperarAutorizada(nota);
  EXPECT_EQ(Enviar().cStat(), 100);
  EXPECT_EQ(Enviar().xMotivo(), authority::MotivoDoStatus(100));
  EXPECT_EQ(Enviar().Protocolo(), nota.NFe().procNFe.nProt);
  EXPECT_TRUE(Enviar().Recibo().empty());
  EXPECT_TRUE(pausas.empty());
  EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);

  // The summary the monitor reads, and the invoice saved as processed.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Inicio TNFeRecepcao");
  EXPECT_NE(log[1].find("\r\nStatus Código: 100 \r\n"), std::string::npos) << log[1];
  EXPECT_NE(log[1].find("\r\nchNFe: " + nota.NumID() + " \r\n"), std::string::npos);
  EXPECT_EQ(LerArquivo(nota.NomeArq()), nota.XMLOriginal());
  EXPECT_TRUE(std::filesystem::exists(pasta + "42-env-lot.xml"));
  EXPECT_TRUE(std::filesystem::exists(pasta + "42-pro-lot.xml"));
}

// The authority has authorised it: a file that cannot be written is logged,
// never turned into a refusal that would have the invoice issued again.
TEST_F(LoteTest, AnAuthorisedInvoiceStaysAuthorisedWhenItsFileCannotBeWritten) {
  // A plain file where the invoices' folder should be.
  testing::GravarArquivoTeste(pasta + "bloqueio", "");
  componente.Configuracoes().Arquivos().PathNFe(pasta + "bloqueio");
  componente.Configuracoes().Arquivos().SalvarApenasNFeProcessadas(true);
  NotaFiscal& nota = Nota(102);

  ASSERT_TRUE(componente.Enviar("43", false, true)) << Enviar().Msg();

  EsperarAutorizada(nota);
  EXPECT_EQ(Enviar().Protocolo(), nota.NFe().procNFe.nProt);
  // Logged while the reply is handled, before its summary.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(
      log[1].rfind(
          "ERRO: NF-e " + nota.NumID() + " autorizada, mas o XML processado não foi salvo: ", 0),
      0u)
      << log[1];
}

TEST_F(LoteTest, FiftyInvoicesAreAuthorisedAfterTheAuthorityAsksToWait) {
  autoridade.Options().pendingQueries = 2;
  TWebServicesConf& ws = componente.Configuracoes().WebServices();
  ws.AguardarConsultaRet(2500);
  ws.IntervaloTentativas(1000);
  ws.Tentativas(3);
  for (int n = 1; n <= 50; ++n) Nota(n);

  ASSERT_TRUE(componente.Enviar(7, false, false)) << Retorno().Msg();

  EXPECT_EQ(Chamadas(), (std::vector<std::string>{kAutorizacao, kRetAutorizacao, kRetAutorizacao,
                                                  kRetAutorizacao}));
  EXPECT_EQ(pausas, (std::vector<uint32_t>{2500, 1000, 1000}));
  EXPECT_EQ(Enviar().cStat(), 103);
  EXPECT_EQ(Enviar().Recibo().size(), 15u);
  EXPECT_EQ(Retorno().Recibo(), Enviar().Recibo());
  EXPECT_EQ(Retorno().NFeRetorno().ProtDFe().Count(), 50);
  EXPECT_EQ(Retorno().cStat(), 100);
  EXPECT_EQ(Retorno().ChaveNFe(), componente.NotasFiscais()[0].NumID());
  for (int i = 0; i < 50; ++i) EsperarAutorizada(componente.NotasFiscais()[i], 100, i % 49 == 0);
  EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  // The receipt's files carry its number.
  EXPECT_TRUE(std::filesystem::exists(pasta + Enviar().Recibo() + "-pro-rec.xml"));

  // A single receipt query reads the result and leaves the invoices alone.
  TNFeRecibo& recibo = componente.WebServices().Recibo();
  recibo.Recibo(Enviar().Recibo());
  const std::string antes = componente.NotasFiscais()[3].XMLOriginal();
  ASSERT_TRUE(recibo.Executar());
  EXPECT_EQ(recibo.NFeRetorno().ProtDFe().Count(), 50);
  EXPECT_EQ(componente.NotasFiscais()[3].XMLOriginal(), antes);
}

// The authority may take a synchronous request for later processing (103):
// its result is asked for with the receipt, never given up or sent again.
TEST_F(LoteTest, ASynchronousRequestAnsweredWithAReceiptIsPolledForItsResult) {
  struct Caso {
    const char* nome;
    int notas;
    bool falha103;
  } casos[] = {{"one invoice", 1, true}, {"fifty invoices", 50, false}};
  int numero = 300;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    componente.NotasFiscais().Clear();
    autoridade.ClearExchanges();
    autoridade.ClearFaults();
    if (c.falha103) autoridade.SetFault(kAutorizacao, {TFaultKind::Async103});
    for (int n = 0; n < c.notas; ++n) Nota(++numero);

    ASSERT_TRUE(componente.Enviar("9", false, true)) << Retorno().Msg();

    EXPECT_EQ(Chamadas(), (std::vector<std::string>{kAutorizacao, kRetAutorizacao}));
    EXPECT_EQ(Enviar().cStat(), 103);
    for (int i = 0; i < c.notas; ++i)
      EsperarAutorizada(componente.NotasFiscais()[i], 100, i == 0 || i == c.notas - 1);
  }
}

TEST_F(LoteTest, PollingGivesUpAfterTheAttemptsAndKeepsTheReceipt) {
  autoridade.Options().pendingQueries = 100;
  componente.Configuracoes().WebServices().Tentativas(2);
  NotaFiscal& nota = Nota(120);
  std::vector<TStatusVEVuNFe> estados;
  componente.OnStatusChange = [&](TVEVuDFe&) { estados.push_back(componente.Status()); };

  const std::string msg = MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar(5); });

  EXPECT_EQ(msg, authority::MotivoDoStatus(105));
  EXPECT_EQ(Chamadas(), (std::vector<std::string>{kAutorizacao, kRetAutorizacao, kRetAutorizacao,
                                                  kRetAutorizacao}));
  EXPECT_EQ(Retorno().cStat(), 105);
  EXPECT_EQ(Enviar().Recibo().size(), 15u);
  EsperarIntacta(nota);
  // One polling status across its queries, then idle.
  EXPECT_EQ(estados, (std::vector<TStatusVEVuNFe>{
                         TStatusVEVuNFe::stNFeRecepcao, TStatusVEVuNFe::stIdle,
                         TStatusVEVuNFe::stNFeRetRecepcao, TStatusVEVuNFe::stIdle}));
}

// A time-out while asking for the result still reads as "sent, no reply",
// and the receipt stays where the follow-up finds it.
TEST_F(LoteTest, ATimeOutWhilePollingLeavesTheReceipt) {
  componente.Configuracoes().WebServices().TimeOut(1500);
  autoridade.SetFault(kRetAutorizacao, {TFaultKind::Delay});
  NotaFiscal& nota = Nota(121);

  const std::string msg = MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar(5); });

  EXPECT_NE(msg.find("12002 - "), std::string::npos) << msg;
  EXPECT_TRUE(ContaComoSemResposta(msg)) << msg;
  EXPECT_EQ(Enviar().Recibo().size(), 15u);
  EXPECT_EQ(Retorno().Recibo(), Enviar().Recibo());
  EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  EsperarIntacta(nota);
}

TEST_F(LoteTest, DuplicatesAreRejectedAndNeverStoredAsAnAuthorisation) {
  Nota(130);
  ASSERT_TRUE(componente.Enviar("1", false, true)) << Enviar().Msg();
  const std::string nProt = componente.NotasFiscais()[0].NFe().procNFe.nProt;

  struct Caso {
    const char* nome;
    bool sincrono;
    bool outraChave;  // another numeric code: another key for the same number
    int cStat;
  } casos[] = {{"same key", true, false, 204},
               {"same number, other key", true, true, 539},
               {"same key, batch", false, false, 204}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(130);
    if (c.outraChave) nota.NFe().Ide.cNF = nota.NFe().Ide.cNF == 11223344 ? 44332211 : 11223344;

    const std::string msg =
        MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar("2", false, c.sincrono); });

    const std::string motivo = c.cStat == 204
                                   ? "Rejeição: Duplicidade de NF-e [nProt:" + nProt + "]"
                                   : "Rejeição: Duplicidade de NF-e com diferença na Chave";
    EXPECT_NE(msg.find(motivo), std::string::npos) << msg;
    if (!c.sincrono) {
      EXPECT_EQ(msg.rfind("Nota(s) não confirmadas:\r\n130->204-" + motivo, 0), 0u) << msg;
    }
    EXPECT_EQ(nota.cStat(), c.sincrono ? 0 : c.cStat);
    EXPECT_TRUE(Enviar().Protocolo().empty());
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
  }
}

// A log handler may take a refusal as handled: the send then answers False,
// never True, and nothing is polled.
TEST_F(LoteTest, AHandledRefusalIsStillNoSuccess) {
  Nota(135);
  ASSERT_TRUE(componente.Enviar("1", false, true)) << Enviar().Msg();
  componente.OnGerarLog = [this](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = linha.rfind("ERRO: ", 0) == 0;
  };
  autoridade.ClearExchanges();

  for (bool sincrono : {true, false}) {
    SCOPED_TRACE(sincrono ? "sync" : "batch");
    EXPECT_FALSE(componente.Enviar("2", false, sincrono));
  }
  EXPECT_EQ(Chamadas(), (std::vector<std::string>{kAutorizacao, kAutorizacao, kRetAutorizacao}));
}

// A denial is processed (the invoice is on record with the authority) but
// never reads as an authorisation: every code the caller reads is the
// denial's.
TEST_F(LoteTest, DenialsKeepTheirOwnCodesEverywhere) {
  const struct {
    TFaultKind falha;
    int cStat;
  } casos[] = {
      {TFaultKind::Denied110, 110}, {TFaultKind::Denied301, 301}, {TFaultKind::Denied302, 302}};
  int numero = 140;
  for (const auto& c : casos) {
    for (bool sincrono : {true, false}) {
      SCOPED_TRACE(std::to_string(c.cStat) + (sincrono ? " sync" : " batch"));
      componente.NotasFiscais().Clear();
      log.clear();
      autoridade.ClearFaults();
      autoridade.SetFault(kAutorizacao, {c.falha});
      NotaFiscal& nota = Nota(++numero);

      ASSERT_TRUE(componente.Enviar("3", false, sincrono));

      EsperarAutorizada(nota, c.cStat);
      EXPECT_EQ(nota.Msg(), authority::MotivoDoStatus(c.cStat));
      const int cStat = sincrono ? Enviar().cStat() : Retorno().cStat();
      EXPECT_EQ(cStat, c.cStat);
      EXPECT_EQ(log.back().find("Status Código: 100 "), std::string::npos);
      if (sincrono) {
        EXPECT_NE(log.back().find("Status Código: " + std::to_string(c.cStat) + " "),
                  std::string::npos);
      }
    }
  }
}

TEST_F(LoteTest, AnAuthorisationStraightInTheSoapBodyIsTheInvoicesAuthorisation) {
  autoridade.SetFault(kAutorizacao, {TFaultKind::ReplyInBody});
  NotaFiscal& nota = Nota(149);
  ASSERT_TRUE(componente.Enviar("4", false, true)) << Enviar().Msg();
  EsperarAutorizada(nota);
}

TEST_F(LoteTest, TransportAndReplyFaultsLeaveTheInvoiceUnauthorised) {
  const struct {
    TFaultKind falha;
    bool semResposta;  // the monitor must send it to follow-up
  } casos[] = {
      {TFaultKind::AuthorisedReplyLost, true}, {TFaultKind::DropMidReply, true},
      {TFaultKind::CloseBeforeAnswer, true},   {TFaultKind::Http500SoapFault, true},
      {TFaultKind::EmptyBody200, false},       {TFaultKind::HtmlPage200, false},
      {TFaultKind::NoResultElement, false},    {TFaultKind::NonXmlResult, false},
      {TFaultKind::WrongRoot, false},
  };
  int numero = 150;
  for (const auto& c : casos) {
    SCOPED_TRACE(authority::FaultKindName(c.falha));
    componente.NotasFiscais().Clear();
    autoridade.ClearFaults();
    autoridade.SetFault(kAutorizacao, {c.falha});
    NotaFiscal& nota = Nota(++numero);

    const std::string msg =
        MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar("4", false, true); });

    EXPECT_EQ(ContaComoSemResposta(msg), c.semResposta) << msg;
    if (!c.semResposta) {
      EXPECT_NE(msg.find("Erro ao obter resposta do webservice."), std::string::npos) << msg;
    }
    EsperarIntacta(nota);
    EXPECT_TRUE(Enviar().Protocolo().empty());
    EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  }

  // Nobody listening.
  autoridade.Stop();
  componente.NotasFiscais().Clear();
  NotaFiscal& nota = Nota(++numero);
  const std::string msg =
      MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar("4", false, true); });
  EXPECT_NE(msg.find("12029 - "), std::string::npos) << msg;
  EsperarIntacta(nota);
}

TEST_F(LoteTest, AZippedBatchKeepsTheSignedTextAndIsAuthorised) {
  // The fixture's products carry accented letters: a single changed byte
  // would break the signature at the authority.
  NotaFiscal& nota = Nota(160);

  ASSERT_TRUE(componente.Enviar("11", false, true, true)) << Enviar().Msg();

  const auto troca = autoridade.Exchanges().at(0);
  EXPECT_EQ(troca.action, kWsdl + kAutorizacao + "/nfeAutorizacaoLoteZIP");
  EXPECT_NE(troca.request.find("<nfeDadosMsgZip xmlns="), std::string::npos);
  EsperarAutorizada(nota);
}

TEST_F(LoteTest, TheBatchTextMayReachTheSizeLimitButNotPassIt) {
  Nota(161);
  ASSERT_TRUE(componente.Enviar("1", false, true)) << Enviar().Msg();
  const size_t base = Enviar().DadosMsg().size();

  // The batch number is written as given: it pads the text to the limit.
  const std::string lote = "1" + std::string(512000 - base, '0');
  // Files named after such a batch number could not be written.
  componente.Configuracoes().Geral().Salvar(false);
  componente.Configuracoes().WebServices().Salvar(false);
  MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar(lote, false, true); });
  EXPECT_EQ(Enviar().DadosMsg().size(), 512000u);
  EXPECT_EQ(autoridade.Exchanges().size(), 2u);

  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar(lote + "0", false, true); }),
            "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
  EXPECT_EQ(autoridade.Exchanges().size(), 2u);
}

// Replies the authority itself never gives: the real answer, changed on its
// way to the component.
class LoteAdulteradoTest : public LoteTest {
 protected:
  void SetUp() override {
    LoteTest::SetUp();
    testing::AlterarRespostas(componente, [this](const std::string& r) { return adulterar(r); });
  }

  // The text between the first pair of marks after `apos` replaced.
  static std::string Trocar(const std::string& texto, const std::string& tag,
                            const std::string& valor, const std::string& apos = "") {
    const size_t inicio = texto.find("<" + tag + ">", texto.find(apos));
    const size_t fim = texto.find("</" + tag + ">", inicio);
    if (inicio == std::string::npos || fim == std::string::npos) return texto;
    const size_t valorInicio = inicio + tag.size() + 2;
    return texto.substr(0, valorInicio) + valor + texto.substr(fim);
  }

  std::function<std::string(const std::string&)> adulterar = [](const std::string& r) { return r; };

  // The three ways an authorisation reaches the component.
  enum class Caminho { Sincrono, Recibo, Consulta };
  static constexpr Caminho kCaminhos[] = {Caminho::Sincrono, Caminho::Recibo, Caminho::Consulta};

  // The invoice a path works on: a new one to send, or, for the key query,
  // one already authorised and saved, whose document and file are kept to
  // show that a bad answer leaves them as they were.
  struct TNotaDoCaminho {
    NotaFiscal& nota;
    std::string original, salvo;
    void EsperarComoEra() const {
      EXPECT_EQ(nota.XMLOriginal(), original);
      EXPECT_EQ(LerArquivo(nota.NomeArq()), salvo);
    }
  };
  TNotaDoCaminho NotaDoCaminho(Caminho caminho, int numero) {
    if (caminho != Caminho::Consulta) return {Nota(numero), "", ""};
    NotaFiscal& nota = NotaAutorizada(numero);
    nota.GravarXML();
    return {nota, nota.XMLOriginal(), LerArquivo(nota.NomeArq())};
  }
};

TEST_F(LoteAdulteradoTest, AProtocolOfAnotherKeyOrDigestIsNotTheInvoicesAuthorisation) {
  const std::string digestAlheio = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  struct Caso {
    const char* nome;
    bool validarDigest;
    std::function<std::string(const std::string&, const std::string&)> trocar;
    std::string mensagem;  // {chave} stands for the invoice's key
  } casos[] = {
      {"key outside the batch", true,
       [](const std::string& r, const std::string& chave) {
         return Trocar(r, "chNFe", chave.substr(0, 43) + (chave[43] == '1' ? "2" : "1"));
       },
       "não corresponde a nenhuma NF-e do lote"},
      {"other digest", true,
       [&](const std::string& r, const std::string&) { return Trocar(r, "digVal", digestAlheio); },
       "DigestValue do documento {chave} não confere."},
      {"other digest, check off", false,
       [&](const std::string& r, const std::string&) { return Trocar(r, "digVal", digestAlheio); },
       "DigestValue do documento {chave} não confere."},
  };
  int numero = 170;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    componente.NotasFiscais().Clear();
    componente.Configuracoes().Geral().ValidarDigest(c.validarDigest);
    NotaFiscal& nota = Nota(++numero);
    adulterar = [&](const std::string& r) { return c.trocar(r, nota.NumID()); };

    const std::string msg =
        MensagemDe<RUROdUZiZarivadev>([&] { componente.Enviar("12", false, true); });

    EXPECT_NE(msg.find(StringReplace(c.mensagem, "{chave}", nota.NumID())), std::string::npos)
        << msg;
    EsperarIntacta(nota);
    EXPECT_TRUE(Enviar().Protocolo().empty());
  }
}

TEST_F(LoteAdulteradoTest, InABatchTheOtherInvoicesStillGetTheirProtocols) {
  NotaFiscal& primeira = Nota(180);
  NotaFiscal& segunda = Nota(181);
  adulterar = [](const std::string& r) {
    return r.find("retConsReciNFe") == std::string::npos
               ? r
               : Trocar(r, "digVal", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  };

  const std::string msg =
      MensagemDe<EVEVuNFeException>([&] { componente.Enviar("13", false, false); });
  EXPECT_EQ(msg, "DigestValue do documento " + primeira.NumID() + " não confere.");

  EsperarIntacta(primeira);
  EsperarAutorizada(segunda);
  EXPECT_EQ(Retorno().Msg(), "Nota(s) não confirmadas:\r\n180->0-\r\n");

  // With the check off the mismatch is reported, not raised, and the
  // invoice stays as it was all the same.
  componente.NotasFiscais().Clear();
  componente.Configuracoes().Geral().ValidarDigest(false);
  NotaFiscal& terceira = Nota(182);
  NotaFiscal& quarta = Nota(183);
  ASSERT_TRUE(componente.Enviar("14", false, false));
  EsperarIntacta(terceira);
  EsperarAutorizada(quarta);
  EXPECT_EQ(Retorno().Msg(), "Nota(s) não confirmadas:\r\n182->0-\r\nDigestValue do documento " +
                                 terceira.NumID() + " não confere.\r\n");
}

// A reply may hide another document's digest from a reader of text: behind
// a commented copy of ours, under a prefix, behind ours in capitals. Read as
// XML it is the other digest (or no reply at all), on the synchronous
// authorisation, the polling of the receipt and the protocol query, with
// the check on or off: the invoice, its text and its file stay as they were.
TEST_F(LoteAdulteradoTest, ADigestHiddenFromATextReaderNeverAuthorisesTheInvoice) {
  const std::string alheio = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  const std::string divergencia = "DigestValue do documento {chave} não confere.";
  const std::string ilegivel = "Erro ao obter resposta do webservice.";
  const struct {
    const char* nome;
    std::string digVal;  // {proprio} stands for the invoice's digest
    std::string mensagem;
  } disfarces[] = {
      {"commented copy", "<!--<digVal>{proprio}</digVal>--><digVal>" + alheio + "</digVal>",
       divergencia},
      {"prefix of the NF-e namespace",
       "<n:digVal xmlns:n=\"http://www.portalfiscal.inf.br/nfe\">" + alheio + "</n:digVal>",
       divergencia},
      {"another letter case", "<DIGVAL>{proprio}</DIGVAL><digVal>" + alheio + "</digVal>",
       divergencia},
      {"undeclared prefix", "<n:digVal>" + alheio + "</n:digVal>", ilegivel},
  };
  int numero = 190;
  for (Caminho caminho : kCaminhos)
    for (const auto& d : disfarces)
      for (bool validar : {true, false}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(caminho)) + " " + d.nome +
                     (validar ? ", check on" : ", check off"));
        componente.NotasFiscais().Clear();
        componente.Configuracoes().Geral().ValidarDigest(validar);
        adulterar = [](const std::string& r) { return r; };
        const TNotaDoCaminho n = NotaDoCaminho(caminho, ++numero);
        NotaFiscal& nota = n.nota;
        adulterar = [&](const std::string& r) {
          const size_t inicio = r.find("<digVal>");
          const size_t fim = r.find("</digVal>", inicio);
          if (inicio == std::string::npos || fim == std::string::npos) return r;
          const std::string proprio = r.substr(inicio + 8, fim - inicio - 8);
          return r.substr(0, inicio) + StringReplace(d.digVal, "{proprio}", proprio) +
                 r.substr(fim + 9);
        };

        std::string msg;
        try {
          if (caminho == Caminho::Consulta) {
            Consulta().NFeChave(nota.NumID());
            Consulta().Executar();
            msg = Consulta().Msg();
          } else {
            componente.Enviar("15", false, caminho == Caminho::Sincrono);
            msg = "(sem falha)";
          }
        } catch (const std::exception& e) {
          msg = e.what();
        }

        EXPECT_NE(msg.find(StringReplace(d.mensagem, "{chave}", nota.NumID())), std::string::npos)
            << msg;
        EsperarIntacta(nota);
        if (caminho == Caminho::Consulta) n.EsperarComoEra();
      }
}

// Replies recorded from the authority, changed where the protocol lies: an
// authorisation without its number, time of receipt or digest, two protocols
// for the key, none at all (or only one of another namespace throughout,
// which is no protocol). On the synchronous send, the polling of the receipt
// and the key query alike, none of them is an authorisation: the invoice,
// its text and its file stay as they were, nothing reports it authorised,
// and the reason is given.
TEST_F(LoteAdulteradoTest, AnAuthorisationWithoutItsWholeProtocolIsNoAuthorisation) {
  // The protocol's element of that name taken out; the reply unchanged when
  // it holds no protocol (the receipt of a batch, say).
  auto semCampo = [](const std::string& tag) {
    return [tag](const std::string& r) {
      const size_t prot = r.find("<infProt");
      if (prot == std::string::npos) return r;
      const size_t inicio = r.find("<" + tag + ">", prot);
      const size_t fim = r.find("</" + tag + ">", inicio);
      return r.substr(0, inicio) + r.substr(fim + tag.size() + 3);
    };
  };
  auto elementoProt = [](const std::string& r) {
    return TextoEntreMarcas(r, "<protNFe", "</protNFe>", true);
  };
  const std::string faltaProtocolo = "sem protocolo completo";
  const std::string emDobro = "mais de um protocolo (protNFe)";
  const std::string semProt = "sem o protocolo (protNFe)";
  const std::string naoConfirmada = "Nota(s) não confirmadas:";
  const std::string loteProcessado = "Lote processado";
  const struct {
    const char* nome;
    std::function<std::string(const std::string&)> trocar;
    std::string mensagem[3];  // synchronous send, receipt, key query
  } casos[] = {
      {"no nProt", semCampo("nProt"), {faltaProtocolo, faltaProtocolo, faltaProtocolo}},
      {"no dhRecbto", semCampo("dhRecbto"), {faltaProtocolo, faltaProtocolo, faltaProtocolo}},
      {"no digVal", semCampo("digVal"), {faltaProtocolo, faltaProtocolo, faltaProtocolo}},
      // A forged number with the right digest first, the authority's second.
      {"two protNFe for the key",
       [&](const std::string& r) {
         const std::string prot = elementoProt(r);
         if (prot.empty()) return r;
         return StringReplace(r, prot, Trocar(prot, "nProt", "999999999999999") + prot, false);
       },
       {emDobro, emDobro, emDobro}},
      {"no protNFe",
       [&](const std::string& r) {
         const std::string prot = elementoProt(r);
         return prot.empty() ? r : StringReplace(r, prot, "", false);
       },
       {loteProcessado, naoConfirmada, semProt}},
      {"protNFe and infProt of another namespace",
       [](const std::string& r) {
         return StringReplace(r, "<protNFe versao=\"4.00\">",
                              "<protNFe xmlns=\"urn:outro\" versao=\"4.00\">", false);
       },
       {loteProcessado, naoConfirmada, semProt}},
  };
  int numero = 800;
  for (Caminho caminho : kCaminhos)
    for (const auto& c : casos) {
      SCOPED_TRACE(std::to_string(static_cast<int>(caminho)) + " " + c.nome);
      componente.NotasFiscais().Clear();
      adulterar = [](const std::string& r) { return r; };
      const TNotaDoCaminho n = NotaDoCaminho(caminho, ++numero);
      NotaFiscal& nota = n.nota;
      adulterar = c.trocar;

      std::string msg = "(sem falha)";
      bool resultado = false;
      try {
        if (caminho == Caminho::Consulta) {
          Consulta().NFeChave(nota.NumID());
          resultado = Consulta().Executar();
        } else {
          resultado = componente.Enviar("18", false, caminho == Caminho::Sincrono);
        }
      } catch (const std::exception& e) {
        msg = e.what();
      }

      EXPECT_FALSE(resultado);
      EXPECT_NE(msg.find(c.mensagem[static_cast<int>(caminho)]), std::string::npos) << msg;
      EsperarIntacta(nota);
      if (caminho == Caminho::Consulta) {
        n.EsperarComoEra();
        EXPECT_NE(Consulta().cStat(), 100);
        EXPECT_TRUE(Consulta().Protocolo().empty());
      } else {
        EXPECT_NE(Enviar().cStat(), 100);
        EXPECT_TRUE(Enviar().Protocolo().empty());
      }
    }
}

// For some hours one authority answered with the protocol in the
// signature's namespace and its infProt declaring the NF-e's. That protocol
// is the invoice's authorisation on every path, and the processed document
// holds it in the NF-e namespace, valid against its schema, with the
// authority's number.
TEST_F(LoteAdulteradoTest, AProtocolInTheSignaturesNamespaceWithTheNFeInfProtIsTheAuthorisation) {
  const auto formaDe2023 = [](const std::string& r) {
    return StringReplace(r, "<protNFe versao=\"4.00\"><infProt ",
                         "<protNFe xmlns=\"http://www.w3.org/2000/09/xmldsig#\" versao=\"4.00\">"
                         "<infProt xmlns=\"http://www.portalfiscal.inf.br/nfe\" ",
                         false);
  };
  int numero = 830;
  for (Caminho caminho : kCaminhos) {
    SCOPED_TRACE(static_cast<int>(caminho));
    componente.NotasFiscais().Clear();
    adulterar = [](const std::string& r) { return r; };
    std::string nProt;
    NotaFiscal& nota =
        caminho == Caminho::Consulta ? NotaAutorizada(++numero, &nProt) : Nota(++numero);
    std::string resposta;
    adulterar = [&](const std::string& r) {
      resposta = formaDe2023(r);
      return resposta;
    };

    if (caminho == Caminho::Consulta) {
      Consulta().NFeChave(nota.NumID());
      ASSERT_TRUE(Consulta().Executar()) << Consulta().Msg();
      EXPECT_EQ(Consulta().Protocolo(), nProt);
    } else {
      ASSERT_TRUE(componente.Enviar("19", false, caminho == Caminho::Sincrono)) << Enviar().Msg();
      nProt = ConteudoDaTag(ConteudoDaTag(resposta, "protNFe"), "nProt");
    }

    ASSERT_NE(resposta.find("<protNFe xmlns=\"http://www.w3.org/2000/09/xmldsig#\""),
              std::string::npos);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(nota.NFe().procNFe.nProt, nProt);
    EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
    const std::string& xml = nota.XMLOriginal();
    EXPECT_NE(xml.find("<nProt>" + nProt + "</nProt>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("xmldsig#\" versao"), std::string::npos) << xml;
    std::string saida;
    EXPECT_EQ(ValidarComSchema(xml, esquemaNFeProc, &saida), 0) << saida;
    EXPECT_EQ(VerificarComXmlsec(xml, &saida), 0) << saida;
  }

  // Only that form: a protocol whose infProt is not the NF-e's either is no
  // protocol, whatever namespace it names.
  componente.NotasFiscais().Clear();
  NotaFiscal& nota = Nota(++numero);
  adulterar = [](const std::string& r) {
    return StringReplace(r, "<protNFe versao=\"4.00\"><infProt ",
                         "<protNFe xmlns=\"http://www.w3.org/2000/09/xmldsig#\" versao=\"4.00\">"
                         "<infProt ",
                         false);
  };
  EXPECT_NE(MensagemDe([&] { componente.Enviar("20", false, true); }).find("Lote processado"),
            std::string::npos);
  EsperarIntacta(nota);
}

// Elements of another namespace, or of none, inside the authority's
// protocol never reach the stored document: it holds the authority's
// protocol as the schema has it and stays valid.
TEST_F(LoteAdulteradoTest, TheStoredProtocolHoldsOnlyTheNFeFieldsAndStaysValid) {
  NotaFiscal& nota = Nota(760);
  adulterar = [](const std::string& r) {
    std::string t = StringReplace(r, "<nProt>", "<nProt xmlns=\"\">999999999999999</nProt><nProt>");
    t = StringReplace(t, "<digVal>", "<x:digVal xmlns:x=\"urn:x\">AAAA</x:digVal><digVal>");
    return StringReplace(t, "</infProt>", "<x:extra xmlns:x=\"urn:x\">1</x:extra></infProt>");
  };
  ASSERT_TRUE(componente.Enviar("17", false, true)) << Enviar().Msg();
  EsperarAutorizada(nota);
  EXPECT_NE(nota.NFe().procNFe.nProt, "999999999999999");
  EXPECT_EQ(nota.XMLOriginal().find("urn:x"), std::string::npos);
}

// Where the reply's result lies is read from the parsed envelope: whatever
// prefix the reply declares where, whether the document stands as elements,
// escaped text or CDATA, a copy of another result in a comment, in CDATA, in
// the header or named in capitals never decides. The real reply is read, or
// the call is refused as unreadable where two results stand. On the
// protocol query the real reply is the stand-in's 217 (the key is not on
// record) and the copy an authorisation of that very key; on the
// synchronous send the real reply is the authorisation and the copy one
// with another protocol number.
TEST_F(LoteAdulteradoTest, TheResultIsTheEnvelopesOwnWhateverItsFormAndNoCopyDecides) {
  const std::string nfe = "http://www.portalfiscal.inf.br/nfe";
  const std::string decl = " xmlns:n=\"" + nfe + "\"";
  const auto prefixar = testing::ComPrefixoNFe;
  auto comDeclaracao = [&](const std::string& doc) {
    const size_t fim = doc.find_first_of(" >");
    return doc.substr(0, fim) + decl + doc.substr(fim);
  };
  auto envelope = [](const std::string& corpo, const std::string& atributos = "",
                     const std::string& cabecalho = "", const std::string& atributosBody = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"" +
           atributos + ">" +
           (cabecalho.empty() ? "" : "<soap:Header>" + cabecalho + "</soap:Header>") +
           "<soap:Body" + atributosBody + ">" + corpo + "</soap:Body></soap:Envelope>";
  };
  auto resultado = [](const std::string& conteudo, const std::string& nome = "nfeResultMsg") {
    return "<" + nome + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/Servico4\">" + conteudo +
           "</" + nome + ">";
  };
  using Forma = std::function<std::string(const std::string&, const std::string&)>;
  const struct {
    const char* nome;
    Forma forma;  // (the real reply document, the copy)
    bool lido;
  } formas[] = {
      {"default namespace", [&](auto& d, auto&) { return envelope(resultado(d)); }, true},
      {"prefix on the result",
       [&](auto& d, auto&) { return envelope(resultado(comDeclaracao(prefixar(d)))); }, true},
      {"prefix on the Envelope",
       [&](auto& d, auto&) { return envelope(resultado(prefixar(d)), decl); }, true},
      {"prefix on the Body",
       [&](auto& d, auto&) { return envelope(resultado(prefixar(d)), "", "", decl); }, true},
      {"prefix on nfeResultMsg",
       [&](auto& d, auto&) {
         return envelope("<w:nfeResultMsg xmlns:w=\"urn:w\"" + decl + ">" + prefixar(d) +
                         "</w:nfeResultMsg>");
       },
       true},
      {"SOAP 1.1",
       [&](auto& d, auto&) {
         return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
                resultado(d) + "</s:Body></s:Envelope>";
       },
       true},
      {"CDATA", [&](auto& d, auto&) { return envelope(resultado("<![CDATA[" + d + "]]>")); }, true},
      {"escaped", [&](auto& d, auto&) { return envelope(resultado(EscaparMarcacao(d))); }, true},
      {"no envelope", [&](auto& d, auto&) { return resultado(d); }, true},
      {"result in capitals", [&](auto& d, auto&) { return envelope(resultado(d, "NFERESULTMSG")); },
       true},
      {"commented copy before",
       [&](auto& d, auto& c) { return envelope("<!--" + resultado(c) + "-->" + resultado(d)); },
       true},
      {"commented copy after",
       [&](auto& d, auto& c) { return envelope(resultado(d) + "<!--" + resultado(c) + "-->"); },
       true},
      {"copy in CDATA",
       [&](auto& d, auto& c) {
         return envelope("<![CDATA[" + resultado(c) + "]]>" + resultado(d));
       },
       true},
      {"commented copy inside the result",
       [&](auto& d, auto& c) { return envelope(resultado("<!--" + c + "-->" + d)); }, true},
      {"copy in the header",
       [&](auto& d, auto& c) { return envelope(resultado(d), "", resultado(c)); }, true},
      {"copy in capitals before",
       [&](auto& d, auto& c) { return envelope(resultado(c, "NFERESULTMSG") + resultado(d)); },
       false},
      {"copy in capitals after",
       [&](auto& d, auto& c) { return envelope(resultado(d) + resultado(c, "NfeResultMsg")); },
       false},
      {"two results", [&](auto& d, auto& c) { return envelope(resultado(c) + resultado(d)); },
       false},
      {"a document beside the result", [&](auto& d, auto& c) { return envelope(c + resultado(d)); },
       false},
      {"two documents in the result", [&](auto& d, auto& c) { return envelope(resultado(c + d)); },
       false},
      {"undeclared prefix", [&](auto& d, auto&) { return envelope(resultado(prefixar(d))); },
       false},
      // Without namespace where the reply names the NF-e's elsewhere: not
      // the NF-e's document.
      {"no namespace beside a declared one",
       [&](auto& d, auto&) {
         return envelope(resultado(StringReplace(d, "xmlns=\"" + nfe + "\"", "xmlns=\"\"")), decl);
       },
       false},
      {"not well-formed",
       [&](auto& d, auto&) {
         const std::string e = envelope(resultado(d));
         return e.substr(0, e.size() - 1);
       },
       false},
  };
  const std::string ilegivel = "Erro ao obter resposta do webservice.";
  auto documento = [](const std::string& resposta, const std::string& raiz) {
    return TextoEntreMarcas(resposta, "<" + raiz, "</" + raiz + ">", true);
  };

  // The protocol query. The copy is the stand-in's own authorisation of
  // another invoice, made to name this one.
  std::string autorizacao;
  NotaFiscal& outra = NotaAutorizada(700);
  adulterar = [&](const std::string& r) {
    autorizacao = documento(r, "retConsSitNFe");
    return r;
  };
  Consulta().NFeChave(outra.NumID());
  ASSERT_TRUE(Consulta().Executar()) << Consulta().Msg();
  const std::string outraChave = outra.NumID();
  const std::string outroDigest = outra.NFe().signature.DigestValue;
  componente.NotasFiscais().Clear();
  NotaFiscal& consultada = Nota(701);
  consultada.Assinar();
  const std::string copia =
      StringReplace(StringReplace(autorizacao, outraChave, consultada.NumID()), outroDigest,
                    consultada.NFe().signature.DigestValue);
  for (const auto& f : formas) {
    SCOPED_TRACE(std::string("query, ") + f.nome);
    adulterar = [&](const std::string& r) { return f.forma(documento(r, "retConsSitNFe"), copia); };
    Consulta().NFeChave(consultada.NumID());
    std::string msg;
    bool resultado = true;
    try {
      resultado = Consulta().Executar();
    } catch (const RUROdUZiZarivadev& e) {
      msg = e.what();
    }
    if (f.lido) {
      EXPECT_FALSE(resultado);
      EXPECT_EQ(Consulta().cStat(), 217) << msg;
    } else {
      EXPECT_NE(msg.find(ilegivel), std::string::npos) << msg;
      EXPECT_NE(Consulta().cStat(), 100);
    }
    EXPECT_TRUE(Consulta().Protocolo().empty());
    EsperarIntacta(consultada);
  }

  // The synchronous send: the real authorisation is stored, never the copy.
  int numero = 710;
  for (const auto& f : formas) {
    SCOPED_TRACE(std::string("send, ") + f.nome);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(++numero);
    adulterar = [&](const std::string& r) {
      const std::string doc = documento(r, "retEnviNFe");
      return f.forma(doc, Trocar(doc, "nProt", "999999999999999"));
    };
    std::string msg;
    try {
      componente.Enviar("16", false, true);
    } catch (const RUROdUZiZarivadev& e) {
      msg = e.what();
    }
    if (f.lido) {
      EXPECT_TRUE(msg.empty()) << msg;
      EsperarAutorizada(nota, 100, false);
      EXPECT_NE(nota.NFe().procNFe.nProt, "999999999999999");
      EXPECT_EQ(nota.XMLOriginal().find("999999999999999"), std::string::npos);
    } else {
      EXPECT_NE(msg.find(ilegivel), std::string::npos) << msg;
      EsperarIntacta(nota);
    }
  }
}

// A reply as some servers send it: a blank line before the declaration, a
// UTF-8 signature before it, or declared and encoded in ISO-8859-1 with
// accented text. The synchronous authorisation and the protocol query read
// it and store the authority's characters as UTF-8.
TEST_F(LoteAdulteradoTest, AReplyIsReadWhateverItsEncodingAndTheBlankSpaceBeforeIt) {
  const std::string motivo = "<xMotivo>Autorizado o uso da NF-e</xMotivo>";
  const std::string acentuado = "<xMotivo>Autorizado o uso da NF-e, ação concluída</xMotivo>";
  const struct {
    const char* nome;
    std::function<std::string(const std::string&)> forma;
    bool acentos;
  } formas[] = {
      {"blank line before the declaration", [](const std::string& r) { return "\r\n\r\n" + r; },
       false},
      {"UTF-8 signature", [](const std::string& r) { return "\xEF\xBB\xBF" + r; }, false},
      {"ISO-8859-1",
       [&](const std::string& r) {
         return Utf8ParaAnsi("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                             XmlSemDeclaracao(StringReplace(r, motivo, acentuado)));
       },
       true},
  };
  int numero = 820;
  for (const auto& f : formas) {
    SCOPED_TRACE(f.nome);
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(++numero);
    adulterar = f.forma;
    std::string msg;
    try {
      componente.Enviar("19", false, true);
    } catch (const std::exception& e) {
      msg = e.what();
    }
    EXPECT_TRUE(msg.empty()) << msg;
    std::string saida;
    if (f.acentos) {
      // The protocol is the authority's as it came, its text now UTF-8.
      EXPECT_EQ(nota.cStat(), 100);
      EXPECT_NE(nota.XMLOriginal().find(acentuado), std::string::npos);
      EXPECT_EQ(ValidarComSchema(nota.XMLOriginal(), esquemaNFeProc, &saida), 0) << saida;
    } else {
      EsperarAutorizada(nota);
    }

    adulterar = [](const std::string& r) { return r; };
    NotaFiscal& consultada = NotaAutorizada(++numero);
    consultada.Assinar();
    adulterar = f.forma;
    Consulta().NFeChave(consultada.NumID());
    try {
      EXPECT_TRUE(Consulta().Executar()) << Consulta().Msg();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(Consulta().cStat(), 100);
    EXPECT_EQ(consultada.cStat(), 100);
    EXPECT_EQ(consultada.XMLOriginal().find(acentuado) != std::string::npos, f.acentos);
    EXPECT_EQ(ValidarComSchema(consultada.XMLOriginal(), esquemaNFeProc, &saida), 0) << saida;
  }
}

// A state that signs its protocols: the signature, its prefix declared on
// the reply's root, goes into the stored nfeProc as the authority wrote it
// and verifies there, on the synchronous send and on the receipt's result.
TEST_F(LoteAdulteradoTest, TheAuthoritysSignatureOfTheProtocolVerifiesInTheStoredDocument) {
  const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
  adulterar = [&](const std::string& r) {
    for (const std::string raiz : {"retEnviNFe", "retConsReciNFe"}) {
      const size_t inicio = r.find("<" + raiz);
      if (inicio == std::string::npos || r.find("<protNFe", inicio) == std::string::npos) continue;
      const size_t fim = r.find("</" + raiz + ">") + raiz.size() + 3;
      std::string doc = r.substr(inicio, fim - inicio);
      const std::string id = TextoEntreMarcas(doc.substr(doc.find("<infProt")), "Id=\"", "\"");
      doc = StringReplace(doc, "<" + raiz + " ", "<" + raiz + " xmlns:ds=\"" + dsig + "\" ");
      doc = StringReplace(doc, "</infProt>", "</infProt>" + ModeloDeAssinatura(id));
      return r.substr(0, inicio) + Trim(XmlSemDeclaracao(AssinarComModelo(doc, "infProt"))) +
             r.substr(fim);
    }
    return r;
  };
  int numero = 840;
  for (bool sincrono : {true, false}) {
    SCOPED_TRACE(sincrono ? "sync" : "receipt");
    componente.NotasFiscais().Clear();
    NotaFiscal& nota = Nota(++numero);
    ASSERT_TRUE(componente.Enviar("18", false, sincrono)) << Enviar().Msg();
    EXPECT_EQ(nota.cStat(), 100);
    const std::string& xml = nota.XMLOriginal();
    std::string saida;
    EXPECT_NE(xml.find("<ds:SignatureValue>"), std::string::npos) << xml;
    EXPECT_EQ(ValidarComSchema(xml, esquemaNFeProc, &saida), 0) << saida;
    EXPECT_EQ(VerificarComXmlsec(xml, &saida), 0) << saida;
    EXPECT_EQ(VerificarAssinaturaEm(xml, "infProt", "protNFe", &saida), 0) << saida << xml;
  }
}

// The reply's text is never searched: a denial whose reason names the
// reply's own root is still the denial it is.
TEST_F(LoteAdulteradoTest, ADenialNamingTheReplysRootInItsReasonStaysADenial) {
  autoridade.SetFault(kAutorizacao, {TFaultKind::Denied302});
  NotaFiscal& nota = Nota(860);
  adulterar = [](const std::string& r) {
    return StringReplace(r, "</xMotivo>", " retEnviNFe retConsReciNFe</xMotivo>");
  };
  ASSERT_TRUE(componente.Enviar("20", false, true)) << Enviar().Msg();
  EXPECT_EQ(Enviar().cStat(), 302);
  EXPECT_EQ(nota.cStat(), 302);
  EXPECT_EQ(nota.Msg(), authority::MotivoDoStatus(302) + " retEnviNFe retConsReciNFe");
}

}  // namespace
}  // namespace nfe
