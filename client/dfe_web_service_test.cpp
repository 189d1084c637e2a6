// The call frame, through the status service, against the tax-authority
// stand-in over HTTPS: saved files, faulty replies, transport failures, the
// certificate check, the application's transport and resend hooks, the
// fiscal integrator.
#include "client/dfe_web_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "client/administrar_csc.h"
#include "client/consulta_cadastro.h"
#include "client/distribuicao_dfe.h"
#include "client/nfe_status_servico.h"
#include "client/testing/autoridade_de_teste.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "security/testing/integrador_simulado.h"
#include "security/testing/porta_loopback.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;
using authority::TFaultKind;
using testing::MensagemDe;
using testing::TPortaFechada;
using testing::TRelogioParado;

// Key under which the authority's faults and URLs are looked up (SetFault, ServiceUrl) for the
// status service.
const std::string kStatus = "NFeStatusServico4";
// Prefix of every error the status service raises; the tests compare whole messages as this prefix
// plus the specific part.
const std::string kErroStatus =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";

// Every test uses the inherited componente, autoridade, pasta and log; Status() reaches the status
// service through componente's WebServices each time it is called.
class WebServiceTest : public testing::AutoridadeTest {
 protected:
  TNFeStatusServico& Status() { return componente.WebServices().StatusServico(); }

  // Names of the files in the save folder, sorted.
  std::vector<std::string> Salvos(const std::string& pastaSalvos) const {
    std::vector<std::string> nomes;
    // Only names matching *.xml count, reduced to the bare file name so they compare with the
    // expected lists.
    for (const std::string& a : ListarArquivos(pastaSalvos + "*.xml"))
      nomes.push_back(fs::path(a).filename().string());
    // Sorting makes the comparison independent of the order the folder is listed in.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }
};

TEST_F(WebServiceTest, EachCallSavesFourOwnerOnlyFilesSharingOnePrefix) {
  TConfiguracoesNFe& c = componente.Configuracoes();
  const std::string salvos = pasta + "salvos/";
  c.Arquivos().PathSalvar(salvos);
  // With both save switches off, the call must not even create the save folder.
  c.Geral().Salvar(false);
  c.WebServices().Salvar(false);
  ASSERT_TRUE(Status().Executar());
  EXPECT_FALSE(PastaExiste(salvos));

  c.Geral().Salvar(true);
  c.WebServices().Salvar(true);
  // The frozen clock fixes the file prefix: 2026-12-12 09:08:07 becomes "20261212090807-", the
  // yyyymmddhhnnss form plus a dash.
  TRelogioParado relogio(EncodeDateTime(2026, 12, 12, 9, 8, 7, 0));
  ASSERT_TRUE(Status().Executar());
  const std::string p = "20261212090807-";
  // Four files per call: request and reply, each as the bare document and as the SOAP envelope;
  // after sorting, the "ped-" names come first.
  ASSERT_EQ(Salvos(salvos), (std::vector<std::string>{p + "ped-sta-soap.xml", p + "ped-sta.xml",
                                                      p + "sta-soap.xml", p + "sta.xml"}));
  for (const std::string& nome : Salvos(salvos)) {
    struct stat st {};
    ASSERT_EQ(stat((salvos + nome).c_str(), &st), 0);
    // Only the permission bits are compared, and they must be exactly 0600: read and write for the
    // owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << nome;
  }
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The unsigned request is saved behind the UTF-8 declaration, as it went out.
  EXPECT_EQ(LerArquivo(salvos + p + "ped-sta.xml"), declaracao + Status().DadosMsg());
  // The saved envelope is byte for byte what the authority received.
  EXPECT_EQ(LerArquivo(salvos + p + "ped-sta-soap.xml"), autoridade.Exchanges().back().request);
  // The reply document gets the declaration prepended; its envelope is saved raw and equals the
  // bytes the authority sent.
  EXPECT_EQ(LerArquivo(salvos + p + "sta.xml"), declaracao + Status().RetWS());
  EXPECT_EQ(LerArquivo(salvos + p + "sta-soap.xml"), Status().RetornoWS());
  EXPECT_EQ(Status().RetornoWS(), autoridade.Exchanges().back().reply);
}

TEST_F(WebServiceTest, ARelativeSaveFolderIsTheProgramsNotTheCurrentOne) {
  TConfiguracoesNFe& c = componente.Configuracoes();
  // The pid makes the folder name unique per process, so parallel runs do not share it.
  const std::string relativa = "salvos-" + std::to_string(getpid());
  c.Arquivos().PathSalvar(relativa);
  c.WebServices().Salvar(true);
  const fs::path antes = fs::current_path();
  // The current directory is moved to pasta for the call only and restored before any check, so a
  // failing check cannot leave it changed.
  fs::current_path(pasta);
  const bool ok = Status().Executar();
  fs::current_path(antes);
  const std::string doPrograma = PastaDoPrograma() + relativa + "/";
  const auto salvos = Salvos(doPrograma);
  // The folder is removed before the checks, so it is cleaned up even when they fail.
  fs::remove_all(doPrograma);
  EXPECT_TRUE(ok);
  EXPECT_EQ(salvos.size(), 4u);
  // Nothing may appear under the directory that was current during the call.
  EXPECT_FALSE(fs::exists(pasta + relativa));
}

TEST_F(WebServiceTest, UnreadableRepliesRaiseTheServiceErrorWithTheRawReply) {
  componente.Configuracoes().WebServices().Salvar(true);
  for (TFaultKind falha :
       {TFaultKind::NoResultElement, TFaultKind::NonXmlResult, TFaultKind::WrongRoot,
        TFaultKind::HtmlPage200, TFaultKind::EmptyBody200}) {
    // Faults, exchanges and log are reset on each pass, so index 0 and the log count refer to this
    // reply only.
    autoridade.ClearFaults();
    autoridade.ClearExchanges();
    autoridade.SetFault(kStatus, {falha});
    log.clear();
    // MensagemDe runs the call and returns the text of the raised RUROdUZiZarivadev; the resend
    // test shows it gives "(nada)" when nothing is raised.
    const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); });
    const std::string bruta = autoridade.Exchanges().at(0).reply;
    const std::string nome = authority::FaultKindName(falha);
    // The raw reply is appended after a CRLF only when non-empty; for EmptyBody200 the message
    // ends with the fixed text.
    EXPECT_EQ(erro, kErroStatus + "Erro ao obter resposta do webservice." +
                        (bruta.empty() ? "" : "\r\n" + bruta))
        << nome;
    // No reply was read, so the status code stays 0.
    EXPECT_EQ(Status().cStat(), 0) << nome;
    // Start, summary, error: the monitor's log parser sees all three.
    ASSERT_EQ(log.size(), 3u) << nome;
    EXPECT_EQ(log[0], "Inicio TNFeStatusServico");
    // The summary line is still logged for a failed call, with code 0.
    EXPECT_NE(log[1].find("Status Código: 0\r\n"), std::string::npos) << nome;
    EXPECT_EQ(log[2], "ERRO: " + erro);
    EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  }
  // The raw reply of the last one was kept for support.
  const auto soap =
      ListarArquivos(componente.Configuracoes().Arquivos().PathSalvar() + "*-sta-soap.xml");
  EXPECT_FALSE(soap.empty());
}

TEST_F(WebServiceTest, AReplyDocumentStraightInTheBodyIsReadLikeOneInTheResultElement) {
  // Some older services answer without the result element.
  autoridade.SetFault(kStatus, {TFaultKind::ReplyInBody});
  ASSERT_TRUE(Status().Executar()) << Status().Msg();
  EXPECT_EQ(Status().cStat(), 107);
  const std::string bruta = autoridade.Exchanges().at(0).reply;
  // Proves the fault took effect: the raw reply really has no Result element.
  EXPECT_EQ(bruta.find("Result"), std::string::npos) << bruta;
  EXPECT_EQ(Status().RetWS().rfind("<retConsStatServ", 0), 0u) << Status().RetWS();
  // Another service's document there is no reply of this one.
  componente.OnTransmit = [](const std::string&, const std::string&, const std::string&,
                             const std::string&, std::string& resposta, int&, int&) {
    resposta =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<retConsSitNFe versao=\"4.00\"><cStat>100</cStat></retConsSitNFe>"
        "</soap:Body></soap:Envelope>";
  };
  EXPECT_NE(MensagemDe<RUROdUZiZarivadev>([&] {
              Status().Executar();
            }).find("Erro ao obter resposta do webservice."),
            std::string::npos);
}

// A reply far larger than any real one is read whole; one above the bound
// is refused, named by its size and not repeated.
TEST_F(WebServiceTest, ABigReplyIsReadAndOneAboveTheBoundIsRefusedByItsSize) {
  // 11u << 20 is 11 MiB of 'x' in xObs, which must come back at exactly that length.
  autoridade.Options().xObs = std::string(11u << 20, 'x');
  ASSERT_TRUE(Status().Executar()) << Status().Msg();
  EXPECT_EQ(Status().cStat(), 107);
  EXPECT_EQ(Status().xObs().size(), 11u << 20);

  // A valid reply padded with kTamanhoMaximoResposta spaces is always longer than that bound.
  const std::string grande = Status().RetornoWS() + std::string(kTamanhoMaximoResposta, ' ');
  componente.OnTransmit = [&](const std::string&, const std::string&, const std::string&,
                              const std::string&, std::string& resposta, int&,
                              int&) { resposta = grande; };
  const std::string msg = MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); });
  EXPECT_NE(msg.find("Erro ao obter resposta do webservice."), std::string::npos);
  // The message names the reply's size in bytes; staying under 1000 characters shows the oversized
  // body is not echoed.
  EXPECT_NE(msg.find(std::to_string(grande.size()) + " bytes"), std::string::npos)
      << msg.substr(0, 300);
  EXPECT_LT(msg.size(), 1000u);
}

TEST_F(WebServiceTest, TransportFailuresReachTheCallerUnchangedInsideTheServiceError) {
  // TPortaFechada supplies a URL on which nothing answers, and the services file points the status
  // service at it.
  TPortaFechada fechada;
  EscreverArquivoServicos({"[NFCe_SP_H]", "NfeStatusServico_4.00=" + fechada.Url()});
  // The transport error arrives whole: internal code, HTTP code 0, URL and the code's text, each
  // ending in CRLF, after the service prefix.
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); }),
            kErroStatus + "Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: " + fechada.Url() +
                "\r\nErro: 12029 - Conexão com o Servidor falhou\r\n");
  // The log's last line is the same error behind "ERRO: ".
  EXPECT_EQ(log.back().rfind("ERRO: " + kErroStatus + "Erro Interno: 12029\r\n", 0), 0u);
}

TEST_F(WebServiceTest, ATimeOutReachesTheCallerInsideTheServiceError) {
  componente.Configuracoes().WebServices().TimeOut(300);
  // The Delay fault holds the answer while the configured TimeOut(300) runs out, so the call fails
  // with code 12002.
  autoridade.SetFault(kStatus, {TFaultKind::Delay});
  const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); });
  EXPECT_EQ(erro.rfind(kErroStatus + "Erro Interno: 12002\r\n", 0), 0u) << erro;
  EXPECT_NE(erro.find("\r\nErro: 12002 - TimeOut de Requisição"), std::string::npos) << erro;
}

TEST_F(WebServiceTest, AnExpiredCertificateStopsTheCallBeforeAnythingIsSent) {
  const TDateTime vencimento = componente.SSL().CertDataVenc();
  int chamadasDoErro = 0;
  componente.OnTransmitError = [&](int, int, const std::string&, const std::string&,
                                   const std::string&, bool&, bool&) { ++chamadasDoErro; };
  // The clock is set past the certificate's expiry date.
  TRelogioParado relogio(vencimento + 1);
  const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); });
  // The message carries the expiry date as dd/mm/yyyy.
  EXPECT_EQ(erro, kErroStatus + "Data de Validade do Certificado já expirou: " +
                      FormatDateTime("dd/mm/yyyy", vencimento));
  // No exchange and no OnTransmitError call: the check runs before any transport is tried.
  EXPECT_TRUE(autoridade.Exchanges().empty());
  EXPECT_EQ(chamadasDoErro, 0);

  // Told not to check, the call goes out (the server judges by its own clock).
  componente.Configuracoes().Certificados().VerificarValidade(false);
  EXPECT_TRUE(Status().Executar());
  EXPECT_EQ(autoridade.Exchanges().size(), 1u);
}

TEST_F(WebServiceTest, OnTransmitErrorMayResendABoundedNumberOfTimesOrTakeTheFailure) {
  struct {
    int chamadas = 0;
    int http = -1, interno = -1;
    bool retentar = false, tratado = false;
  } h;
  // The handler records the codes it was given and checks that URL, data and action are the
  // service's own envelope, URL and action.
  componente.OnTransmitError = [&](int HttpError, int InternalError, const std::string& URL,
                                   const std::string& Dados, const std::string& Acao,
                                   bool& Retentar, bool& Tratado) {
    ++h.chamadas;
    h.http = HttpError;
    h.interno = InternalError;
    EXPECT_EQ(URL, autoridade.ServiceUrl(kStatus));
    EXPECT_EQ(Dados, Status().EnvelopeSoap());
    EXPECT_EQ(Acao, Status().SoapAction());
    // Gives up by itself after ten, so a missing limit fails instead of hanging.
    Retentar = h.retentar && h.chamadas <= 10;
    Tratado = h.tratado;
  };
  TConfiguracoesNFe& c = componente.Configuracoes();
  // Case walk-through: maximum 3 with every send failing gives 1 + 3 = 4 sends, maximum 1 gives 2,
  // failing only the first send gives 2 sends and success.
  const struct {
    int maximo;
    int falhas;  // 0: every call fails; n: only the n-th
    bool retentar, tratado;
    int envios;
    bool sucesso;
    // Empty for the success case, whose text is not checked against a prefix.
    const char* erro;  // start of the raised text after the service's own
  } casos[] = {
      // A handler that always asks again gets the configured number of resends.
      {3, 0, true, false, 4, false, "Erro Interno: 12030\r\n"},
      {1, 0, true, false, 2, false, "Erro Interno: 12030\r\n"},
      {3, 1, true, false, 2, true, ""},
      // Taken as handled: the call goes on without a reply.
      {3, 0, false, true, 1, false, "Erro ao obter resposta do webservice."},
      {3, 0, false, false, 1, false, "Erro Interno: 12030\r\n"},
  };
  for (const auto& k : casos) {
    autoridade.ClearFaults();
    // Call counts are reset so that "only the n-th" counts from this case's first send.
    autoridade.ResetCallCounts();
    autoridade.ClearExchanges();
    // CloseBeforeAnswer drops the connection before answering; n = 0 applies it to every call.
    autoridade.SetFault(kStatus, {TFaultKind::CloseBeforeAnswer, k.falhas});
    c.WebServices().MaximoRetentativas(k.maximo);
    h.chamadas = 0;
    h.retentar = k.retentar;
    h.tratado = k.tratado;
    bool sucesso = false;
    const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { sucesso = Status().Executar(); });
    // The maximum is printed with a failure to tell the cases apart.
    EXPECT_EQ(autoridade.Exchanges().size(), static_cast<size_t>(k.envios)) << k.maximo;
    EXPECT_EQ(sucesso, k.sucesso);
    if (k.sucesso) {
      EXPECT_EQ(erro, "(nada)");
    } else {
      EXPECT_EQ(erro.rfind(kErroStatus + k.erro, 0), 0u) << erro;
    }
    // For this fault the handler always sees HTTP 0 and internal code 12030.
    EXPECT_EQ(h.http, 0);
    EXPECT_EQ(h.interno, 12030);
  }
}

TEST_F(WebServiceTest, TheApplicationsTransportTakesThePlaceOfHttps) {
  struct {
    std::string dados, url, acao, mime;
  } visto;
  int interno = 0;
  componente.OnTransmit = [&](const std::string& Dados, const std::string& URL,
                              const std::string& Acao, const std::string& Mime,
                              std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode) {
    // The handler receives the envelope, URL and action the HTTPS path would use, and an empty
    // MIME type.
    visto = {Dados, URL, Acao, Mime};
    Resposta =
        "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
        "<nfeResultMsg><retConsStatServ versao=\"4.00\"><tpAmb>2</tpAmb><cStat>107"
        "</cStat><xMotivo>Servi&#231;o em Opera&#231;&#227;o</xMotivo><cUF>35</cUF>"
        "</retConsStatServ></nfeResultMsg></env:Body></env:Envelope>";
    HTTPResultCode = 200;
    InternalErrorCode = interno;
  };
  EXPECT_TRUE(Status().Executar());
  // Character references in the reply are decoded when xMotivo is read.
  EXPECT_EQ(Status().xMotivo(), "Serviço em Operação");
  EXPECT_EQ(visto.dados, Status().EnvelopeSoap());
  EXPECT_EQ(visto.url, autoridade.ServiceUrl(kStatus));
  EXPECT_EQ(visto.acao, Status().SoapAction());
  EXPECT_EQ(visto.mime, "");
  // No exchange reaches the authority while the handler is set.
  EXPECT_TRUE(autoridade.Exchanges().empty());

  // A non-zero internal code from the handler fails the call even though its reply is valid.
  interno = 5;
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); }),
            kErroStatus + "Erro ao Transmitir");
}

TEST_F(WebServiceTest, OlderLayoutsSendTheHeaderAndTheTableMayDropTheAction) {
  std::string envelope;
  std::string acao = "(nenhuma)";
  componente.OnTransmit = [&](const std::string& Dados, const std::string&, const std::string& Acao,
                              const std::string&, std::string& Resposta, int&, int&) {
    envelope = Dados;
    acao = Acao;
    // A bare result element without an envelope is enough for this reply to be read.
    Resposta = "<nfeResultMsg><retConsStatServ><cStat>107</cStat></retConsStatServ></nfeResultMsg>";
  };
  // The NFCe_SP_H section names SOAP_TESTE as its action section, and that section maps the
  // service to "*".
  EscreverArquivoServicos({"[NFCe_SP_H]", "SoapAction=SOAP_TESTE",
                           "NfeStatusServico_3.10=" + autoridade.ServiceUrl(kStatus),
                           "[SOAP_TESTE]", "NfeStatusServico_3.10=*"});
  // Layout 3.10 selects the older service, whose envelope carries the nfeCabecMsg header with cUF
  // and versaoDados.
  componente.Configuracoes().Geral().VersaoDF(TpcnVersaoDF::ve310);
  ASSERT_TRUE(Status().Executar());
  const std::string servico = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
  EXPECT_NE(envelope.find("<soap12:Header><nfeCabecMsg xmlns=\"" + servico +
                          "\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"
                          "</soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"" +
                          servico + "\">"),
            std::string::npos)
      << envelope;
  // Below 4.00 the action is the namespace itself, whatever the table says.
  EXPECT_EQ(acao, servico);
  // The header is the call's own: the next call starts from the default.
  EXPECT_EQ(Status().HeaderElement(), "nfeCabecMsg");

  // Layout 4.00 against the table's "*": sent without an action at all.
  componente.OnTransmit = nullptr;
  // A fresh component copies the configuration and is pointed at its own services file, which maps
  // 4.00 to "*".
  TVEVuNFe outro;
  TConfiguracoesNFe& c = outro.Configuracoes();
  c.Assign(componente.Configuracoes());
  c.WebServices().Params({});
  c.Geral().VersaoDF(TpcnVersaoDF::ve400);
  const std::string arquivo = pasta + "outro.ini";
  testing::GravarArquivoTeste(arquivo,
                              "[NFCe_SP_H]\r\nSoapAction=SOAP_TESTE\r\n"
                              "NfeStatusServico_4.00=" +
                                  autoridade.ServiceUrl(kStatus) +
                                  "\r\n[SOAP_TESTE]\r\nNfeStatusServico_4.00=*\r\n");
  c.Arquivos().IniServicos(arquivo);
  ASSERT_TRUE(outro.WebServices().StatusServico().Executar());
  EXPECT_EQ(outro.WebServices().StatusServico().VersaoServico(), "4.00");
  // With "*" at layout 4.00 the authority received an empty action, and the call still succeeded.
  EXPECT_EQ(autoridade.Exchanges().back().action, "");
  EXPECT_EQ(autoridade.Exchanges().back().cStat, "107");
}

TEST_F(WebServiceTest, TheSummaryIsShownOnlyWhenAskedForAndNotTakenByTheLog) {
  std::vector<std::string> mostrado;
  // Captures what would be shown to the user instead of opening a message box.
  UiHooks().MostrarMensagem = [&](const std::string& texto) { mostrado.push_back(texto); };
  struct TSemCaixa {
    // The destructor clears the hook even when an ASSERT leaves the test early.
    ~TSemCaixa() { UiHooks().MostrarMensagem = nullptr; }
  } semCaixa;
  bool tratar = false;
  componente.OnGerarLog = [&](const std::string&, bool& Tratado) { Tratado = tratar; };
  TWebServicesConf& ws = componente.Configuracoes().WebServices();
  const struct {
    bool visualizar, tratar;
    size_t mostrados;
  } casos[] = {{false, false, 0}, {true, true, 0}, {true, false, 1}};
  for (const auto& c : casos) {
    mostrado.clear();
    ws.Visualizar(c.visualizar);
    tratar = c.tratar;
    ASSERT_TRUE(Status().Executar());
    ASSERT_EQ(mostrado.size(), c.mostrados);
    if (c.mostrados) {
      // The shown text is the service's summary, which starts with the layout line.
      EXPECT_EQ(mostrado[0].rfind("Versão Layout: 4.00 \r\n", 0), 0u);
    }
  }
}

// Spaces around a key are tolerated; a key of another model and the empty key give the configured
// model, NFC-e in this fixture.
TEST_F(WebServiceTest, ModelOfAKeyOrTheConfiguredOne) {
  const struct {
    const char* chave;
    TpcnModeloDF modelo;
  } casos[] = {
      {" 35261212345678000195550010000000011000000015 ", TpcnModeloDF::moNFe},
      {"35261212345678000195650010000000011000000015", TpcnModeloDF::moNFCe},
      {"35261212345678000195570010000000011000000015", TpcnModeloDF::moNFCe},  // a CT-e
      {"", TpcnModeloDF::moNFCe},
  };
  for (const auto& c : casos)
    EXPECT_EQ(Status().ModeloDaChaveOuPadrao(c.chave), c.modelo) << c.chave;
}

TEST_F(WebServiceTest, PreparationFailuresLeaveAfterTheStartLineWithoutSending) {
  // The services file has a URL for another service only, so finding the status URL fails.
  EscreverArquivoServicos({"[NFCe_SP_H]", "NfeConsultaProtocolo_4.00=https://127.0.0.1:1/x"});
  const std::string erro = MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); });
  // The call is refused before sending, after the start line is logged, and the component returns
  // to idle.
  EXPECT_EQ(erro.rfind("URL para o serviço \"NfeStatusServico\" não encontrada", 0), 0u) << erro;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Inicio TNFeStatusServico");
  EXPECT_EQ(componente.Status(), TStatusVEVuNFe::stIdle);
  EXPECT_TRUE(autoridade.Exchanges().empty());
}

TEST_F(WebServiceTest, TheFiscalIntegratorCarriesNFCeCalls) {
  testing::TPastaTemporaria entrada, saida;
  TVEVuIntegrador integrador;
  integrador.PastaInput(entrada.Caminho());
  integrador.PastaOutput(saida.Caminho());
  // Attaching the integrator routes this NFC-e call through its folders instead of HTTPS.
  componente.Integrador(&integrador);
  const std::string resposta =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
      "<nfeResultMsg><retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>"
      "</nfeResultMsg></soap:Body></soap:Envelope>";
  // The simulated reply is pipe-separated with the Base64 envelope in its seventh field; the tests
  // below show shorter forms.
  std::string retorno = "a|b|c|d|e|f|" + CodificarBase64(resposta);
  testing::TIntegradorSimulado simulado(
      integrador.ComandoIntegrador(),
      [&](const std::string& comando) {
        // The simulated integrator answers each command it finds with this reply and the fixed
        // date.
        return testing::RespostaDoIntegrador(
            testing::SessaoDoComando(comando), "AP",
            "<Resposta><retorno>" + retorno + "</retorno></Resposta>");
      },
      EncodeDateTime(2026, 12, 12, 15, 30, 45, 0));

  EXPECT_TRUE(Status().Executar());
  EXPECT_TRUE(autoridade.Exchanges().empty());
  ASSERT_EQ(simulado.ComandosRespondidos().size(), 1u);
  const std::string comando = simulado.ComandosRespondidos()[0];
  // The command names the NFCE component and the service method, and passes version, state code
  // and the Base64 envelope as parameters.
  EXPECT_NE(comando.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\">"),
            std::string::npos)
      << comando;
  EXPECT_NE(comando.find("<Nome>versaoDados</Nome><Valor>4.00</Valor>"), std::string::npos);
  EXPECT_NE(comando.find("<Nome>cUF</Nome><Valor>35</Valor>"), std::string::npos);
  EXPECT_NE(comando.find("<Nome>dados</Nome><Valor>" + CodificarBase64(Status().EnvelopeSoap())),
            std::string::npos);

  // A three-field reply is raised with its third field as the text.
  retorno = "a|b|Sessão expirada";
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); }),
            kErroStatus + "Sessão expirada");
  // Two fields is too short and is reported as an invalid reply.
  retorno = "a|b";
  EXPECT_EQ(MensagemDe<RUROdUZiZarivadev>([&] { Status().Executar(); }),
            kErroStatus + "Resposta do Integrador inválida");

  // An NF-e never goes through it.
  componente.Configuracoes().Geral().ModeloDF(TpcnModeloDF::moNFe);
  EscreverArquivoServicos(
      {"[NFe_SP_H]", "NfeStatusServico_4.00=" + autoridade.ServiceUrl(kStatus)});
  componente.Integrador(nullptr);
  TVEVuNFe nfe;
  nfe.Configuracoes().Assign(componente.Configuracoes());
  nfe.Configuracoes().WebServices().Params({});
  nfe.Integrador(&integrador);
  EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
  EXPECT_EQ(autoridade.Exchanges().size(), 1u);
  EXPECT_EQ(nfe.Integrador(), &integrador);
  // The three commands are the three NFC-e calls above; the NF-e call added none.
  EXPECT_EQ(simulado.ComandosRespondidos().size(), 3u);
}

// Every service reads its reply from the parsed envelope, so each reads the
// stand-in's real answer also with the NF-e namespace under a prefix
// declared on the Envelope, and with the reply document sent in CDATA.
TEST_F(WebServiceTest, EveryServiceReadsAPrefixedReplyAndOneInCdata) {
  std::vector<std::string> linhas = ServicosDaAutoridade();
  linhas.push_back("NfeConsultaCadastro_4.00=" + autoridade.ServiceUrl("CadConsultaCadastro4"));
  linhas.push_back("AdministrarCSCNFCe_1.00=" + autoridade.ServiceUrl("CscNFCe"));
  linhas.push_back("[NFe_AN_H]");
  linhas.push_back("NFeDistribuicaoDFe_1.01=" + autoridade.ServiceUrl("NFeDistribuicaoDFe"));
  EscreverArquivoServicos(linhas);
  // The ampersand in the name checks that text is decoded when read from the reply.
  autoridade.Options().taxpayers = {{"11222333000181", "111222333444", "EMPRESA & CIA", "SP"}};
  const std::string nfe = "http://www.portalfiscal.inf.br/nfe";
  enum class Forma { Simples, Prefixo, Cdata };
  Forma forma = Forma::Simples;
  // The rewrite takes the first "<ret" after soap:Body; its root name runs up to the first space,
  // so the root must carry an attribute, and the end index lands just after the close tag.
  testing::AlterarRespostas(componente, [&](std::string resposta) {
    // The reply document (retConsStatServ, retConsCad, ...) inside its result.
    const size_t doc = resposta.find("<ret", resposta.find("<soap:Body"));
    const std::string raiz = resposta.substr(doc + 1, resposta.find(' ', doc) - doc - 1);
    // Example: for root retConsStatServ (15 characters), adding 15 + 3 moves past
    // "</retConsStatServ>".
    const size_t fimDoc = resposta.find("</" + raiz + ">", doc) + raiz.size() + 3;
    std::string documento = resposta.substr(doc, fimDoc - doc);
    if (forma == Forma::Cdata) {
      documento = "<![CDATA[" + documento + "]]>";
    } else if (forma == Forma::Prefixo) {
      documento = testing::ComPrefixoNFe(documento);
    }
    resposta = resposta.substr(0, doc) + documento + resposta.substr(fimDoc);
    // The prefix form declares xmlns:n on the Envelope, so the document only resolves through the
    // envelope's declaration.
    if (forma == Forma::Prefixo)
      resposta = StringReplace(resposta, "<soap:Envelope ", "<soap:Envelope xmlns:n=\"" + nfe + "\" ");
    return resposta;
  });
  const struct {
    const char* servico;
    std::function<int()> chamar;  // the status code read
    int cStat;
  } servicos[] = {
      {"status", [&] { Status().Executar(); return Status().cStat(); }, 107},
      {"registry",
       [&] {
         TNFeConsultaCadastro& c = componente.WebServices().ConsultaCadastro();
         c.UF("SP");
         c.CNPJ("11222333000181");
         c.Executar();
         EXPECT_EQ(c.RetConsCad().InfCad()[0].xNome, "EMPRESA & CIA");
         return c.cStat();
       },
       111},
      {"CSC",
       [&] {
         TAdministrarCSCNFCe& c = componente.WebServices().AdministrarCSCNFCe();
         c.RaizCNPJ("11222333");
         c.indOP(TpcnIndOperacao::ioConsultaCSC);
         c.Executar();
         return c.retAdmCSCNFCe().cStat();
       },
       150},
      {"distribution",
       [&] {
         // Distribution is called as NF-e and the model is set back to NFC-e before returning, so
         // the other services keep theirs.
         componente.Configuracoes().Geral().ModeloDF(TpcnModeloDF::moNFe);
         TDistribuicaoDFe& d = componente.WebServices().DistribuicaoDFe();
         d.cUFAutor(35);
         d.CNPJCPF("11222333000181");
         d.ultNSU("0");
         d.Executar();
         componente.Configuracoes().Geral().ModeloDF(TpcnModeloDF::moNFCe);
         return d.retDistDFeInt().cStat();
       },
       137},
  };
  for (const auto& s : servicos)
    for (Forma f : {Forma::Simples, Forma::Prefixo, Forma::Cdata}) {
      // Failures are labelled with the service and the form's number, 0 to 2.
      SCOPED_TRACE(std::string(s.servico) + " " + std::to_string(static_cast<int>(f)));
      forma = f;
      EXPECT_EQ(s.chamar(), s.cStat);
    }
}

}  // namespace
}  // namespace nfe
