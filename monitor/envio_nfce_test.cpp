/*
 * Runs TEnvioNFCe against a local test authority server (autoridade) and a test database
 * (programa.banco), checking what each path leaves behind: NFCE columns, history rows, log lines
 * and the exchanges the server recorded. The fixture from teste::EnvioComAutoridadeTest supplies
 * envio, componente, programa, autoridade, pasta and the row readers Coluna, Texto, Historico and
 * NoLog. Filling is tested on its own through PreencheVEVu, and whole sends through Execute. A
 * crash test spawns this same binary as a child that kills itself at its n-th reported step, then
 * restarts the way the scheduler would. It checks that no invoice number is ever authorised twice.
 * The free functions (the transport-text check and the CST and message tables) are tested
 * directly.
 */
#include "monitor/envio_nfce.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/testing/autoridade_de_teste.h"
#include "client/vevu_nfe.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/venda_teste.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_services.h"
#include "tools/authority/nfce_qr_code.h"

namespace nfe {
namespace {

using teste::InserirVenda;
using teste::TVenda;

using authority::TFault;
using authority::TFaultKind;

class EnvioNFCeTest : public teste::EnvioComAutoridadeTest {
 protected:
  // How many invoices the stand-in answered as authorised.
  int Autorizadas() {
    // The count covers every exchange the server has recorded since it started, so callers compare
    // a value taken before the send with one taken after, as autorizadasAntes does.
    int n = 0;
    for (const auto& x : autoridade.Exchanges())
      if (x.service == "NFeAutorizacao4" && x.cStat == "100") ++n;
    return n;
  }
};

// --- filling ----------------------------------------------------------------

TEST_F(EnvioNFCeTest, FillsEveryKindOfSaleIntoASchemaValidDocument) {
  // Each case is one stored sale. TVenda fields left out of a designated initializer keep the
  // struct's own defaults.
  struct Caso {
    const char* nome;
    TVenda venda;
  };
  const std::vector<Caso> casos = {
      {"simples, anonymous, cash", {.id = 1, .crt = 1}},
      {"normal regime, identified, card and cash",
       {.id = 2,
        .crt = 3,
        .itens = 3,
        .consumidor = true,
        .pagamentos = {{3, 10.0, "1"}, {4, 5.0, ""}, {1, 20.0, "", 4.0}}}},
      {"normal regime, exempt, no PIS", {.id = 3, .crt = 3, .cstIcms = "40", .cstPis = "49"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    InserirVenda(programa.banco, c.venda);
    // 0 means filled. On failure the block text is streamed so the failing case shows why.
    ASSERT_EQ(envio.PreencheVEVu(static_cast<int>(c.venda.id), TpcnTipoEmissao::teNormal), 0)
        << envio.MsgErroPreenchimentoVEVu;
    EXPECT_EQ(envio.MsgErroPreenchimentoVEVu, "");
    // Index 0 holds the note of the current case, so each fill replaces the previous note instead
    // of appending to it. The check after the loop relies on this.
    NotaFiscal& nota = componente.NotasFiscais()[0];
    const TNFe& nfe = nota.NFe();
    EXPECT_EQ(nfe.Emit.xNome, "Padaria São João Ltda");
    // FAmbienteVar defaults to homologation, so the first item carries the fixed homologation
    // text. The second item keeps its stored name, accents included.
    EXPECT_EQ(nfe.Det[0].Prod.xProd,
              "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(nfe.Det[1].Prod.xProd, "Pão de açúcar nº 2");
    EXPECT_EQ(nfe.Det[0].Prod.vDesc, Currency(0.5));
    // The CEP is held as a number, so a leading zero of the stored code is not kept.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1302000);
    // The note is signed first, then validated twice: by the component's own check and by xmllint
    // on the signed XML.
    componente.NotasFiscais().Assinar();
    EXPECT_NO_THROW(componente.NotasFiscais().Validar()) << nota.ErroValidacao();
    std::string saida;
    EXPECT_EQ(ValidarComXmllint(nota.XMLAssinado(), &saida), 0) << saida;
  }
  // After the loop, index 0 is the third case. That gives CRT 3 (normal regime) with the exempt
  // CST "40" mapped to cst40.
  const TNFe& nfe = componente.NotasFiscais()[0].NFe();  // the last case
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
  EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst40);
}

TEST_F(EnvioNFCeTest, MapsPaymentsConsumerAndTaxCodesAsStored) {
  InserirVenda(programa.banco, {.id = 7,
                                .crt = 1,
                                .tipoNF = 0,
                                .consumidor = true,
                                .cstPis = "",
                                .pagamentos = {{3, 10, "", 1.5}, {17, 5, "", 0.5}, {4, 1, "2"}}});
  // A set FCNPJCPFAutorizado becomes the single autXML entry of the note.
  envio.FCNPJCPFAutorizado = "99888777000166";
  ASSERT_EQ(envio.PreencheVEVu(7, TpcnTipoEmissao::teNormal), 0);
  const TNFe& nfe = componente.NotasFiscais()[0].NFe();
  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Dest.xNome, "José Conceição");
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
  ASSERT_EQ(nfe.autXML.Count(), 1);
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "99888777000166");
  // Simples Nacional with TIPO_NF 0: 900 whatever the item holds.
  EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn900);
  // An empty PIS CST leaves the group alone.
  EXPECT_EQ(nfe.Det[0].Imposto.PIS.vBC, Currency());
  // Payment codes map as follows. 3 gives a credit card with no card flag and no integration, and
  // 17 falls back to cash. The flag text "2" on the third payment gives bcAmericanExpress.
  ASSERT_EQ(nfe.pag.Count(), 3);
  EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
  EXPECT_EQ(nfe.pag[0].tBand, NaoInformado<TpcnBandeiraCartao>);
  EXPECT_EQ(nfe.pag[0].tpIntegra, TtpIntegra::tiPagNaoIntegrado);
  EXPECT_EQ(nfe.pag[1].tPag, TpcnFormaPagamento::fpDinheiro);  // 17: the model's default
  EXPECT_EQ(nfe.pag[2].tBand, TpcnBandeiraCartao::bcAmericanExpress);
  // vTroco equals the sum of the fourth values of the payments: 1.5 + 0.5 = 2.0.
  EXPECT_EQ(nfe.pag.vTroco, Currency(2.0));
  // The technical-responsible group stays empty while FEnviarInformacoesResponsavelTecnico is
  // false. Turning the flag on and refilling the same row fills it from ResponsavelTecnico.
  EXPECT_TRUE(nfe.infRespTec.CNPJ.empty());

  envio.FEnviarInformacoesResponsavelTecnico = true;
  envio.ResponsavelTecnico = {"11222333000181", "Suporte", "suporte@exemplo.com.br", "1140041234"};
  ASSERT_EQ(envio.PreencheVEVu(7, TpcnTipoEmissao::teNormal), 0);
  EXPECT_EQ(componente.NotasFiscais()[0].NFe().infRespTec.xContato, "Suporte");
}

TEST_F(EnvioNFCeTest, ReportsTheBlockWhereFillingStopped) {
  struct Caso {
    const char* nome;
    TVenda venda;
    // Broken by SQL after InserirVenda, so the sale is first written whole and then damaged in
    // exactly one place.
    std::string sql;  // applied after the rows
    int resultado;
    std::string bloco;
  };
  const std::vector<Caso> casos = {
      {"layout 4.01",
       {.id = 11, .versao = "4.01"},
       "",
       4,
       "Versão do Documento Fiscal Inválido (Versão: 4,01)"},
      {"environment 2", {.id = 12, .tipoAmbiente = 2}, "", 1, "Tipo de Ambiente Inválido."},
      {"no items",
       {.id = 13},
       "delete from NFCE_ITEM where ID_NFCE = 13",
       7,
       "Nenhum produto informado na NFCe. (NFCE_ITEM.ID_NFCE = 13: nenhuma linha)"},
      {"CST outside the table",
       {.id = 14, .crt = 3, .cstIcms = "45"},
       "",
       6,
       "Preenchimento Bloco de Produto/ICMS (Seq.: 1): CST do ICMS inválido ('45')"},
      {"missing row",
       {.id = 15},
       "delete from NFCE where ID = 15",
       3,
       "Falha ao realizar a abertura das tabelas relacionadas ao NFCe."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    InserirVenda(programa.banco, c.venda);
    if (!c.sql.empty()) programa.banco.Executar(c.sql);
    EXPECT_EQ(envio.PreencheVEVu(static_cast<int>(c.venda.id), TpcnTipoEmissao::teNormal),
              c.resultado);
    EXPECT_EQ(envio.MsgErroPreenchimentoVEVu, c.bloco);
  }
  // A home delivery with freight needs its carrier.
  InserirVenda(programa.banco, {.id = 16, .indicadorPresenca = 4, .modFrete = 0});
  EXPECT_THROW(envio.PreencheVEVu(16, TpcnTipoEmissao::teNormal), EVEVuException);
  EXPECT_EQ(envio.MsgErroPreenchimentoVEVu,
            "ERRO No preenchimento da Transportadora.\r\nNenhum registro de transportadora "
            "localizado na base de dados.");
  // modFrete 9 needs no carrier, so the same delivery presence fills with 0.
  InserirVenda(programa.banco, {.id = 17, .indicadorPresenca = 4, .modFrete = 9});
  EXPECT_EQ(envio.PreencheVEVu(17, TpcnTipoEmissao::teNormal), 0);

  // A stored offline invoice is sent from its stored XML, which must be there.
  envio.PROX_ID_NFCE = 17;
  // An offline emission is rebuilt from CONTINGENCIA_XML. With that column empty the result is 2,
  // with the read-failure text naming ID and number.
  EXPECT_EQ(envio.PreencheVEVu(17, TpcnTipoEmissao::teOffLine), 2);
  EXPECT_EQ(envio.MsgErroPreenchimentoVEVu,
            "Leitura XML do Banco de dados Inválido.(ID = 17 | NFC-e = 17)\r\nEnvio Contingencia "
            "OffLine Cancelada.");
  // With XML stored and STATUS_NFCE 6 the read check passes. The bare "<NFe/>" then stops at a
  // later block, giving code 5.
  programa.banco.Executar(
      "update NFCE set CONTINGENCIA_XML = '<NFe/>', STATUS_NFCE = 6 where ID = 17");
  EXPECT_EQ(envio.PreencheVEVu(17, TpcnTipoEmissao::teOffLine), 5);
}

TEST_F(EnvioNFCeTest, AStatusCheckThatCannotReachTheAuthorityGivesItsReason) {
  envio.FChecarServicoWebService = true;
  // With the server stopped, the status check returns false and overwrites Msg (seeded with "x")
  // with an empty text. Both the error and the operator's list of likely causes go to the log.
  autoridade.Stop();
  std::string msg = "x";
  EXPECT_FALSE(envio.CheckStatusServicoSEFAZ(msg));
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(NoLog("ERRO OCORRIDO: "));
  // The transport's text names the URL: the operator gets the likely causes.
  EXPECT_TRUE(NoLog("ERRO: Possíveis causas: \n\r1)Web Service fora do ar."));
}

// --- sending -----------------------------------------------------------------

TEST_F(EnvioNFCeTest, WritesEachOutcomeToTheRowItsHistoryAndTheLog) {
  struct Caso {
    const char* nome;
    std::function<void(int64_t id)> preparar;
    TpcnTipoEmissao tipo;
    int envio, nfce;
    // Each row is seeded with 'anterior' before the send, so "*" proves the send left
    // ULTIMA_MSGERRO unchanged.
    std::string erro;      // start of ULTIMA_MSGERRO; "*" for untouched
    std::string historia;  // a history row "DESCRICAO|STATUS"
    bool chave;            // CHAVE_NFCE and XML_ORIGINAL recorded
  };
  // Builds a preparar step that installs one fault on one named service of the server.
  auto falha = [this](const std::string& servico, TFault f) {
    return [=, this](int64_t) { autoridade.SetFault(servico, f); };
  };
  // Turns on the pre-send status check and makes the status service answer as paralysed, so the
  // send stops before authorisation.
  auto statusFora = [this](int64_t) {
    envio.FChecarServicoWebService = true;
    autoridade.SetFault("NFeStatusServico4", TFaultKind::Paralyzed108);
  };
  const std::string falhaStatus =
      "FALHA: Consulta Status serviço WebService: Inativo ou Inoperante.";
  const std::string semConexao =
      "Sem conexão com a SEFAZ; nada foi enviado e a NFCe volta para a fila.|2";
  // Columns: case name, setup, emission type, then expected STATUS_ENVIO and STATUS_NFCE, the
  // error prefix, a history row, and whether a key is kept. In "rejected" the server's tpAmb
  // differs from the homologation invoice's. In "704" the server clock runs ten minutes ahead, so
  // the emission looks too old.
  const std::vector<Caso> casos = {
      {"authorised", nullptr, TpcnTipoEmissao::teNormal, 3, 10, "*",
       "NFCe Autorizada com SUCESSO!!!|100", true},
      {"rejected", [this](int64_t) { autoridade.Options().tpAmb = 1; }, TpcnTipoEmissao::teNormal,
       4, 1, "(252) ", "< ERRO NO ENVIO DA NFCe >|252", true},
      {"denied", falha("NFeAutorizacao4", TFaultKind::Denied110), TpcnTipoEmissao::teNormal, 4, 1,
       "(110) ", "< ERRO NO ENVIO DA NFCe >|110", true},
      {"status check failed, new invoice", statusFora, TpcnTipoEmissao::teNormal, 0, 5, "*",
       falhaStatus + "|2", false},
      {"status check failed, stored offline invoice",
       [=, this](int64_t id) {
         // A stored offline invoice whose status check fails keeps STATUS_NFCE 6. The row gets the
         // status text prefixed, instead of being moved to contingency again.
         statusFora(id);
         programa.banco.Executar("update NFCE set STATUS_NFCE = 6 where ID = " +
                                 std::to_string(id));
         programa.dm.AbrirTabelaParaEnvioContingenciaOffLine(static_cast<int>(id));
       },
       TpcnTipoEmissao::teOffLine, 0, 6, "(108/109) " + falhaStatus, falhaStatus + "|2", false},
      {"filling failed",
       [this](int64_t id) {
         // Items are numbered sale × 1000 + n, so sale 106's first item is 106001. CST "45" under
         // CRT 3 is outside the ICMS table, so filling fails.
         programa.banco.Executar(
             "update NFCE_ITEM_IMPOSTO set ICMS_CSOSN = null, ICMS_CST = '45' "
             "where ID_ITEM = " +
             std::to_string(id * 1000 + 1));
         programa.banco.Executar("update NFCE_EMITENTE set CRT = 3 where ID = " +
                                 std::to_string(id));
       },
       TpcnTipoEmissao::teNormal, 4, 1, "(-1) ERRO no Preenchimento do VEVu -> ",
       "Falha no Preenchimento do VEVu.|2", false},
      // Nothing reached the authority: back to the queue, never to the follow-up.
      {"connection failed (12029)", [this](int64_t) { autoridade.Stop(); },
       TpcnTipoEmissao::teNormal, 0, 0, "*", semConexao, true},
      {"untrusted authority (12045)",
       [this](int64_t) {
         // A certificate change only takes effect on a restart, so the server is stopped and
         // started around it.
         autoridade.Stop();
         autoridade.Options().certificate = authority::TServerCertificate::UnknownCa;
         autoridade.Start();
       },
       TpcnTipoEmissao::teNormal, 0, 0, "*", semConexao, true},
      {"refused as emitted too long ago (704)",
       [this](int64_t) { autoridade.Options().clock = [] { return IncMinute(Now(), 10); }; },
       TpcnTipoEmissao::teNormal, 0, 5, "*",
       "Emissão atrasada recusada pela SEFAZ (704): a NFCe será emitida em contingência "
       "off-line.|704",
       true},
      {"time-out (12002)",
       [this](int64_t) {
         // A 5-second delay against the shortened component timeout makes the batch call time out
         // after it may already have reached the server.
         componente.Configuracoes().WebServices().TimeOut(300);
         TFault f(TFaultKind::Delay);
         f.delay = std::chrono::seconds(5);
         autoridade.SetFault("NFeAutorizacao4", f);
       },
       TpcnTipoEmissao::teNormal, 4, 13, "(0) ", "< ERRO NO ENVIO DA NFCe >|-1", true},
      {"HTTP error", falha("NFeAutorizacao4", TFaultKind::Http500SoapFault),
       TpcnTipoEmissao::teNormal, 4, 13, "(0) ", "< ERRO NO ENVIO DA NFCe >|-1", true},
      {"authorised, reply lost", falha("NFeAutorizacao4", TFaultKind::AuthorisedReplyLost),
       TpcnTipoEmissao::teNormal, 4, 13, "(0) ", "< ERRO NO ENVIO DA NFCe >|-1", true},
  };
  // Each case gets its own sale number, starting at 101.
  int64_t id = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++id;
    InserirVenda(programa.banco, {.id = id});
    programa.banco.Executar("update NFCE set ULTIMA_MSGERRO = 'anterior' where ID = " +
                            std::to_string(id));
    // The cases mutate shared fixture state: certificate, running state, faults, tpAmb, clock,
    // timeout and the check flag. All of it is reset here, so each case starts from an authorising
    // server.
    if (autoridade.Options().certificate != authority::TServerCertificate::Trusted) {
      autoridade.Stop();
      autoridade.Options().certificate = authority::TServerCertificate::Trusted;
    }
    if (!autoridade.Running()) autoridade.Start();
    autoridade.ClearFaults();
    autoridade.Options().tpAmb = 2;
    autoridade.Options().clock = {};
    componente.Configuracoes().WebServices().TimeOut(2000);
    envio.FChecarServicoWebService = false;
    if (c.preparar) c.preparar(id);
    // Taken before the send, so every case other than "authorised" and "reply lost" can prove no
    // new authorisation happened.
    const int autorizadasAntes = Autorizadas();

    envio.Execute(static_cast<int>(id), 7, c.tipo);
    // Closes the tables as the scheduler's tick does, before the columns are read back.
    programa.dm.FecharTabelas();  // as the tick does

    EXPECT_EQ(Coluna(id, "STATUS_ENVIO"), c.envio);
    EXPECT_EQ(Coluna(id, "STATUS_NFCE"), c.nfce);
    const std::string erro = Texto(id, "ULTIMA_MSGERRO");
    if (c.erro == "*")
      EXPECT_EQ(erro, "anterior");
    else
      EXPECT_TRUE(StartsText(c.erro, erro)) << erro;
    const std::vector<std::string> h = Historico(id);
    EXPECT_NE(std::find(h.begin(), h.end(), c.historia), h.end()) << JoinLines(h);
    // Whatever the outcome, the first history row is the start-of-send line.
    EXPECT_EQ(h.front().substr(0, 32), "Processo de Envio sendo Iniciado");
    const std::string chave = Texto(id, "CHAVE_NFCE");
    // A recorded key is the 44-character access key. Cases stopped before generation leave
    // CHAVE_NFCE empty.
    EXPECT_EQ(chave.size(), c.chave ? 44u : 0u) << chave;
    if (c.chave) {
      EXPECT_NE(Texto(id, "XML_ORIGINAL").find(chave), std::string::npos);
    }

    // Checks for authorised sends only. The status service must never be called, since the check
    // is off for this case.
    if (c.nfce == 10) {
      EXPECT_EQ(Coluna(id, "ULTIMO_STATUS_SEFAZ"), 100);
      EXPECT_EQ(Coluna(id, "LOTE_NF"), 7);
      EXPECT_FALSE(Texto(id, "NUMERO_PROTOCOLO").empty());
      EXPECT_NE(Texto(id, "QRCODE_NORMAL").find("p=" + chave), std::string::npos);
      EXPECT_NE(Texto(id, "XML_SEFAZ_OK").find("<cStat>100</cStat>"), std::string::npos);
      EXPECT_NE(std::find(h.begin(), h.end(), "NFCe AUTORIZADA pelo SEFAZ|100"), h.end());
      EXPECT_EQ(h.back(), "Finalizando Envio.|100");
      EXPECT_TRUE(NoLog("LOG AUTO: ")) << "the component's log lines reach the log";
      EXPECT_TRUE(NoLog("STATUS_CHG: Enviando dados da NFe..."));
      EXPECT_TRUE(NoLog("Verificação Status do WebService ignorado."));
      for (const auto& x : autoridade.Exchanges()) EXPECT_NE(x.service, "NFeStatusServico4");
    }
    // Cases ending in STATUS_NFCE 5 carry TIPO_EMISSAO 9. The reason differs by cause: the status
    // text for a failed check, or the 704 text, which also sets MotivoOffLine.
    if (c.nfce == 5) {
      EXPECT_EQ(Coluna(id, "TIPO_EMISSAO"), 9);
      EXPECT_EQ(Texto(id, "CONTINGENCIA_MOTIVO"),
                c.historia == falhaStatus + "|2"
                    ? falhaStatus
                    : "SEFAZ recusou a emissão normal da venda por atraso (704): emitida em "
                      "contingência off-line");
      EXPECT_EQ(envio.MotivoOffLine.empty(), c.historia == falhaStatus + "|2");
    }
    // AutoridadeInalcancavel is set only by the two cases where no connection could be made. Every
    // other outcome leaves it false.
    EXPECT_EQ(envio.AutoridadeInalcancavel, c.historia == semConexao);
    // The states ending in 13 carry a text EhFalhaDeTransporte recognises. The log names the
    // failed invoice.
    if (c.nfce == 13) {
      // Which of the transport's texts the row carries.
      EXPECT_TRUE(EhFalhaDeTransporte(erro)) << erro;
      EXPECT_TRUE(NoLog("<<< ERRO NO ENVIO DA NFCe (NFCe No. " + std::to_string(id) + ")"));
    }
    if (std::string(c.nome) == "connection failed (12029)") {
      EXPECT_TRUE(NoLog("12029 - "));
    }
    if (std::string(c.nome) == "untrusted authority (12045)") {
      // What the screens tell of it: the address with its port and the cause
      // in words, the transport's code last; its English text is not there.
      const std::string tela = FalhaDeConexaoComAutoridade(envio.MotivoSemConexao);
      // Port() is the server's listening port, so the expected address is built at run time.
      EXPECT_EQ(tela, "127.0.0.1:" + std::to_string(autoridade.Port()) +
                          ": certificado de emissor desconhecido (12045)");
    }
    if (std::string(c.nome) == "time-out (12002)") {
      EXPECT_NE(erro.find("12002 - "), std::string::npos) << erro;
    }
    // Here the server authorised the key but dropped its reply. A later query by the same key
    // returns 100 with a protocol, which is what the follow-up uses instead of sending again.
    if (std::string(c.nome) == "authorised, reply lost") {
      // The authority holds this key authorised; the row keeps it for the
      // follow-up, which confirms it instead of issuing the sale again.
      bool achou = false;
      for (const auto& x : autoridade.Exchanges())
        achou |= x.fault == "reply-lost" && x.request.find(chave) != std::string::npos;
      EXPECT_TRUE(achou);
      TNFeConsulta& consulta = componente.WebServices().Consulta();
      consulta.NFeChave(chave);
      consulta.Executar();
      EXPECT_EQ(consulta.cStat(), 100);
      EXPECT_EQ(consulta.Protocolo().empty(), false);
    } else if (c.nfce != 10) {
      EXPECT_EQ(Autorizadas(), autorizadasAntes);
    }
  }
}

TEST_F(EnvioNFCeTest, ARowThatCannotBecomeAValidDocumentIsRefusedBeforeSigning) {
  // Each case damages one column so the row cannot become a valid document, or sets another
  // company's CNPJ. In either case the sale must be refused before it is signed.
  struct Caso {
    const char* nome;
    std::string sql;  // %d is the sale
    std::string erro;
  };
  const std::vector<Caso> casos = {
      {"quantity NULL", "update NFCE_ITEM set QUANTIDADE = null where ID = %d001",
       "Valor inválido em NFCE_ITEM.QUANTIDADE (ID %d001): NULL"},
      {"unit price negative", "update NFCE_ITEM set VALOR_UNITARIO = -2.5 where ID = %d002",
       "Valor inválido em NFCE_ITEM.VALOR_UNITARIO (ID %d002): -2.5"},
      {"payment indicator outside its table", "update NFCE set IND_PAGAMENTO = 7 where ID = %d",
       "Valor inválido em NFCE.IND_PAGAMENTO: 7"},
      {"CEP not a number", "update NFCE_EMITENTE set END_CEP = '01302-AB' where ID = %d",
       "Valor inválido em NFCE_EMITENTE.END_CEP (ID %d): '01302-AB'"},
      {"no items", "delete from NFCE_ITEM where ID_NFCE = %d",
       "Nenhum produto informado na NFCe. (NFCE_ITEM.ID_NFCE = %d: nenhuma linha)"},
      // The certificate signs for its own company only: another issuer's
      // sale is refused alone, and sending goes on.
      {"issuer of another company",
       "update NFCE_EMITENTE set CNPJ = '99888777000100' where ID = %d",
       "Certificado digital de outro CNPJ: o certificado é do CNPJ " +
           nfe::testing::CertificadosDeTeste().cnpj +
           " e as NFC-e a enviar são do emitente 99888777000100."},
  };
  // Replaces every "%d" with the sale number, so for sale 31 "ID = %d001" becomes "ID = 31001".
  auto comId = [](std::string t, int64_t id) {
    for (size_t p; (p = t.find("%d")) != std::string::npos;) t.replace(p, 2, std::to_string(id));
    return t;
  };
  int64_t id = 30;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++id;
    InserirVenda(programa.banco, {.id = id});
    programa.banco.Executar(comId(c.sql, id));
    envio.Execute(static_cast<int>(id), 1, TpcnTipoEmissao::teNormal);
    programa.dm.FecharTabelas();
    // The error state a shop re-queues once the sale is corrected.
    EXPECT_EQ(Coluna(id, "STATUS_NFCE"), 1);
    EXPECT_EQ(Coluna(id, "STATUS_ENVIO"), 4);
    const std::string erro = Texto(id, "ULTIMA_MSGERRO");
    EXPECT_NE(erro.find(comId(c.erro, id)), std::string::npos) << erro;
    EXPECT_TRUE(Texto(id, "CHAVE_NFCE").empty()) << "signed all the same";
  }
  // No case sent anything to the server.
  EXPECT_TRUE(autoridade.Exchanges().empty());
  // The queue goes on: the next sale is sent.
  InserirVenda(programa.banco, {.id = 40});
  envio.Execute(40, 1, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(Coluna(40, "STATUS_NFCE"), 10);
}

TEST_F(EnvioNFCeTest, AFileThatCannotBeWrittenBeforeTheBatchLeavesKeepsTheSalePending) {
  // The monitor saves an invoice only once the authority has answered it.
  componente.Configuracoes().Arquivos().SalvarApenasNFeProcessadas(true);
  const std::string pastaLog = componente.Configuracoes().Arquivos().PathSalvar();
  // The request files' folder cannot be made (a file stands in its way).
  GravarEmArquivo(pasta + "ocupado", "");
  componente.Configuracoes().Arquivos().PathSalvar(pasta + "ocupado/Log");
  InserirVenda(programa.banco, {.id = 1});
  programa.banco.Executar("update NFCE set ULTIMA_MSGERRO = 'anterior' where ID = 1");
  envio.Execute(1, 1, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  // The row goes back to the queue (0/0) with ULTIMA_MSGERRO untouched. The reason goes only to
  // the history, and nothing reached the server.
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 0);
  EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 0);
  EXPECT_EQ(Texto(1, "ULTIMA_MSGERRO"), "anterior");
  const std::vector<std::string> h = Historico(1);
  EXPECT_NE(std::find(h.begin(), h.end(),
                      "Falha ao gravar arquivo; nada foi enviado e a NFCe volta para a fila.|2"),
            h.end())
      << JoinLines(h);
  EXPECT_TRUE(autoridade.Exchanges().empty());
  // Tried again after the wait, once the folder can be written.
  EXPECT_EQ(programa.dm.RetornaProximoID_NFCeEnviar(0), 0);
  programa.banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp)");
  EXPECT_EQ(programa.dm.RetornaProximoID_NFCeEnviar(0), 1);
  componente.Configuracoes().Arquivos().PathSalvar(pastaLog);
  // With the folder restored, the retry in batch 2 is authorised with exactly one exchange.
  envio.Execute(1, 2, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 10);
  EXPECT_EQ(autoridade.Exchanges().size(), 1u);

  // A rejected invoice leaves no file under the authorised document's name.
  autoridade.Options().tpAmb = 1;
  InserirVenda(programa.banco, {.id = 2});
  envio.Execute(2, 3, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(Coluna(2, "STATUS_NFCE"), 1);
  std::set<std::string> nomes;
  for (const auto& f : std::filesystem::recursive_directory_iterator(pasta))
    if (f.path().string().ends_with("-nfe.xml")) nomes.insert(f.path().filename().string());
  EXPECT_EQ(nomes, std::set<std::string>{Texto(1, "CHAVE_NFCE") + "-nfe.xml"});
}

// A sale sent past the authority's window is refused as late (704) and
// handed to offline contingency with its own time, not left in error; a
// re-queue by the operator gives it a new time, and then it goes through.
TEST_F(EnvioNFCeTest, ASaleThatWaitedPastTheAuthoritysWindowGoesOfflineOrThroughWhenRequeued) {
  const int64_t id = 300;
  InserirVenda(programa.banco, {.id = id});
  // Backdates the emission ten minutes, past the server's window.
  programa.banco.Executar("update NFCE set DATA_EMISSAO = '" +
                          FormatDateTime("yyyy-mm-dd hh:nn:ss", IncMinute(Now(), -10)) +
                          "' where ID = " + std::to_string(id));

  envio.Execute(static_cast<int>(id), 7, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  // A 704 refusal moves the sale to offline contingency (0/5) with ULTIMO_STATUS_SEFAZ 704.
  // MotivoOffLine is copied into CONTINGENCIA_MOTIVO, and no protocol is written.
  EXPECT_EQ(Coluna(id, "STATUS_ENVIO"), 0);
  EXPECT_EQ(Coluna(id, "STATUS_NFCE"), 5);
  EXPECT_EQ(Coluna(id, "ULTIMO_STATUS_SEFAZ"), 704);
  EXPECT_FALSE(envio.MotivoOffLine.empty());
  EXPECT_EQ(Texto(id, "CONTINGENCIA_MOTIVO"), envio.MotivoOffLine);
  EXPECT_EQ(Texto(id, "NUMERO_PROTOCOLO"), "");

  // The manual re-queue resets DATA_EMISSAO to the current time, within 60 seconds. The next
  // normal send is then accepted and authorised (10 with STATUS_ENVIO 3).
  programa.dm.SetarManualNFCeParaEnvio(static_cast<int>(id), 0);
  EXPECT_LT(std::abs(programa.banco.Inteiro(
                "select datediff(second from DATA_EMISSAO to current_timestamp) from NFCE "
                "where ID = " +
                std::to_string(id))),
            60);
  envio.Execute(static_cast<int>(id), 8, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Coluna(id, "STATUS_ENVIO"), 3);
  EXPECT_EQ(Coluna(id, "STATUS_NFCE"), 10);
  EXPECT_FALSE(Texto(id, "NUMERO_PROTOCOLO").empty());
}

TEST(EhFalhaDeTransporteTest, KnowsTheTransportTexts) {
  // Recognised texts carry a transport code followed by " - ", "Erro HTTP: " or "erro nao
  // catalogado". A bare "12029", "HTTP 500", a rejection text and the empty text are not
  // recognised.
  for (const char* s :
       {"12007 - O nome do servidor não pode ser resolvido", "x 12002 - TimeOut",
        "12029 - Conexão com o Servidor falhou", "Erro HTTP: 500", "erro nao catalogado"})
    EXPECT_TRUE(EhFalhaDeTransporte(s)) << s;
  for (const char* s : {"Rejeição: Duplicidade", "12029", "HTTP 500", ""})
    EXPECT_FALSE(EhFalhaDeTransporte(s)) << s;
}

TEST_F(EnvioNFCeTest, RefusesAnInvalidKindOrIdentifierWithoutSending) {
  // Counts restarts and keeps every status report, so one test covers both early refusals.
  int reinicios = 0;
  std::vector<TStatusEnvioNFCe> relatos;
  envio.iniciaProcessoEnvio = [&] { ++reinicios; };
  envio.OnStatusEnvio = [&](const TStatusEnvioNFCe& s) { relatos.push_back(s); };
  // An invalid kind (-1) is refused before anything else, and history is still written under ID 5.
  envio.fTipoNFCe = -1;
  envio.Execute(5, 1, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(Historico(5).back(), "Tipo da NFCe Inválido.|2");
  envio.fTipoNFCe = 0;
  // ID 0 is refused with its own history text. Each refusal calls iniciaProcessoEnvio once, so two
  // refusals give a count of 2.
  envio.Execute(0, 1, TpcnTipoEmissao::teNormal);
  EXPECT_EQ(Historico(0).back(), "Código da NFCe Inválido.|2");
  EXPECT_EQ(reinicios, 2);
  ASSERT_FALSE(relatos.empty());
  // The last report is step code 6, whose text combines "ERRO: " with fMsgERRO, naming ID and
  // number.
  EXPECT_EQ(relatos.back().StatusEnvio, 6);
  EXPECT_EQ(relatos.back().txtStatusEnvio, "ERRO: Código da NFCe Inválido.(ID = 0 | NFC-e = 0)");
  EXPECT_TRUE(autoridade.Exchanges().empty());
}

// --- a stop at any step -------------------------------------------------------

// The child's side: sends invoice NFE_ID of the program NFE_PROGRAMA to the
// stand-in named by the services file NFE_SERVICOS and kills itself at its
// NFE_PASSO_FATAL-th step (a log line, a step report or a line of the
// component); it exits 0 when the send ended first. Skipped in a normal run.
class EnvioInterrompidoTest : public testing::ComponenteTest {};

TEST_F(EnvioInterrompidoTest, Filho) {
  // Without NFE_PASSO_FATAL this child test is skipped. Its setup comes entirely from the
  // environment the parent passes.
  const char* passo = getenv("NFE_PASSO_FATAL");
  if (!passo) GTEST_SKIP() << "run by KillingTheSenderAtEachStepNeverAuthorisesTwice";
  const int fatal = std::atoi(passo);
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.WebServices().PastaCertificadosConfiaveis(getenv("NFE_CONFIANCA"));
  c.WebServices().Params({});
  c.Arquivos().IniServicos(getenv("NFE_SERVICOS"));
  TDMPrincipal dm(getenv("NFE_PROGRAMA"));
  // Any end of process other than SIGKILL or the final _exit(0) gives exit code 4, which the
  // parent's status check rejects.
  dm.EncerrarProcesso = [](int) { _exit(4); };
  dm.DataModuleCreate();
  TRegistroLog historico;
  TEnvioNFCe envio(dm, componente, historico);
  int n = 0;
  // Every log line, memo line, status report and component log line counts as one step. SIGKILL at
  // the chosen step stops the process with no cleanup or flush, as a crash would.
  auto passoDado = [&] {
    if (++n == fatal) raise(SIGKILL);
  };
  envio.ShowLogTela = [&](const std::string&) { passoDado(); };
  envio.SalvarLogMemo = [&](const std::string&) { passoDado(); };
  envio.OnStatusEnvio = [&](const TStatusEnvioNFCe&) { passoDado(); };
  componente.OnGerarLog = [&](const std::string& l, bool& t) {
    envio.VEVuNFCe1rGerarLog(l, t);
    passoDado();
  };
  envio.Execute(std::atoi(getenv("NFE_ID")), 1, TpcnTipoEmissao::teNormal);
  // _exit skips destructors and gtest teardown. Exit 0 tells the parent the send finished before
  // the chosen step.
  _exit(0);
}

// The parent's side: for each step, a fresh database with one pending sale, a
// child killed at that step, then the restart as the scheduler would do it.
TEST_F(EnvioNFCeTest, KillingTheSenderAtEachStepNeverAuthorisesTwice) {
  const std::string confianca = pasta + "confianca/";
  const std::string servicosIni = pasta + "VEVuNFeServicos.ini";
  std::set<std::string> estados;
  // Runs one step per pass, each killing the child one step later, until a child survives the
  // whole send.
  for (int passo = 1;; ++passo) {
    SCOPED_TRACE("step " + std::to_string(passo));
    // Each step uses a fresh number, so exchanges at the shared server can be told apart by nNF.
    const int64_t id = 500 + passo;  // a number of its own at the stand-in
    const std::string sub = pasta + "passo" + std::to_string(passo) + "/";
    std::filesystem::create_directories(sub);
    const std::string exe = sub + "Quelvane";
    teste::TBancoTeste banco(sub);
    InserirVenda(banco, {.id = id});
    banco.Transacao.Commit();
    teste::PrepararProgramaTeste(exe, banco);
    // The child opens the same database file, so the parent must let go of it before spawning.
    banco.Conexao.Disconnect();  // the embedded engine lets one process at a time

    const std::string programa = "/proc/self/exe";
    // The test variables come first, then the inherited environment, so the child also gets the
    // parent's own settings.
    std::vector<std::string> ambiente = {
        "NFE_PASSO_FATAL=" + std::to_string(passo), "NFE_ID=" + std::to_string(id),
        "NFE_PROGRAMA=" + exe, "NFE_SERVICOS=" + servicosIni, "NFE_CONFIANCA=" + confianca};
    for (char** e = environ; *e; ++e) ambiente.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& a : ambiente) envp.push_back(a.data());
    envp.push_back(nullptr);
    std::string filtro = "--gtest_filter=EnvioInterrompidoTest.Filho";
    // /proc/self/exe re-runs this test binary, filtered down to the child test.
    char* argv[] = {const_cast<char*>(programa.c_str()), filtro.data(), nullptr};
    pid_t filho = 0;
    ASSERT_EQ(posix_spawn(&filho, programa.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    const bool morto = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Only two endings are valid: killed by its own SIGKILL, or a clean exit 0.
    ASSERT_TRUE(morto || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

    banco.Conexao.Connect();
    // A NULL column reads as an empty text, so estado is "STATUS_NFCE/STATUS_ENVIO" even for unset
    // columns.
    auto coluna = [&](const std::string& c) {
      return banco.Texto("select coalesce(cast(" + c +
                         " as varchar(60)), '') from NFCE where ID = " + std::to_string(id));
    };
    std::string estado = coluna("STATUS_NFCE") + "/" + coluna("STATUS_ENVIO");
    const std::string chave = coluna("CHAVE_NFCE");
    banco.Conexao.Disconnect();

    // The restart, once the stopped monitor's claim has aged past the wait:
    // a row it held before anything left goes back to the queue and is sent
    // again; a row that may have left is asked about by its key.
    std::string final = estado;
    // Unless the child already authorised the sale, the claim is aged past the wait and a new
    // monitor restarts the work. A row that may have left (anything but 0/0) is queried by key
    // first, and it is sent only if the scheduler picks it.
    if (estado != "10/3") {
      banco.Conexao.Connect();
      banco.Executar(
          "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
          "current_timestamp) where HORARIO_ULTIMA_CONSULTA_NFCE is not null");
      banco.Conexao.Disconnect();
      TDMPrincipal dm(exe);
      // Throwing instead of exiting keeps this test process alive if the restarted data module
      // tries to end the process.
      dm.EncerrarProcesso = [](int) { throw std::logic_error("process ended"); };
      dm.DataModuleCreate();
      TRegistroLog h;
      TEnvioNFCe outra(dm, componente, h);
      TOperacoesNFCe operacoes(outra, dm, componente);
      componente.OnGerarLog = [&](const std::string& l, bool& t) {
        outra.VEVuNFCe1rGerarLog(l, t);
      };
      if (estado != "0/0") operacoes.ConsultarEnviadaSemRetorno(static_cast<int>(id));
      dm.FecharTabelas();
      if (dm.RetornaProximoID_NFCeEnviar(0) == id)
        outra.Execute(static_cast<int>(id), 2, TpcnTipoEmissao::teNormal);
      dm.FecharTabelas();
      dm.DesconectarBancoDados();
      componente.OnGerarLog = {};
      banco.Conexao.Connect();
      final = coluna("STATUS_NFCE") + "/" + coluna("STATUS_ENVIO");
      banco.Conexao.Disconnect();
    }
    // Authorised (on sending or found by the query), or never received and
    // queued for voiding.
    EXPECT_TRUE(final == "10/3" || final == "14/3" || final == "4/0") << estado << " > " << final;
    // Any state past the claim (not 0/0 or 0/1) must already hold its 44-character key, since the
    // follow-up queries by it.
    if (estado != "0/0" && estado != "0/1") {
      EXPECT_EQ(chave.size(), 44u);
    }
    estados.insert(estado);

    // Never two authorisations of this number, and the one there is has the
    // key the row holds (or will be confirmed by).
    int autorizadas = 0;
    // Matches this sale's exchanges by its nNF. 539 would mean a second key for the number and 204
    // a duplicate send. Any authorisation must carry the key the row holds.
    for (const auto& x : autoridade.Exchanges())
      if (x.service == "NFeAutorizacao4" &&
          x.request.find("<nNF>" + std::to_string(id) + "</nNF>") != std::string::npos) {
        EXPECT_NE(x.cStat, "539") << "a second key for the same number";
        EXPECT_NE(x.cStat, "204") << "sent twice";
        if (x.cStat == "100") {
          ++autorizadas;
          if (estado != "0/0" && estado != "0/1") {
            EXPECT_NE(x.request.find(chave), std::string::npos);
          }
        }
      }
    EXPECT_LE(autorizadas, 1);
    // A surviving child means every step up to the end of the send was tried. The cap of 200 stops
    // an endless loop.
    if (!morto) break;  // the send ended before this step: every step was taken
    ASSERT_LT(passo, 200);
  }
  // Every side of the claim and of the transmission was reached (the claim
  // comes before the first step).
  for (const char* e : {"0/1", "0/2", "10/3"}) EXPECT_TRUE(estados.count(e)) << e;
}

TEST(RetCSTTest, ComparesTheTextExactly) {
  EXPECT_EQ(RetCST_ICMS("00"), TpcnCSTIcms::cst00);
  EXPECT_EQ(RetCST_ICMS("90"), TpcnCSTIcms::cst90);
  // The ICMS text must match exactly: unknown codes, leading spaces and short forms all give
  // cstVazio.
  for (const char* s : {"45", "02", "", " 00", "0"})
    EXPECT_EQ(RetCST_ICMS(s), TpcnCSTIcms::cstVazio);
  EXPECT_EQ(RetCST_PIS("01"), TpcnCstPis::pis01);
  EXPECT_EQ(RetCST_PIS("99"), TpcnCstPis::pis99);
  // PIS and COFINS fall back to their first value (pis01, cof01) for unknown or empty text. They
  // do not give an empty value.
  EXPECT_EQ(RetCST_PIS("xx"), TpcnCstPis::pis01);
  EXPECT_EQ(CstCofinsToCode(RetCST_COFINS("49")), "49");
  EXPECT_EQ(RetCST_COFINS(""), TpcnCstCofins::cof01);
  EXPECT_EQ(RetornaMsgPreencheVEVuParaEnvio(22),
            "Falha no preenchimento do VEVu -> Bloco Informações Adicionais");
  // Index 22 is the last message with a text of its own. Index 23 gives the unknown-error text.
  EXPECT_EQ(RetornaMsgPreencheVEVuParaEnvio(23), "Erro Desconhecido.");
}

}  // namespace
}  // namespace nfe
