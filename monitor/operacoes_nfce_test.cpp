#include "monitor/operacoes_nfce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "monitor/agendador_envio.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/janela_dos_procedimentos.h"
#include "monitor/testing/venda_teste.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using authority::TFaultKind;

const char kMotivo[] = "Cliente cancelou a venda, não desejando mais levar o(s) produto(s).";

bool Comeca(const std::string& prefixo, const std::string& texto) {
  return texto.compare(0, prefixo.size(), prefixo) == 0;
}

class OperacoesNFCeTest : public teste::EnvioComAutoridadeTest {
 protected:
  // A sale authorised by the stand-in, as the sender leaves it.
  void Autorizada(int id) {
    teste::InserirVenda(programa.banco, {.id = id});
    envio.Execute(id, id, TpcnTipoEmissao::teNormal);
    programa.dm.FecharTabelas();
    ASSERT_EQ(Coluna(id, "STATUS_NFCE"), 10) << Texto(id, "ULTIMA_MSGERRO");
  }
  void Estado(int id, int statusNfce, int statusEnvio) {
    programa.banco.Executar("update NFCE set STATUS_NFCE = " + std::to_string(statusNfce) +
                            ", STATUS_ENVIO = " + std::to_string(statusEnvio) +
                            " where ID = " + std::to_string(id));
  }
  // The requests the stand-in received for one service.
  std::vector<std::string> Pedidos(const std::string& servico) {
    std::vector<std::string> r;
    for (const auto& x : autoridade.Exchanges())
      if (x.service == servico) r.push_back(x.request);
    return r;
  }
  // STATUS_NFCE/STATUS_ENVIO/ULTIMO_STATUS_SEFAZ of a row.
  // The follow-up's wait (ten minutes by the database's clock) has passed
  // for every stamped row.
  void PassarEspera() {
    programa.banco.Executar(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp) "
        "where HORARIO_ULTIMA_CONSULTA_NFCE is not null");
  }
  std::string Estados(int id) {
    return std::to_string(Coluna(id, "STATUS_NFCE")) + "/" +
           std::to_string(Coluna(id, "STATUS_ENVIO")) + "/" +
           std::to_string(Coluna(id, "ULTIMO_STATUS_SEFAZ"));
  }
  // The stored document with another digest: the authority holds a
  // different version of it.
  void TrocarDigest(int id, const std::string& coluna) {
    std::string xml =
        programa.banco.Bytes("select " + coluna + " from NFCE where ID = " + std::to_string(id));
    const std::string digest = ConteudoDaTag(xml, "DigestValue");
    ASSERT_FALSE(digest.empty());
    xml = StringReplace(xml, digest, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", false);
    TFbQuery q(programa.banco.Conexao, programa.banco.Transacao,
               "update NFCE set " + coluna + " = :X where ID = :ID");
    q.ParamByName("X").SetBytes(xml);
    q.ParamByName("ID").SetInt64(id);
    q.ExecSQL();
  }

  // As the send tick hands them over: the next row of the kind, if any.
  bool Consultar() {
    const int id = programa.dm.RetornaProximoID_NFCeEnviar(13);
    if (id > 0) operacoes.ConsultarEnviadaSemRetorno(id);
    programa.dm.FecharTabelas();
    return id > 0;
  }
  bool Substituir() {
    const int id = programa.dm.RetornaProximoID_NFCeEnviar(14);
    if (id > 0) operacoes.CancelarPorSubstituicao(id);
    programa.dm.FecharTabelas();
    return id > 0;
  }
  bool Transmitir() {
    const int id = programa.dm.RetornaProximoID_NFCeEnviar(6);
    if (id > 0) {
      programa.dm.GravaHorarioRetornoConsulta(id);
      operacoes.TransmitirContingenciaOffLine(id, programa.dm.RetornaLoteAtual(id));
    }
    programa.dm.FecharTabelas();
    return id > 0;
  }

  TOperacoesNFCe operacoes{envio, programa.dm, componente};
};

// --- cancellation --------------------------------------------------------------

TEST_F(OperacoesNFCeTest, CancellationRecordsEveryRegisteredAnswerAsCancelled) {
  // 135 in time; 155 out of time is a registered cancellation all the same.
  for (int minutos : {30, -1}) {
    const int id = minutos > 0 ? 1 : 2;
    SCOPED_TRACE(id);
    autoridade.Options().cancelDeadlineMinutes = minutos;
    Autorizada(id);
    Estado(id, 3, 0);
    const TDateTime antes = Now();
    operacoes.executeCancelamento(id, 9, kMotivo);
    programa.dm.FecharTabelas();
    EXPECT_EQ(Estados(id), minutos > 0 ? "11/3/135" : "11/3/155");
    EXPECT_EQ(Coluna(id, "FINALIZADA"), 5);
    EXPECT_EQ(Texto(id, "CANCELAMENTO_PROTOCOLO").size(), 15u);
    EXPECT_EQ(Texto(id, "CANCELAMENTO_MOTIVO"), kMotivo);
    EXPECT_EQ(Historico(id).back(), "Cancelamento de NFCe com Sucesso.|1");
    EXPECT_TRUE(NoLog("RETORNO CANCELAMENTO OK"));
    // The moment the event was built, not the authority's.
    EXPECT_GE(programa.banco.Inteiro("select datediff(second from cast('" +
                                     FormatDateTime("yyyy-mm-dd hh:nn:ss", antes) +
                                     "' as timestamp) to CANCELAMENTO_DATAHORA) from NFCE where "
                                     "ID = " +
                                     std::to_string(id)),
              0);
  }
  ASSERT_EQ(Pedidos("NFeRecepcaoEvento4").size(), 2u);
  EXPECT_NE(Pedidos("NFeRecepcaoEvento4")[0].find("<tpEvento>110111</tpEvento>"),
            std::string::npos);

  // Asked again (the point of sale sets it back): the duplicate is refused
  // and recorded as a failure, the row no longer pending.
  Estado(1, 3, 0);
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 4);
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 3);
  EXPECT_GT(Coluna(1, "ULTIMO_STATUS_SEFAZ"), 200);
  EXPECT_EQ(Historico(1).back(), "Falha no Cancelamento da NFCe.|2");
}

TEST_F(OperacoesNFCeTest, CancellationRefusesWhatCannotBeSentAndRecordsAFailedExchange) {
  int reinicios = 0;
  envio.iniciaProcessoEnvio = [&] { ++reinicios; };
  Autorizada(1);
  Estado(1, 3, 0);
  operacoes.executeCancelamento(1, 9, "   ");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1), "3/4/100");
  EXPECT_EQ(Texto(1, "ULTIMA_MSGERRO"),
            "(595) Rejeição: Obrigatória a informação da justificativa do evento.");

  teste::InserirVenda(programa.banco, {.id = 2});  // never sent: no document
  Estado(2, 3, 0);
  operacoes.executeCancelamento(2, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Texto(2, "ULTIMA_MSGERRO"),
            "(243) Rejeição: XML mal formado/Inexistente no Banco de Dados.");
  EXPECT_EQ(Coluna(2, "STATUS_ENVIO"), 4);
  EXPECT_TRUE(Pedidos("NFeRecepcaoEvento4").empty());

  // The authority out of reach: nothing left, the request stays in the queue.
  Estado(1, 3, 0);
  autoridade.Stop();
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1).substr(0, 4), "3/0/");
  EXPECT_EQ(Historico(1).back(), "Falha ao carregar XML e criar Evento de Cancelamento da NFCe.|2");
  EXPECT_TRUE(envio.AutoridadeInalcancavel);
  autoridade.Start();

  // The event's answer lost: the request is neither dropped nor recorded as
  // refused; the follow-up asks by the key once the wait has passed.
  autoridade.SetFault("NFeRecepcaoEvento4", TFaultKind::CloseBeforeAnswer);
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 2);
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 3);
  EXPECT_TRUE(Comeca("(-3) ERRO na Assinatura com o Certificado da NFCe pelo VEVu -> ",
                     Texto(1, "ULTIMA_MSGERRO")));
  EXPECT_EQ(Historico(1).back(), "Falha ao carregar XML e criar Evento de Cancelamento da NFCe.|2");
  EXPECT_FALSE(envio.AutoridadeInalcancavel);
  EXPECT_EQ(reinicios, 4);

  // Still authorised and not cancelled: the request is queued again.
  autoridade.ClearFaults();
  PassarEspera();
  operacoes.ConsultarEnviadaSemRetorno(1);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1), "3/0/100");
  EXPECT_EQ(Historico(1).back(),
            "Cancelamento não registrado na SEFAZ: o pedido será enviado novamente.|100");
}

TEST_F(OperacoesNFCeTest, ACancellationWhoseAnswerWasLostIsConfirmedByTheQuery) {
  Autorizada(1);
  Estado(1, 3, 0);
  autoridade.SetFault("NFeRecepcaoEvento4", TFaultKind::DropMidReply);
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1).substr(0, 4), "3/2/");
  autoridade.ClearFaults();
  // A live claim is not taken from under its monitor.
  operacoes.ConsultarEnviadaSemRetorno(1);
  EXPECT_EQ(Estados(1).substr(0, 4), "3/2/");
  PassarEspera();
  operacoes.ConsultarEnviadaSemRetorno(1);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1), "11/3/101");
  EXPECT_EQ(Texto(1, "CANCELAMENTO_PROTOCOLO").size(), 15u);
  EXPECT_EQ(Pedidos("NFeRecepcaoEvento4").size(), 1u);
}

TEST_F(OperacoesNFCeTest, ACancellationOfASaleWithoutItsAnswerIsSettledByTheKeyFirst) {
  // Authorised, but the reply was lost; the point of sale then asks to cancel.
  autoridade.SetFault("NFeAutorizacao4", TFaultKind::AuthorisedReplyLost);
  teste::InserirVenda(programa.banco, {.id = 1});
  envio.Execute(1, 1, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  autoridade.ClearFaults();
  ASSERT_EQ(Estados(1).substr(0, 4), "13/4");
  Estado(1, 3, 0);

  // The authority unreachable: nothing is sent, and the request stands; the
  // sale's own request may still be on its way, so its key is asked about
  // again only after the follow-up's wait.
  autoridade.Stop();
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1).substr(0, 4), "3/0/");
  EXPECT_TRUE(Pedidos("NFeRecepcaoEvento4").empty());
  autoridade.Start();
  EXPECT_EQ(programa.dm.RetornaProximoID_NFCeEnviar(3), 0);
  PassarEspera();
  ASSERT_EQ(programa.dm.RetornaProximoID_NFCeEnviar(3), 1);

  // Found authorised: the authorisation is kept, then the sale cancelled
  // under that protocol.
  operacoes.executeCancelamento(1, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1), "11/3/135");
  const std::string chave = Texto(1, "CHAVE_NFCE");
  const std::set<std::string> protocolos = teste::ProtocolosDaAutoridade(autoridade, chave);
  ASSERT_EQ(protocolos.size(), 1u);
  EXPECT_EQ(Texto(1, "NUMERO_PROTOCOLO"), *protocolos.begin());
  EXPECT_NE(programa.banco.Bytes("select XML_ORIGINAL from NFCE where ID = 1").find("<nfeProc"),
            std::string::npos);
  EXPECT_NE(Texto(1, "QRCODE_NORMAL").find(chave), std::string::npos);
  const std::vector<std::string> historico = Historico(1);
  EXPECT_NE(std::find(historico.begin(), historico.end(),
                      "Autorização da NFCe confirmada pela consulta à SEFAZ.|100"),
            historico.end());
  ASSERT_EQ(Pedidos("NFeRecepcaoEvento4").size(), 1u);
  EXPECT_NE(Pedidos("NFeRecepcaoEvento4")[0].find("<nProt>" + *protocolos.begin() + "</nProt>"),
            std::string::npos);

  // An offline invoice the authority never received is transmitted first
  // (the consumer holds it: its number is not voided), then cancelled under
  // the protocol it got.
  teste::InserirVenda(programa.banco, {.id = 2});
  ASSERT_TRUE(
      programa.dm.AlterarStatusNFCeContingencia(2, 5, "Computador sem conexão com internet"));
  ASSERT_EQ(operacoes.executeOffLine(2, 2, TpcnTipoEmissao::teOffLine), 0);
  programa.dm.EncerrarReserva();
  const std::string offline = programa.banco.Bytes("select XML_ORIGINAL from NFCE where ID = 2");
  Estado(2, 3, 0);
  operacoes.executeCancelamento(2, 9, kMotivo);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(2), "11/3/135");
  const std::string chaveOffLine = Texto(2, "CHAVE_NFCE");
  const std::set<std::string> protocoloOffLine =
      teste::ProtocolosDaAutoridade(autoridade, chaveOffLine);
  ASSERT_EQ(protocoloOffLine.size(), 1u);
  EXPECT_EQ(Texto(2, "NUMERO_PROTOCOLO"), *protocoloOffLine.begin());
  EXPECT_EQ(Trim(ConteudoDaTag(programa.banco.Bytes("select XML_ORIGINAL from NFCE where ID = 2"),
                               "DigestValue")),
            Trim(ConteudoDaTag(offline, "DigestValue")));
  ASSERT_EQ(Pedidos("NFeRecepcaoEvento4").size(), 2u);
  EXPECT_NE(
      Pedidos("NFeRecepcaoEvento4")[1].find("<nProt>" + *protocoloOffLine.begin() + "</nProt>"),
      std::string::npos);
}

// --- voiding -------------------------------------------------------------------

TEST_F(OperacoesNFCeTest, VoidsASingleNumberOrRecordsWhyNot) {
  // The row's reason and its issue year are sent.
  teste::InserirVenda(programa.banco, {.id = 1});
  programa.banco.Executar(
      "update NFCE set DATA_EMISSAO = '2025-12-31 23:00:00', "
      "INUTILIZACAO_MOTIVO = 'Numero pulado pelo caixa 3' where ID = 1");
  Estado(1, 4, 0);
  operacoes.executeInutilizacao(1, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1), "12/3/102");
  EXPECT_EQ(Texto(1, "NUMERO_PROTOCOLO").size(), 15u);
  ASSERT_EQ(Pedidos("NFeInutilizacao4").size(), 1u);
  const std::string pedido = Pedidos("NFeInutilizacao4")[0];
  EXPECT_NE(pedido.find("<ano>25</ano>"), std::string::npos);
  EXPECT_NE(pedido.find("<xJust>Numero pulado pelo caixa 3</xJust>"), std::string::npos);

  struct Caso {
    const char* nome;
    std::string sql;  // applied to the row after it is set to voiding requested
    std::string estados;
    std::string erro;
    bool enviado;
  };
  Autorizada(2);  // a number the authority has used
  const std::vector<Caso> casos = {
      // The row's own document may be what used it: asked about by its key
      // after the wait, never ended in error.
      {"number already used by the row's document", "", "13/4/241",
       "(241) Rejeição: Um número da faixa já foi utilizado", true},
      // No document of the row to ask about: the point of sale's request
      // ends in error with the authority's reason.
      {"number already used, the row without a key",
       "update NFCE set NUMERO_NF = 2, COD_NF = 2, CHAVE_NFCE = null where ID = 3", "4/4/241",
       "Rejeição: Um número da faixa já foi utilizado", true},
      {"series outside 0-899", "update NFCE set SERIE_DF = 900 where ID = 4", "4/4/554",
       "Rejeição: Série difere da faixa 0-899", false},
      {"no issuer document", "update NFCE_EMITENTE set CNPJ = null, CPF = null where ID_NFCE = 5",
       "4/4/6", "CPF / CNPJ do Emitente inválido.(Campo CPF/CNPJ vazio ou inválido)", false},
  };
  int id = 2;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (id > 2) teste::InserirVenda(programa.banco, {.id = id});
    Estado(id, 4, 0);
    if (!c.sql.empty()) programa.banco.Executar(c.sql);
    const size_t antes = Pedidos("NFeInutilizacao4").size();
    operacoes.executeInutilizacao(id, "Falha no envio da NFCe para Servidor SEFAZ.");
    programa.dm.FecharTabelas();
    EXPECT_EQ(Estados(id), c.estados);
    EXPECT_EQ(Texto(id, "ULTIMA_MSGERRO"), c.erro);
    EXPECT_EQ(Pedidos("NFeInutilizacao4").size(), antes + (c.enviado ? 1 : 0));
    ++id;
  }
  // The follow-up finds the authorisation the row holds.
  EXPECT_FALSE(Consultar());
  PassarEspera();
  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Estados(2), "14/3/100");

  // The authority out of reach: nothing left, the request stays in the
  // queue and goes on the next tick.
  teste::InserirVenda(programa.banco, {.id = 11});
  Estado(11, 4, 0);
  autoridade.Stop();
  operacoes.executeInutilizacao(11, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(11), "4/0/0");
  const std::vector<std::string> h = Historico(11);
  EXPECT_NE(std::find(h.begin(), h.end(),
                      "Sem conexão com a SEFAZ; nada foi enviado e a inutilização volta para a "
                      "fila.|2"),
            h.end())
      << JoinLines(h);
  autoridade.Start();
  operacoes.executeInutilizacao(11, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(11), "12/3/102");

  // A lost exchange leaves no earlier answer in the row, and the row to the
  // follow-up: the request is sent again after the wait.
  teste::InserirVenda(programa.banco, {.id = 9});
  Estado(9, 4, 0);
  autoridade.SetFault("NFeInutilizacao4", TFaultKind::CloseBeforeAnswer);
  operacoes.executeInutilizacao(9, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(9), "4/2/0");
  EXPECT_FALSE(Texto(9, "ULTIMA_MSGERRO").empty());
  autoridade.ClearFaults();
  PassarEspera();
  operacoes.ConsultarEnviadaSemRetorno(9);
  EXPECT_EQ(Estados(9), "4/0/0");
  operacoes.executeInutilizacao(9, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(9), "12/3/102");

  // Voided, but the answer lost: asked again, the authority says so.
  teste::InserirVenda(programa.banco, {.id = 10});
  Estado(10, 4, 0);
  autoridade.SetFault("NFeInutilizacao4", TFaultKind::DropMidReply);
  operacoes.executeInutilizacao(10, "Falha no envio da NFCe para Servidor SEFAZ.");
  autoridade.ClearFaults();
  PassarEspera();
  operacoes.ConsultarEnviadaSemRetorno(10);
  operacoes.executeInutilizacao(10, "Falha no envio da NFCe para Servidor SEFAZ.");
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(10), "12/3/563");
}

TEST_F(OperacoesNFCeTest, VoidsThePendingRangesAndRecordsEachAnswer) {
  Autorizada(5);  // number 5 is used
  const std::string cnpj = testing::CertificadosDeTeste().cnpj;
  auto faixa = [&](int id, int serie, int inicial, int final_) {
    programa.banco.Executar(
        "insert into NFCE_INUTILIZA_FAIXA (ID, ANO, MODELO, SERIE, NUMERO_INICIAL, "
        "NUMERO_FINAL, JUSTIFICATIVA, CNPJ, STATUS) values (" +
        std::to_string(id) + ", 26, 65, " + std::to_string(serie) + ", " + std::to_string(inicial) +
        ", " + std::to_string(final_) + ", 'Numeracao pulada pelo PDV', '" + cnpj + "', 0)");
  };
  auto status = [&](int id) {
    return programa.banco.Texto(
        "select STATUS || '|' || coalesce(MENSAGEM_RETORNO, '') || '|' || "
        "coalesce(PROTOCOLO, '') from NFCE_INUTILIZA_FAIXA where ID = " +
        std::to_string(id));
  };
  faixa(1, 1, 10, 20);      // voided
  faixa(2, 1, 30, 25);      // reversed: refused here
  faixa(3, 1, 1, 9);        // holds the authorised number 5
  faixa(4, 1, 100, 20099);  // too large: refused here
  faixa(5, 1, 40, 40);      // voided, after the rejections
  operacoes.InutilizarFaixasPendentes();
  EXPECT_FALSE(programa.dm.qryInutilizaFaixaNumeracao.Active());
  EXPECT_TRUE(Comeca("102|", status(1)));
  EXPECT_EQ(status(1).substr(status(1).rfind('|') + 1).size(), 15u);  // the protocol
  EXPECT_EQ(status(2), "224|Rejeição: A faixa inicial é maior que a faixa final|");
  EXPECT_TRUE(Comeca("241|", status(3)));
  EXPECT_EQ(status(4),
            "201|Rejeição: Número máximo de numeração a inutilizar ultrapassou o limite|");
  EXPECT_TRUE(Comeca("102|", status(5)));
  EXPECT_EQ(Pedidos("NFeInutilizacao4").size(), 3u);

  // Without internet for the configured ticks nothing is sent; one tick
  // fewer and the requests go.
  faixa(6, 1, 50, 50);
  operacoes.NUM_REPET_CHEC_INTERNET = 3;
  operacoes.ctdCheckInternetAtiva = 3;
  operacoes.InutilizarFaixasPendentes();
  EXPECT_EQ(status(6), "-1|Sem conexão com Internet|");
  programa.banco.Executar("update NFCE_INUTILIZA_FAIXA set STATUS = 0 where ID = 6");
  operacoes.ctdCheckInternetAtiva = 2;
  operacoes.InutilizarFaixasPendentes();
  EXPECT_TRUE(Comeca("102|", status(6)));

  // A lost exchange keeps the range pending, not voided by the last answer.
  faixa(7, 1, 60, 60);
  autoridade.Stop();
  operacoes.InutilizarFaixasPendentes();
  EXPECT_TRUE(Comeca("0|", status(7))) << status(7);
  EXPECT_GT(status(7).size(), 4u);
}

// --- invoices sent without reply -------------------------------------------------

TEST_F(OperacoesNFCeTest, FollowUpRecordsWhatTheAuthorityKnowsOfTheKey) {
  // Authorised, but the reply was lost: the row waits for an answer.
  autoridade.SetFault("NFeAutorizacao4", TFaultKind::AuthorisedReplyLost);
  for (int id : {1, 2}) {
    teste::InserirVenda(programa.banco, {.id = id});
    envio.Execute(id, id, TpcnTipoEmissao::teNormal);
    programa.dm.FecharTabelas();
    ASSERT_EQ(Estados(id).substr(0, 4), "13/4");
  }
  autoridade.ClearFaults();
  // Sent, but it never reached the authority.
  autoridade.SetFault("NFeAutorizacao4", TFaultKind::Http500SoapFault);
  teste::InserirVenda(programa.banco, {.id = 3});
  envio.Execute(3, 3, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  ASSERT_EQ(Estados(3).substr(0, 4), "13/4");
  autoridade.ClearFaults();
  // Issued offline and transmitted, but it never reached the authority:
  // the consumer holds it.
  teste::InserirVenda(programa.banco, {.id = 4});
  ASSERT_TRUE(
      programa.dm.AlterarStatusNFCeContingencia(4, 5, "Computador sem conexão com internet"));
  ASSERT_EQ(operacoes.executeOffLine(4, 4, TpcnTipoEmissao::teOffLine), 0);
  programa.dm.FecharTabelas();
  programa.dm.EncerrarReserva();
  autoridade.SetFault("NFeAutorizacao4", TFaultKind::Http500SoapFault);
  EXPECT_TRUE(Transmitir());
  ASSERT_EQ(Estados(4).substr(0, 4), "13/4");
  autoridade.ClearFaults();
  TrocarDigest(2, "XML_ORIGINAL");  // the authority holds another version of 2

  // Each request may still be on its way: no key is asked about before the
  // follow-up's wait has passed.
  const size_t consultasDaTransmissao = Pedidos("NFeConsultaProtocolo4").size();
  EXPECT_FALSE(Consultar());
  EXPECT_EQ(Pedidos("NFeConsultaProtocolo4").size(), consultasDaTransmissao);
  PassarEspera();
  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Estados(1), "14/3/100");
  EXPECT_EQ(Texto(1, "NUMERO_PROTOCOLO").size(), 15u);
  EXPECT_EQ(Texto(1, "CHAVE_NFCE").size(), 44u);
  EXPECT_TRUE(programa.banco.EhNulo("select ULTIMA_MSGERRO from NFCE where ID = 1"));

  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Estados(2), "14/4/100");
  EXPECT_NE(Texto(2, "ULTIMA_MSGERRO").find("DigestValue não confere"), std::string::npos);
  EXPECT_EQ(Texto(2, "NUMERO_PROTOCOLO"), "");

  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Estados(3), "4/0/217");  // its number is voided next

  // Never voided: transmitted again as an offline document.
  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Estados(4), "6/0/217");
  EXPECT_EQ(Coluna(4, "TIPO_EMISSAO"), 9);
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Estados(4), "10/3/100");
  EXPECT_EQ(Coluna(4, "TIPO_EMISSAO"), 9);

  // Each row is looked at once per ten minutes; no connection, no query.
  const size_t consultas = Pedidos("NFeConsultaProtocolo4").size();
  EXPECT_EQ(consultas, 6u);  // one before each transmission of 4
  Estado(1, 13, 4);
  EXPECT_FALSE(Consultar());
  EXPECT_EQ(Pedidos("NFeConsultaProtocolo4").size(), consultas);
  programa.banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
      "current_timestamp) where ID = 1");

  // A lost exchange leaves the row as it was, with the failure recorded.
  autoridade.Stop();
  EXPECT_TRUE(Consultar());
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 13);
  EXPECT_EQ(Coluna(1, "STATUS_ENVIO"), 4);
  EXPECT_EQ(Historico(1).back(), "Falha ao consultar nota no SEFAZ|2");
}

TEST_F(OperacoesNFCeTest, AKeyStillUnknownAfterItsNumberWasRefused241EndsInError) {
  // Sent, never received; its number's voiding was then refused 241 (used
  // under another key), which the row keeps as the authority's last code.
  // Asked about by the follow-up, or on the point of sale's own request to
  // void it, a key still unknown ends the row in error: another voiding
  // would only be refused again. A query that gets no answer on the way
  // leaves that memory as it was.
  struct Caso {
    const char* nome;
    int id;
    bool pedidoDoPdv;  // the point of sale asks to void it meanwhile
  };
  for (const Caso& c : {Caso{"follow-up", 1, false}, Caso{"voiding asked", 2, true}}) {
    SCOPED_TRACE(c.nome);
    autoridade.SetFault("NFeAutorizacao4", TFaultKind::Http500SoapFault);
    teste::InserirVenda(programa.banco, {.id = c.id});
    envio.Execute(c.id, c.id, TpcnTipoEmissao::teNormal);
    programa.dm.FecharTabelas();
    autoridade.ClearFaults();
    ASSERT_EQ(Estados(c.id).substr(0, 4), "13/4");
    programa.banco.Executar("update NFCE set ULTIMO_STATUS_SEFAZ = 241 where ID = " +
                            std::to_string(c.id));
    if (c.pedidoDoPdv) Estado(c.id, 4, 0);
    auto passo = [&] {
      PassarEspera();
      if (c.pedidoDoPdv)
        operacoes.executeInutilizacao(c.id, "Falha no envio da NFCe para Servidor SEFAZ.");
      else
        EXPECT_TRUE(Consultar());
      programa.dm.FecharTabelas();
    };
    autoridade.Stop();
    passo();
    EXPECT_EQ(Estados(c.id), c.pedidoDoPdv ? "4/0/241" : "13/4/241");
    autoridade.Start();
    passo();
    EXPECT_EQ(Estados(c.id), "4/4/217");
    EXPECT_EQ(Texto(c.id, "ULTIMA_MSGERRO"),
              "(217) Rejeição: NF-e não consta na base de dados da SEFAZ");
    const std::vector<std::string> h = Historico(c.id);
    EXPECT_NE(std::find(h.begin(), h.end(),
                        "Número utilizado por outra chave na SEFAZ: a NFCe não consta na base de "
                        "dados da SEFAZ e o número não pode ser inutilizado; é necessária uma "
                        "verificação manual.|217"),
              h.end())
        << JoinLines(h);
  }
  EXPECT_TRUE(Pedidos("NFeInutilizacao4").empty());
}

// The authority's answers as the component receives them, changed where
// the protocol lies. An authorisation without its whole protocol is none:
// the sale waits for the follow-up, stamped by the database's clock, with
// the reason; a key query that answers 100 without the key's protocol
// leaves it waiting just the same, its number neither voided nor
// authorised. The protocol in the signature's namespace with the NF-e's
// infProt (as one authority answered for hours) is the authorisation, on
// the send and on the follow-up, and the row keeps a valid nfeProc.
TEST_F(OperacoesNFCeTest, AnAuthorisationIsRecordedOnlyWithItsProtocol) {
  std::function<std::string(const std::string&)> adulterar;
  testing::AlterarRespostas(componente, [&](const std::string& r) {
    return adulterar ? adulterar(r) : r;
  });
  auto protocolo = [](const std::string& r) {
    return TextoEntreMarcas(r, "<protNFe", "</protNFe>", true);
  };
  const auto semNProt = [&](const std::string& r) {
    const std::string nProt = "<nProt>" + ConteudoDaTag(protocolo(r), "nProt") + "</nProt>";
    return StringReplace(r, nProt, "", false);
  };
  const auto emDobro = [&](const std::string& r) {
    const std::string prot = protocolo(r);
    return StringReplace(r, prot, prot + prot, false);
  };
  const auto semProtocolo = [&](const std::string& r) {
    const std::string prot = protocolo(r);
    return prot.empty() ? r : StringReplace(r, prot, "", false);
  };
  const auto formaDe2023 = [](const std::string& r) {
    return StringReplace(r, "<protNFe versao=\"4.00\"><infProt ",
                         "<protNFe xmlns=\"http://www.w3.org/2000/09/xmldsig#\" versao=\"4.00\">"
                         "<infProt xmlns=\"http://www.portalfiscal.inf.br/nfe\" ",
                         false);
  };
  auto autorizadaComProtocolo = [&](int id, const std::string& estados) {
    EXPECT_EQ(Estados(id), estados);
    const std::set<std::string> daAutoridade =
        teste::ProtocolosDaAutoridade(autoridade, Texto(id, "CHAVE_NFCE"));
    EXPECT_EQ(daAutoridade.count(Texto(id, "NUMERO_PROTOCOLO")), 1u)
        << Texto(id, "NUMERO_PROTOCOLO");
    const std::string xml =
        programa.banco.Bytes("select XML_ORIGINAL from NFCE where ID = " + std::to_string(id));
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_EQ(xml.find("xmldsig#\" versao"), std::string::npos);
    std::string saida;
    EXPECT_EQ(ValidarComXmllint(xml, &saida, "procNFe_v4.00.xsd"), 0) << saida;
  };

  // The send.
  const struct {
    int id;
    std::function<std::string(const std::string&)> trocar;
    std::string motivo;  // in ULTIMA_MSGERRO; "" authorised
  } envios[] = {
      {1, semNProt, "sem protocolo completo"},
      {2, emDobro, "mais de um protocolo (protNFe)"},
      {3, formaDe2023, ""},
  };
  for (const auto& c : envios) {
    SCOPED_TRACE(c.id);
    teste::InserirVenda(programa.banco, {.id = c.id});
    adulterar = c.trocar;
    envio.Execute(c.id, c.id, TpcnTipoEmissao::teNormal);
    programa.dm.FecharTabelas();
    if (c.motivo.empty()) {
      autorizadaComProtocolo(c.id, "10/3/100");
      continue;
    }
    EXPECT_EQ(Estados(c.id).substr(0, 4), "13/4");
    EXPECT_NE(Texto(c.id, "ULTIMA_MSGERRO").find(c.motivo), std::string::npos)
        << Texto(c.id, "ULTIMA_MSGERRO");
    EXPECT_EQ(Texto(c.id, "NUMERO_PROTOCOLO"), "");
    EXPECT_EQ(Texto(c.id, "XML_ORIGINAL").find("<nfeProc"), std::string::npos);
    const std::vector<std::string> h = Historico(c.id);
    EXPECT_NE(std::find(h.begin(), h.end(), "< ERRO NO ENVIO DA NFCe >|-1"), h.end())
        << JoinLines(h);
    for (const char* autorizada :
         {"NFCe AUTORIZADA pelo SEFAZ|100", "NFCe Autorizada com SUCESSO!!!|100"})
      EXPECT_EQ(std::find(h.begin(), h.end(), autorizada), h.end()) << autorizada;
    EXPECT_FALSE(programa.banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE from NFCE where ID = " +
                                       std::to_string(c.id)));
  }
  // Stamped now: not asked about before the follow-up's wait has passed.
  adulterar = nullptr;
  EXPECT_FALSE(Consultar());

  // The follow-up, answered 100 without the key's protocol: still waiting,
  // stamped again, with the reason.
  PassarEspera();
  adulterar = semProtocolo;
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Consultar());
    EXPECT_EQ(Estados(id).substr(0, 4), "13/4");
    EXPECT_NE(Texto(id, "ULTIMA_MSGERRO").find("sem o protocolo (protNFe)"), std::string::npos)
        << Texto(id, "ULTIMA_MSGERRO");
    EXPECT_EQ(Texto(id, "NUMERO_PROTOCOLO"), "");
    EXPECT_EQ(Historico(id).back(), "Falha ao consultar nota no SEFAZ|2");
  }
  EXPECT_FALSE(Consultar());

  // The protocol in the signature's namespace settles both.
  PassarEspera();
  adulterar = formaDe2023;
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Consultar());
    autorizadaComProtocolo(id, "14/3/100");
  }
}

TEST_F(OperacoesNFCeTest, CancelsByTheSubstituteOnlyOnceItIsAuthorised) {
  autoridade.SetFault("NFeAutorizacao4", TFaultKind::AuthorisedReplyLost);
  teste::InserirVenda(programa.banco, {.id = 1});
  envio.Execute(1, 1, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  autoridade.ClearFaults();
  PassarEspera();
  ASSERT_TRUE(Consultar());
  ASSERT_EQ(Estados(1), "14/3/100");
  auto vencer = [&] {
    programa.banco.Executar(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute "
        "to current_timestamp) where ID = 1");
  };

  // The substitute is marked but not yet authorised: nothing is sent.
  teste::InserirVenda(programa.banco, {.id = 2});
  programa.banco.Executar(
      "update NFCE set NFCE_SUBSTITUICAO = 1, ID_NFCE_SUBSTITUICAO = 2 "
      "where ID = 1");
  vencer();
  EXPECT_TRUE(Substituir());
  EXPECT_EQ(Estados(1), "14/3/100");
  EXPECT_TRUE(Pedidos("NFeRecepcaoEvento4").empty());
  // Looked at again only after ten minutes.
  EXPECT_FALSE(Substituir());

  envio.Execute(2, 2, TpcnTipoEmissao::teNormal);
  programa.dm.FecharTabelas();
  ASSERT_EQ(Estados(2), "10/3/100");
  // Without its protocol the event would be refused: it waits instead.
  const std::string protocolo = Texto(1, "NUMERO_PROTOCOLO");
  programa.banco.Executar("update NFCE set NUMERO_PROTOCOLO = null where ID = 1");
  vencer();
  EXPECT_TRUE(Substituir());
  EXPECT_EQ(Estados(1), "14/3/100");
  EXPECT_TRUE(Pedidos("NFeRecepcaoEvento4").empty());
  programa.banco.Executar("update NFCE set NUMERO_PROTOCOLO = '" + protocolo + "' where ID = 1");
  vencer();
  EXPECT_TRUE(Substituir());
  EXPECT_EQ(Estados(1), "15/3/135");
  EXPECT_EQ(Coluna(1, "FINALIZADA"), 5);
  EXPECT_EQ(Historico(1).back(), "Cancelamento por substituição de NFCe com Sucesso.|1");
  ASSERT_EQ(Pedidos("NFeRecepcaoEvento4").size(), 1u);
  const std::string pedido = Pedidos("NFeRecepcaoEvento4")[0];
  EXPECT_NE(pedido.find("<tpEvento>110112</tpEvento>"), std::string::npos);
  EXPECT_NE(pedido.find("<cOrgaoAutor>35</cOrgaoAutor>"), std::string::npos);
  EXPECT_NE(pedido.find("<chNFeRef>" + Texto(2, "CHAVE_NFCE") + "</chNFeRef>"), std::string::npos);
}

// --- offline contingency ----------------------------------------------------------

TEST_F(OperacoesNFCeTest, IssuesOfflineThenSendsOrRecordsByTheKeyQuery) {
  // Issued in the offline form and stored, without a word to the authority,
  // once the row was put into contingency with its time and reason.
  for (int id : {1, 2, 3}) {
    teste::InserirVenda(programa.banco, {.id = id});
    ASSERT_TRUE(
        programa.dm.AlterarStatusNFCeContingencia(id, 5, "Computador Sem Conexão Com Internet"));
    ASSERT_EQ(operacoes.executeOffLine(id, id, TpcnTipoEmissao::teOffLine), 0);
    programa.dm.FecharTabelas();
    EXPECT_EQ(Estados(id).substr(0, 4), "6/0/");
  }
  const std::string xml = programa.banco.Bytes("select CONTINGENCIA_XML from NFCE where ID = 1");
  EXPECT_EQ(ConteudoDaTag(xml, "tpEmis"), "9");
  EXPECT_EQ(programa.banco.Bytes("select XML_ORIGINAL from NFCE where ID = 1"), xml);
  const std::string chave = Texto(1, "CHAVE_NFCE");
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(34, 1), "9");  // the key's emission form
  EXPECT_NE(xml.find("Id=\"NFe" + chave + "\""), std::string::npos);
  EXPECT_NE(Texto(1, "QRCODE_CONTINGENCIA").find(chave), std::string::npos);
  std::string saida;
  EXPECT_EQ(ValidarComXmllint(xml, &saida), 0) << saida;
  EXPECT_EQ(Historico(1).back(), "NFCe em Contingencia OffLine gerada com Sucesso !!!|1");

  EXPECT_TRUE(autoridade.Exchanges().empty());

  // Once the authority answers: an unknown key (217) is sent.
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Estados(1), "10/3/100");
  ASSERT_EQ(Pedidos("NFeAutorizacao4").size(), 1u);

  // Already authorised (100) with this very document: recorded, not sent.
  Estado(1, 6, 0);
  programa.banco.Executar("update NFCE set NUMERO_PROTOCOLO = null where ID = 1");
  programa.banco.Executar("update NFCE set STATUS_NFCE = 7 where ID in (2, 3)");
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Estados(1), "10/3/100");
  EXPECT_EQ(Texto(1, "NUMERO_PROTOCOLO").size(), 15u);
  EXPECT_EQ(Historico(1).back(), "NFCe AUTORIZADA pelo SEFAZ|100");
  EXPECT_EQ(Pedidos("NFeAutorizacao4").size(), 1u);

  // Authorised in another version: an error the operator sees.
  Estado(1, 6, 0);
  TrocarDigest(1, "CONTINGENCIA_XML");
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Estados(1), "1/4/100");
  EXPECT_NE(Texto(1, "ULTIMA_MSGERRO").find("DigestValue não confere"), std::string::npos);

  // No key stored: sent without asking.
  programa.banco.Executar("update NFCE set STATUS_NFCE = 6, CHAVE_NFCE = null where ID = 2");
  const size_t consultas = Pedidos("NFeConsultaProtocolo4").size();
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Pedidos("NFeConsultaProtocolo4").size(), consultas);
  EXPECT_EQ(Estados(2), "10/3/100");
}

// The offline invoice's contingency time, taken from the database server's
// clock, is after the authority received it (the server's clock ahead): the
// refusal keeps the authority's reason and says which clocks to check.
TEST_F(OperacoesNFCeTest, AnOfflineInvoiceRefusedForItsTimesSaysToCheckTheClocks) {
  teste::InserirVenda(programa.banco, {.id = 1});
  programa.banco.Executar("update NFCE set DATA_EMISSAO = dateadd(-20 minute to DATA_EMISSAO)");
  ASSERT_TRUE(
      programa.dm.AlterarStatusNFCeContingencia(1, 5, "Computador Sem Conexão Com Internet"));
  ASSERT_EQ(operacoes.executeOffLine(1, 1, TpcnTipoEmissao::teOffLine), 0);
  programa.dm.FecharTabelas();
  autoridade.Options().clock = [] { return IncMinute(Now(), -10); };
  EXPECT_TRUE(Transmitir());
  EXPECT_EQ(Estados(1), "1/4/558");
  const std::string aviso =
      "Data de entrada em contingência posterior a data de recebimento. Verifique a data e a "
      "hora deste computador e do servidor do banco de dados.";
  EXPECT_NE(Texto(1, "ULTIMA_MSGERRO").find(aviso), std::string::npos)
      << Texto(1, "ULTIMA_MSGERRO");
  EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO where ID_NFCE = 1 and "
                                   "STATUS = 558 and LOG_EVENTO containing '" +
                                   aviso + "'"),
            1);
}

TEST_F(OperacoesNFCeTest, OfflineFailuresKeepTheRowInContingencyOrStopIt) {
  // A row that cannot become a document is refused, not retried forever.
  teste::InserirVenda(programa.banco, {.id = 1, .versao = "4.01"});
  Estado(1, 5, 0);
  EXPECT_EQ(operacoes.executeOffLine(1, 1, TpcnTipoEmissao::teOffLine), 1);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(1).substr(0, 4), "5/4/");
  EXPECT_EQ(Texto(1, "ULTIMA_MSGERRO"),
            "(-1) ERRO no Preenchimento do VEVu -> Versão do Documento Fiscal Inválido (Versão: "
            "4,01)");

  // Signing impossible: stopped with "-3".
  teste::InserirVenda(programa.banco, {.id = 2});
  Estado(2, 5, 0);
  componente.Configuracoes().Certificados().ArquivoPFX(pasta + "nao-existe.pfx");
  componente.Configuracoes().Certificados().NumeroSerie("");
  EXPECT_EQ(operacoes.executeOffLine(2, 2, TpcnTipoEmissao::teOffLine), 4);
  programa.dm.FecharTabelas();
  EXPECT_EQ(Estados(2).substr(0, 4), "5/4/");
  EXPECT_TRUE(Comeca("(-3) ERRO na Assinatura com o Certificado da NFCe pelo VEVu -> ",
                     Texto(2, "ULTIMA_MSGERRO")));
  EXPECT_EQ(Historico(2).back(), "ERRO na Assinatura com o Certificado da NFCe pelo VEVu|2");
}

// --- through the send tick ---------------------------------------------------------

class TickDosProcedimentosTest : public OperacoesNFCeTest {
 protected:
  void SetUp() override {
    OperacoesNFCeTest::SetUp();
    janela.agendador = &agendador;
    agendador.Esperar = [](int) {};
    agendador.NumRepetChecInternet = 3;
  }
  void Tick() {
    agendador.CheckNovaNFCeTimer();
    programa.dm.FecharTabelas();
  }

  teste::TJanelaDosProcedimentos janela{envio, operacoes};
  TAgendadorEnvio agendador{&programa.dm, janela};
};

TEST_F(TickDosProcedimentosTest, ASaleWithoutInternetIsIssuedOfflineAndSentWhenItReturns) {
  teste::InserirVenda(programa.banco, {.id = 1});
  agendador.ComInternet = false;
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Coluna(1, "STATUS_NFCE"), 5);  // contingency after the third tick
  Tick();
  EXPECT_EQ(Estados(1).substr(0, 4), "6/0/");
  EXPECT_EQ(ConteudoDaTag(programa.banco.Bytes("select CONTINGENCIA_XML from NFCE where ID = 1"),
                          "tpEmis"),
            "9");
  Tick();  // still no internet: the stored invoice waits
  EXPECT_EQ(Estados(1).substr(0, 4), "6/0/");
  EXPECT_TRUE(autoridade.Exchanges().empty());

  agendador.ComInternet = true;
  // The procedure writes to the same pane as the tick.
  envio.ShowLogTela = [this](const std::string& linha) { janela.ShowLogTela(linha); };
  Tick();
  EXPECT_EQ(Estados(1), "10/3/100");
  EXPECT_EQ(janela.entregas,
            (std::vector<std::string>{"executeOffLine", "TransmitirContingenciaOffLine"}));
  EXPECT_EQ(std::count_if(janela.linhasLog.begin(), janela.linhasLog.end(),
                          [](const std::string& l) {
                            return Comeca("Enviando NFCe CONTINGENCIA OFFLINE para SEFAZ: ", l);
                          }),
            1);
  ASSERT_EQ(Pedidos("NFeConsultaProtocolo4").size(), 1u);
  ASSERT_EQ(Pedidos("NFeAutorizacao4").size(), 1u);
  EXPECT_NE(Pedidos("NFeAutorizacao4")[0].find("<tpEmis>9</tpEmis>"), std::string::npos);

  // The point of sale asks for its cancellation, then voids a skipped number.
  const auto autorizadas = [this](int id) {
    const std::vector<std::string> h = Historico(id);
    return std::count(h.begin(), h.end(), "NFCe AUTORIZADA pelo SEFAZ|100");
  };
  const auto doEnvio = autorizadas(1);
  Estado(1, 3, 0);
  Tick();
  EXPECT_EQ(Estados(1), "11/3/135");
  teste::InserirVenda(programa.banco, {.id = 2});
  Estado(2, 4, 0);
  Tick();
  EXPECT_EQ(Estados(2), "12/3/102");
  // The earlier send's answer is no part of the later procedures' history.
  EXPECT_EQ(autorizadas(1), doEnvio);
  EXPECT_EQ(autorizadas(2), 0);
}

}  // namespace
}  // namespace nfe
