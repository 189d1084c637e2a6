/*
 * Checks the validator messages against hand-built text: Param and Envelope assemble the expected
 * envelope, and each command's AsXMLString output must match it character for character. Further
 * tests cover the key-dependent form of the sale total, the alerts for empty and overlong values,
 * and the settings that Clear keeps. Other tests feed replies to the reply models and check fields
 * and header, in bare and headered forms, and read a payment request's flat form, including one
 * whose identificador fails.
 */
#include "security/integrador_mensagens.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/exceptions.h"

namespace nfe {
namespace {

std::string Param(const std::string& nome, const std::string& valor) {
  // One expected parameter, with no spaces or line breaks between the tags.
  return "<Parametro><Nome>" + nome + "</Nome><Valor>" + valor + "</Valor></Parametro>";
}

std::string Envelope(int id, const std::string& metodo, const std::string& chave,
                     const std::string& parametros) {
  // Follows GerarMensagem's order: identifier, component VFP-e, method, the constructor holding
  // the validator key, then the method's own Parametros.
  return "<Integrador><Identificador><Valor>" + std::to_string(id) +
         "</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" + metodo +
         "\"><Construtor><Parametros>" + Param("chaveAcessoValidador", chave) +
         "</Parametros></Construtor><Parametros>" + parametros +
         "</Parametros></Metodo></Componente></Integrador>";
}

TEnviarPagamento PagamentoExemplo() {
  // Every field is set, including the shop settings that Clear keeps; the key is not the comma
  // key, so the total comes out as "12.50".
  TEnviarPagamento p;
  p.Identificador = 123;
  p.ChaveAcessoValidador = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
  p.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
  p.Estabelecimento = "Padaria São João";
  p.SerialPOS = "ABC123";
  p.CNPJ = "11222333000181";
  p.IcmsBase = 1.5;
  p.ValorTotalVenda = 12.5;
  p.HabilitarMultiplosPagamentos = true;
  p.HabilitarControleAntiFraude = false;
  p.CodigoMoeda = "BRL";
  p.EmitirCupomNFCE = true;
  p.OrigemPagamento = "Mesa 1";
  return p;
}

TEST(IntegradorMensagens, PaymentRequestIsTheWholeEnvelope) {
  const TEnviarPagamento p = PagamentoExemplo();
  // The establishment is expected without its accents, 1.5 and 12.5 with two decimals, and the
  // switches as "true" and "false".
  const std::string esperado = Envelope(
      123, "EnviarPagamento", p.ChaveAcessoValidador,
      Param("ChaveRequisicao", p.ChaveRequisicao) + Param("Estabelecimento", "Padaria Sao Joao") +
          Param("SerialPos", "ABC123") + Param("Cnpj", "11222333000181") +
          Param("IcmsBase", "1.50") + Param("ValorTotalVenda", "12.50") +
          Param("HabilitarMultiplosPagamentos", "true") +
          Param("HabilitarControleAntiFraude", "false") + Param("CodigoMoeda", "BRL") +
          Param("EmitirCupomNFCE", "true") + Param("OrigemPagamento", "Mesa 1"));
  EXPECT_EQ(p.AsXMLString(), esperado);
  TEnviarPagamentoW w(p);
  // True here because the sample has no empty or oversized value.
  EXPECT_TRUE(w.GerarXml());
}

TEST(IntegradorMensagens, SaleTotalFollowsTheValidatorKey) {
  const std::string fixa = "7A41B0E9-6C58-4D2F-A803-5E9BD6C1F274";
  // Each case: key, total, and the exact text expected for ValorTotalVenda. The fixed key writes
  // the comma form without padding. Any other key gets two decimals with a point, and so does the
  // fixed key in lower case.
  const struct {
    std::string chave;
    double valor;
    std::string escrito;
  } casos[] = {
      {"OUTRA-CHAVE", 1234.5, "1234.50"},
      {fixa, 1234.5, "1234,5"},
      {"OUTRA-CHAVE", 0, "0.00"},
      {fixa, 0, "0"},
      {"7a41b0e9-6c58-4d2f-a803-5e9bd6c1f274", 12.5, "12.50"},  // compared with its case
  };
  for (const auto& c : casos) {
    TEnviarPagamento p = PagamentoExemplo();
    p.ChaveAcessoValidador = c.chave;
    p.ValorTotalVenda = c.valor;
    // Only this one parameter is searched for, so the rest of the envelope does not matter here.
    EXPECT_NE(p.AsXMLString().find(Param("ValorTotalVenda", c.escrito)), std::string::npos)
        << c.chave << " " << c.valor;
  }
}

TEST(IntegradorMensagens, BadValuesBecomeAlertsAndTheDocumentStaysWhole) {
  TEnviarPagamento p = PagamentoExemplo();
  // An empty key and a 100-character name each break the length bounds, yet both are still
  // written.
  p.ChaveRequisicao = "";
  p.Estabelecimento = std::string(100, 'x');
  TEnviarPagamentoW w(p);
  EXPECT_FALSE(w.GerarXml());
  const std::string& xml = w.Gerador.ArquivoFormatoXML;
  // An empty value is written as an empty Valor element.
  EXPECT_NE(xml.find("<Parametro><Nome>ChaveRequisicao</Nome><Valor/></Parametro>"),
            std::string::npos);
  EXPECT_NE(xml.find(Param("Estabelecimento", std::string(100, 'x'))), std::string::npos);
  EXPECT_TRUE(xml.ends_with("</Parametros></Metodo></Componente></Integrador>"));
  // Alerts follow the order of writing: the empty value first, the long one second.
  ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 2u);
  EXPECT_NE(w.Gerador.ListaDeAlertas[0].find("Nenhum valor informado"), std::string::npos);
  EXPECT_NE(w.Gerador.ListaDeAlertas[1].find("Tamanho maior que o máximo permitido"),
            std::string::npos);
  // The text is there all the same.
  EXPECT_EQ(p.AsXMLString(), Utf8ParaAnsi(xml));
}

TEST(IntegradorMensagens, OtherValidatorCommands) {
  TStatusPagamento s;
  s.Identificador = 7;
  s.ChaveAcessoValidador = "K";
  s.CodigoAutorizacao = "AUT1";
  s.Bin = "123456";
  s.DonoCartao = "JOSE";
  s.DataExpiracao = "12/29";
  s.InstituicaoFinanceira = "Banco";
  s.Parcelas = 3;
  s.CodigoPagamento = "P9";
  // The integer 10 is expected as "10.00" because ValorPagamento is a two-decimal field.
  s.ValorPagamento = 10;
  s.IDFila = 55;
  s.Tipo = "1";
  s.UltimosQuatroDigitos = 4321;
  EXPECT_EQ(s.AsXMLString(),
            Envelope(7, "EnviarStatusPagamento", "K",
                     Param("CodigoAutorizacao", "AUT1") + Param("Bin", "123456") +
                         Param("DonoCartao", "JOSE") + Param("DataExpiracao", "12/29") +
                         Param("InstituicaoFinanceira", "Banco") + Param("Parcelas", "3") +
                         Param("CodigoPagamento", "P9") + Param("ValorPagamento", "10.00") +
                         Param("idFila", "55") + Param("Tipo", "1") +
                         Param("UltimosQuatroDigitos", "4321")));

  TVerificarStatusValidador v;
  v.Identificador = 8;
  v.ChaveAcessoValidador = "K";
  // A zero queue number is still written, as "0", not left out.
  v.IDFila = 0;
  v.CNPJ = "11222333000181";
  EXPECT_EQ(v.AsXMLString(), Envelope(8, "VerificarStatusValidador", "K",
                                      Param("idFila", "0") + Param("cnpj", "11222333000181")));

  TRespostaFiscal f;
  f.Identificador = 9;
  f.ChaveAcessoValidador = "K";
  f.IDFila = 55;
  f.ChaveAcesso = "35261211222333000181650010000000011100000015";
  f.Nsu = "1";
  f.NumerodeAprovacao = "2";
  f.Bandeira = "VISA";
  f.Adquirente = "REDE";
  f.CNPJ = "11222333000181";
  // Markup in the receipt text must come out escaped.
  f.ImpressaoFiscal = "<b>x</b>";
  f.NumeroDocumento = "1";
  EXPECT_EQ(f.AsXMLString(), Envelope(9, "RespostaFiscal", "K",
                                      Param("idFila", "55") + Param("ChaveAcesso", f.ChaveAcesso) +
                                          Param("Nsu", "1") + Param("NumerodeAprovacao", "2") +
                                          Param("Bandeira", "VISA") + Param("Adquirente", "REDE") +
                                          Param("CNPJ", "11222333000181") +
                                          Param("ImpressaoFiscal", "&lt;b&gt;x&lt;/b&gt;") +
                                          Param("NumeroDocumento", "1")));
}

TEST(IntegradorMensagens, ClearKeepsTheShopsPaymentSettings) {
  TEnviarPagamento p = PagamentoExemplo();
  // Clear runs on a fully set sample, so a setting it wrongly reset would fail below.
  p.Clear();
  EXPECT_EQ(p.Identificador, 0);
  EXPECT_EQ(p.ChaveAcessoValidador, "");
  EXPECT_EQ(p.CNPJ, "");
  EXPECT_EQ(p.ValorTotalVenda, 0);
  EXPECT_TRUE(p.EmitirCupomNFCE);
  EXPECT_TRUE(p.HabilitarMultiplosPagamentos);
  EXPECT_EQ(p.CodigoMoeda, "BRL");
  EXPECT_EQ(p.OrigemPagamento, "Mesa 1");
}

// A header with identifier 4711 in a lowercase valor tag; it leaves Integrador open, so each use
// appends the body and the close.
const char kCabecalho[] =
    "<Integrador><Identificador><valor>4711</valor></Identificador>"
    "<IntegradorResposta><Codigo>AP</Codigo><Valor>Processado</Valor></IntegradorResposta>";

TEST(IntegradorMensagens, PaymentReplyReadsFieldsAndHeaderFromCodePageText) {
  TRespostaPagamento r;
  // Built in UTF-8 and turned into code-page text; the accented message must come back in UTF-8
  // after XML converts it.
  const std::string xml = Utf8ParaAnsi(std::string(kCabecalho) +
                                       "<Resposta><IDPagamento>987</IDPagamento>"
                                       "<Mensagem>Transação aprovada</Mensagem>"
                                       "<StatusPagamento>Pendente</StatusPagamento>"
                                       "<retorno>ok</retorno></Resposta></Integrador>");
  r.XML(xml);
  // XML() returns the stored code-page text, not the converted copy.
  EXPECT_EQ(r.XML(), xml);
  EXPECT_EQ(r.IDPagamento, 987);
  EXPECT_EQ(r.Mensagem, "Transação aprovada");
  EXPECT_EQ(r.StatusPagamento, "Pendente");
  EXPECT_EQ(r.Retorno, "ok");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 4711);
  EXPECT_EQ(r.IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(r.IntegradorResposta.Valor, "Processado");

  // A reply without the header group leaves the header cleared.
  r.AsXMLString("<Resposta><IDPagamento>1</IDPagamento></Resposta>");
  // The new read starts from Clear, so Mensagem, absent here, is empty instead of left from the
  // previous reply.
  EXPECT_EQ(r.IDPagamento, 1);
  EXPECT_EQ(r.Mensagem, "");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 0);
  EXPECT_EQ(r.IntegradorResposta.Codigo, "");
}

TEST(IntegradorMensagens, ValidatorStatusReply) {
  TRespostaVerificarStatusValidador r;
  // The &amp; entity must come back decoded in DonoCartao.
  r.XML(std::string(kCabecalho) +
        "<Resposta><CodigoAutorizacao>AUT1</CodigoAutorizacao><Bin>123456</Bin>"
        "<DonoCartao>JOSE &amp; MARIA</DonoCartao><DataExpiracao>12/29</DataExpiracao>"
        "<InstituicaoFinanceira>Banco</InstituicaoFinanceira><Parcelas>3</Parcelas>"
        "<UltimosQuatroDigitos>4321</UltimosQuatroDigitos><CodigoPagamento>P9</CodigoPagamento>"
        "<ValorPagamento>10.25</ValorPagamento><idFila>55</idFila><Tipo>1</Tipo>"
        "<retorno>ok</retorno></Resposta></Integrador>");
  EXPECT_EQ(r.CodigoAutorizacao, "AUT1");
  EXPECT_EQ(r.Bin, "123456");
  EXPECT_EQ(r.DonoCartao, "JOSE & MARIA");
  EXPECT_EQ(r.DataExpiracao, "12/29");
  EXPECT_EQ(r.InstituicaoFinanceira, "Banco");
  EXPECT_EQ(r.Parcelas, 3);
  EXPECT_EQ(r.UltimosQuatroDigitos, 4321);
  EXPECT_EQ(r.CodigoPagamento, "P9");
  EXPECT_DOUBLE_EQ(r.ValorPagamento, 10.25);
  EXPECT_EQ(r.IDFila, 55);
  EXPECT_EQ(r.Tipo, "1");
  EXPECT_EQ(r.Retorno, "ok");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 4711);
}

// The fiscal reply and the payment status take a bare reply as their value.
TEST(IntegradorMensagens, BareOrHeaderedReplies) {
  const std::string comCabecalho =
      std::string(kCabecalho) + "<Resposta><retorno>778899</retorno></Resposta></Integrador>";
  // Each case: reply text, expected value, expected header identifier. "12345" names neither word
  // and is the value itself. The headered reply yields its retorno and 4711. The capitalised
  // RETORNO is named, so its tag is read, but with no header group the identifier stays 0.
  const struct {
    std::string xml, valor;
    int identificador;
  } casos[] = {
      {"12345", "12345", 0},
      {comCabecalho, "778899", 4711},
      {"<RETORNO>5</RETORNO>", "5", 0},  // named, without a header group
  };
  for (const auto& c : casos) {
    TRetornoRespostaFiscal f;
    f.XML(c.xml);
    EXPECT_EQ(f.IdRespostaFiscal, c.valor) << c.xml;
    EXPECT_EQ(f.IntegradorResposta.Identificador, c.identificador) << c.xml;
    TRespostaStatusPagamento s;
    s.XML(c.xml);
    EXPECT_EQ(s.Retorno, c.valor) << c.xml;
    EXPECT_EQ(s.IntegradorResposta.Identificador, c.identificador) << c.xml;
    TRespostaStatusPagamentoR leitor(s);
    // The reader is also driven directly, to check that LerXml answers true.
    leitor.Leitor.SetArquivo(c.xml);
    EXPECT_TRUE(leitor.LerXml());
  }
}

TEST(IntegradorMensagens, PaymentRequestReadsItsFlatForm) {
  TEnviarPagamento p;
  // Set before reading to show the flat read keeps it; the identifier's spaces are trimmed by the
  // reader.
  p.CodigoMoeda = "BRL";
  p.AsXMLString(
      "<EnviarPagamento><identificador> 55 </identificador><chaveAcessoValidador>K"
      "</chaveAcessoValidador><chaveRequisicao>R</chaveRequisicao><Estabelecimento>E"
      "</Estabelecimento><CNPJ>11222333000181</CNPJ><SerialPOS>S</SerialPOS>"
      "<IcmsBase>1.50</IcmsBase><ValorTotalVenda>20.00</ValorTotalVenda></EnviarPagamento>");
  EXPECT_EQ(p.Identificador, 55);
  EXPECT_EQ(p.ChaveAcessoValidador, "K");
  EXPECT_EQ(p.ChaveRequisicao, "R");
  EXPECT_EQ(p.Estabelecimento, "E");
  EXPECT_EQ(p.CNPJ, "11222333000181");
  EXPECT_EQ(p.SerialPOS, "S");
  EXPECT_DOUBLE_EQ(p.IcmsBase, 1.5);
  EXPECT_DOUBLE_EQ(p.ValorTotalVenda, 20);
  EXPECT_EQ(p.CodigoMoeda, "BRL");

  // A non-numeric identifier raises instead of reading as zero.
  EXPECT_THROW(
      p.AsXMLString("<EnviarPagamento><identificador>x1</identificador></EnviarPagamento>"),
      EVEVuException);
}

TEST(IntegradorMensagens, HeaderKeepsItsValuesWithoutTheGroup) {
  TIntegradorResposta h;
  h.LerResposta(std::string(kCabecalho) + "</Integrador>");
  // This text has an Identificador but no Integrador group, so LerResposta returns early and the
  // first reply's values stay.
  h.LerResposta("<Outro><Identificador><Valor>1</Valor></Identificador></Outro>");
  EXPECT_EQ(h.Identificador, 4711);
  EXPECT_EQ(h.Codigo, "AP");
}

}  // namespace
}  // namespace nfe
