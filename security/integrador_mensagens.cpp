/*
 * Builds the integrator's validator commands as XML and reads its replies into models. A request
 * model's AsXMLString hands itself to a writer, whose GerarXml runs GerarMensagem. There TMetodo
 * opens the Integrador, Componente and Metodo groups, TConstrutor writes the validator key,
 * TParametro writes each parameter, and TMetodo closes the groups, all into one TGerador. A reply
 * model keeps its code-page text in XML and passes the UTF-8 form through LerCom to a reader. That
 * reader's LerXml clears the model, reads the fields, and reads the header with
 * TIntegradorResposta::LerResposta.
 */
#include "security/integrador_mensagens.h"

#include <cstdint>
#include <limits>

#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// The validator that takes the sale's total in the Brazilian form ("12,5").
constexpr std::string_view kChaveValidadorTotalComVirgula = "7A41B0E9-6C58-4D2F-A803-5E9BD6C1F274";

// The envelope of a validator command: identifier, component "VFP-e", the
// method, the validator's key as constructor parameter, then the parameters
// that `escrever` writes.
template <class Escrever>
bool GerarMensagem(TGerador& g, int identificador, std::string_view metodo,
                   const std::string& chaveAcessoValidador, Escrever&& escrever) {
  // The three outputs are emptied so one generator can write a new command without mixing in old
  // text; the alert list is left as it is, and the result below reads it.
  g.LayoutArquivoTXT.clear();
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  TMetodo m(g);
  // Opening "Parametros" is held back so that group comes after the Construtor block, in the order
  // Metodo, Construtor, then the method's Parametros.
  m.AdicionarParametros = false;
  m.GerarMetodo(identificador, "VFP-e", metodo);
  TConstrutor(g).GerarConstructor("chaveAcessoValidador", chaveAcessoValidador);
  // The method's own parameter group, opened by hand once the constructor block is closed.
  g.wGrupo("Parametros");
  TParametro p(g);
  escrever(p);
  // Switched back on so FinalizarMetodo writes the "/Parametros" that matches the group opened
  // above; left false, the envelope would lack that closing tag.
  m.AdicionarParametros = true;
  m.FinalizarMetodo();
  // The text is complete either way, since alerts do not stop the groups from closing; the result
  // only says whether the alert list is empty.
  return g.ListaDeAlertas.empty();
}

// Typed field readers: each asks the reader for the tag with a type code and converts the field,
// Decimal with the two-decimal type.
std::string Texto(TLeitor& l, std::string_view tag) { return l.rCampo(T::tcStr, tag).AsString(); }
int Inteiro(TLeitor& l, std::string_view tag) { return l.rCampo(T::tcInt, tag).AsInteger(); }
double Decimal(TLeitor& l, std::string_view tag) { return l.rCampo(T::tcDe2, tag).AsFloat(); }

// The value of a reply to the fiscal reply or the payment status: a reply
// that names neither "retorno" nor "Integrador" is itself the value;
// otherwise "retorno", and the header is read.
std::string ValorDaResposta(TLeitor& l, TIntegradorResposta& cabecalho) {
  // Lowercased only for this test, so the words count in any case, and they are searched in the
  // whole text, not only in tags. "12345" names neither, so it is returned as it stands with the
  // header untouched. "<RETORNO>5</RETORNO>" names "retorno", so the header is read (no Integrador
  // group is found) and the value comes from the retorno tag.
  const std::string minusculo = LowerCase(l.Arquivo());
  if (minusculo.find("retorno") == std::string::npos &&
      minusculo.find("integrador") == std::string::npos)
    return l.Arquivo();
  cabecalho.LerResposta(l.Arquivo());
  return Texto(l, "retorno");
}

template <class Leitor, class Modelo>
void LerCom(Modelo& modelo, const std::string& texto) {
  // The reader is bound to the model, so LerXml clears and fills that model directly.
  Leitor r(modelo);
  r.Leitor.SetArquivo(texto);
  r.LerXml();
}

}  // namespace

// --- TIntegradorResposta ---------------------------------------------------

void TIntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

void TIntegradorResposta::LerResposta(const std::string& XML) {
  FLeitor.SetArquivo(XML);
  // Without the level-1 group nothing is touched. The two level-2 groups are each read only when
  // present, so a reply with one of them updates only its fields.
  if (FLeitor.rExtrai(1, "Integrador").empty()) return;
  if (!FLeitor.rExtrai(2, "Identificador").empty()) Identificador = Inteiro(FLeitor, "valor");
  if (!FLeitor.rExtrai(2, "IntegradorResposta").empty()) {
    Codigo = Texto(FLeitor, "Codigo");
    Valor = Texto(FLeitor, "Valor");
  }
}

// --- request models --------------------------------------------------------

void TEnviarPagamento::Clear() {
  // Also called by TEnviarPagamentoR::LerXml, so reading the flat form keeps the switches,
  // currency and origin as well.
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = 0;
  ValorTotalVenda = 0;
}

// GerarXml's result is not checked, so text is returned even when the generator raised alerts; the
// UTF-8 output is converted to the system code page.
std::string TEnviarPagamento::AsXMLString() const {
  TEnviarPagamentoW w(*this);
  w.GerarXml();
  return Utf8ParaAnsi(w.Gerador.ArquivoFormatoXML);
}

void TEnviarPagamento::AsXMLString(const std::string& XML) {
  // Code-page text is converted to UTF-8 before the flat-form reader sees it; that reader throws
  // EVEVuException on a bad identificador.
  LerCom<TEnviarPagamentoR>(*this, AnsiParaUtf8(XML));
}

// Assigning a default-built object resets every field to its member initializer.
void TStatusPagamento::Clear() { *this = TStatusPagamento(); }

std::string TStatusPagamento::AsXMLString() const {
  TStatusPagamentoW w(*this);
  w.GerarXml();
  return Utf8ParaAnsi(w.Gerador.ArquivoFormatoXML);
}

void TVerificarStatusValidador::Clear() { *this = TVerificarStatusValidador(); }

std::string TVerificarStatusValidador::AsXMLString() const {
  TVerificarStatusValidadorW w(*this);
  w.GerarXml();
  return Utf8ParaAnsi(w.Gerador.ArquivoFormatoXML);
}

void TRespostaFiscal::Clear() { *this = TRespostaFiscal(); }

std::string TRespostaFiscal::AsXMLString() const {
  TRespostaFiscalW w(*this);
  w.GerarXml();
  return Utf8ParaAnsi(w.Gerador.ArquivoFormatoXML);
}

// --- reply models ----------------------------------------------------------

void TRespostaDoValidador::XML(const std::string& Value) {
  // The text is stored as given, before reading; only its UTF-8 copy goes to Ler, which dispatches
  // to the model's reader.
  FXML = Value;
  Ler(AnsiParaUtf8(FXML));
}

void TRespostaPagamento::Clear() {
  // The header is cleared too, so a reply that lacks the Integrador group leaves it at zero and
  // empty.
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void TRespostaPagamento::Ler(const std::string& Texto) {
  LerCom<TRespostaPagamentoR>(*this, Texto);
}

void TRespostaVerificarStatusValidador::Clear() {
  IntegradorResposta.Clear();
  CodigoAutorizacao.clear();
  Bin.clear();
  DonoCartao.clear();
  DataExpiracao.clear();
  InstituicaoFinanceira.clear();
  Parcelas = 0;
  UltimosQuatroDigitos = 0;
  CodigoPagamento.clear();
  ValorPagamento = 0;
  IDFila = 0;
  Tipo.clear();
  Retorno.clear();
}

void TRespostaVerificarStatusValidador::Ler(const std::string& Texto) {
  LerCom<TRespostaVerificarStatusValidadorR>(*this, Texto);
}

void TRetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

void TRetornoRespostaFiscal::Ler(const std::string& Texto) {
  LerCom<TRetornoRespostaFiscalR>(*this, Texto);
}

void TRespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::Ler(const std::string& Texto) {
  LerCom<TRespostaStatusPagamentoR>(*this, Texto);
}

// --- envelope building blocks ----------------------------------------------

void TConstrutor::GerarConstructor(std::string_view Nome, std::string_view Valor) {
  // One Parametro holding the name and value. The test shows that an empty value or one of 100
  // characters becomes an alert, not a stop, under the bounds 1 and 99.
  FGerador.wGrupo("Construtor");
  FGerador.wGrupo("Parametros");
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(T::tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Construtor");
  FGerador.wCampo(T::tcStr, "", "Valor", 1, 99, 1, Valor, "Valor do Construtor");
  FGerador.wGrupo("/Parametro");
  FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Construtor");
}

void TMetodo::GerarMetodo(int Valor, std::string_view Componente, std::string_view Metodo) {
  // Each group opened here is closed by FinalizarMetodo in reverse order; the identifier is an
  // integer field under Identificador.
  FGerador.wGrupo("Integrador");
  FGerador.wGrupo("Identificador");
  FGerador.wCampo(T::tcInt, "", "Valor", 1, 99, 1, Valor, "Valor do Identificador");
  FGerador.wGrupo("/Identificador");
  FGerador.wGrupo("Componente Nome=\"" + std::string(Componente) + "\"");
  FGerador.wGrupo("Metodo Nome=\"" + std::string(Metodo) + "\"");
  if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

void TMetodo::FinalizarMetodo() {
  // Closes "Parametros" whenever the flag is true at this point, whichever code opened the group.
  if (AdicionarParametros) FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Metodo");
  FGerador.wGrupo("/Componente");
  FGerador.wGrupo("/Integrador");
}

void TParametro::AbrirParametro(std::string_view Nome) {
  // Leaves Parametro open; GerarParametro writes the value and closes it.
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(T::tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Parâmetro");
}

// --- writers ---------------------------------------------------------------

bool TEnviarPagamentoW::GerarXml() {
  const TEnviarPagamento& m = EnviarPagamento;
  return GerarMensagem(
      Gerador, m.Identificador, "EnviarPagamento", m.ChaveAcessoValidador, [&m](TParametro& p) {
        // Parameters go out in this fixed order under the command's names, which differ in case
        // from some fields (SerialPos, Cnpj).
        p.GerarParametro("ChaveRequisicao", m.ChaveRequisicao, T::tcStr);
        p.GerarParametro("Estabelecimento", m.Estabelecimento, T::tcStr);
        p.GerarParametro("SerialPos", m.SerialPOS, T::tcStr);
        p.GerarParametro("Cnpj", m.CNPJ, T::tcStr);
        p.GerarParametro("IcmsBase", m.IcmsBase, T::tcDe2);
        // An exact, case-sensitive match. Only this key gets the total as text with a comma:
        // 1234.5 becomes "1234,5" and 0 becomes "0". Any other key gets the two-decimal field,
        // "1234.50" and "0.00".
        if (m.ChaveAcessoValidador == kChaveValidadorTotalComVirgula)
          p.GerarParametro("ValorTotalVenda", RealParaTexto(m.ValorTotalVenda, ','), T::tcStr);
        else
          p.GerarParametro("ValorTotalVenda", m.ValorTotalVenda, T::tcDe2);
        // The switches are written as text fields; the test expects "true" and "false".
        p.GerarParametro("HabilitarMultiplosPagamentos", m.HabilitarMultiplosPagamentos, T::tcStr);
        p.GerarParametro("HabilitarControleAntiFraude", m.HabilitarControleAntiFraude, T::tcStr);
        p.GerarParametro("CodigoMoeda", m.CodigoMoeda, T::tcStr);
        p.GerarParametro("EmitirCupomNFCE", m.EmitirCupomNFCE, T::tcStr);
        p.GerarParametro("OrigemPagamento", m.OrigemPagamento, T::tcStr);
      });
}

bool TStatusPagamentoW::GerarXml() {
  const TStatusPagamento& m = StatusPagamento;
  return GerarMensagem(Gerador, m.Identificador, "EnviarStatusPagamento", m.ChaveAcessoValidador,
                       [&m](TParametro& p) {
                         p.GerarParametro("CodigoAutorizacao", m.CodigoAutorizacao, T::tcStr);
                         p.GerarParametro("Bin", m.Bin, T::tcStr);
                         p.GerarParametro("DonoCartao", m.DonoCartao, T::tcStr);
                         p.GerarParametro("DataExpiracao", m.DataExpiracao, T::tcStr);
                         p.GerarParametro("InstituicaoFinanceira", m.InstituicaoFinanceira,
                                          T::tcStr);
                         p.GerarParametro("Parcelas", m.Parcelas, T::tcInt);
                         p.GerarParametro("CodigoPagamento", m.CodigoPagamento, T::tcStr);
                         // The amount is a two-decimal field, so 10 is written "10.00".
                         p.GerarParametro("ValorPagamento", m.ValorPagamento, T::tcDe2);
                         p.GerarParametro("idFila", m.IDFila, T::tcInt);
                         p.GerarParametro("Tipo", m.Tipo, T::tcStr);
                         p.GerarParametro("UltimosQuatroDigitos", m.UltimosQuatroDigitos, T::tcInt);
                       });
}

bool TVerificarStatusValidadorW::GerarXml() {
  const TVerificarStatusValidador& m = VerificarStatusValidador;
  return GerarMensagem(Gerador, m.Identificador, "VerificarStatusValidador", m.ChaveAcessoValidador,
                       [&m](TParametro& p) {
                         p.GerarParametro("idFila", m.IDFila, T::tcInt);
                         // The CNPJ goes out under a lowercase "cnpj" here, unlike the other
                         // commands.
                         p.GerarParametro("cnpj", m.CNPJ, T::tcStr);
                       });
}

bool TRespostaFiscalW::GerarXml() {
  const TRespostaFiscal& m = RespostaFiscal;
  return GerarMensagem(Gerador, m.Identificador, "RespostaFiscal", m.ChaveAcessoValidador,
                       [&m](TParametro& p) {
                         p.GerarParametro("idFila", m.IDFila, T::tcInt);
                         p.GerarParametro("ChaveAcesso", m.ChaveAcesso, T::tcStr);
                         p.GerarParametro("Nsu", m.Nsu, T::tcStr);
                         p.GerarParametro("NumerodeAprovacao", m.NumerodeAprovacao, T::tcStr);
                         p.GerarParametro("Bandeira", m.Bandeira, T::tcStr);
                         p.GerarParametro("Adquirente", m.Adquirente, T::tcStr);
                         p.GerarParametro("CNPJ", m.CNPJ, T::tcStr);
                         // ParseTextoXML keeps its default here; the test expects "<b>x</b>" to be
                         // written as "&lt;b&gt;x&lt;/b&gt;".
                         p.GerarParametro("ImpressaoFiscal", m.ImpressaoFiscal, T::tcStr);
                         p.GerarParametro("NumeroDocumento", m.NumeroDocumento, T::tcStr);
                       });
}

// --- readers ---------------------------------------------------------------

void TEnviarPagamentoR::LerXml() {
  // The whole text is the group searched, so each field is found by tag name anywhere in it, not
  // inside an envelope.
  Leitor.SetGrupo(Leitor.Arquivo());
  TEnviarPagamento& m = EnviarPagamento;
  m.Clear();
  // Trimmed and parsed as 64-bit first, so out-of-range values raise instead of wrapping. " 55 "
  // gives 55, and "x1" raises with the text quoted.
  const std::string identificador = Trim(Texto(Leitor, "identificador"));
  int64_t numero = 0;
  if (!TryStrToInt(identificador, numero) || numero < std::numeric_limits<int>::min() ||
      numero > std::numeric_limits<int>::max())
    throw EVEVuException("'" + identificador + "' não é um valor inteiro válido");
  m.Identificador = static_cast<int>(numero);
  // These tag names start in lower case, unlike the command's parameter names.
  m.ChaveAcessoValidador = Texto(Leitor, "chaveAcessoValidador");
  m.ChaveRequisicao = Texto(Leitor, "chaveRequisicao");
  m.Estabelecimento = Texto(Leitor, "Estabelecimento");
  m.CNPJ = Texto(Leitor, "CNPJ");
  m.SerialPOS = Texto(Leitor, "SerialPOS");
  m.IcmsBase = Decimal(Leitor, "IcmsBase");
  m.ValorTotalVenda = Decimal(Leitor, "ValorTotalVenda");
}

void TRespostaPagamentoR::LerXml() {
  Leitor.SetGrupo(Leitor.Arquivo());
  TRespostaPagamento& m = RespostaPagamento;
  m.Clear();
  m.IDPagamento = Inteiro(Leitor, "IDPagamento");
  m.Mensagem = Texto(Leitor, "Mensagem");
  m.StatusPagamento = Texto(Leitor, "StatusPagamento");
  m.Retorno = Texto(Leitor, "retorno");
  // The header comes last, from the whole text; with no Integrador group it stays as Clear left
  // it.
  m.IntegradorResposta.LerResposta(Leitor.Arquivo());
}

void TRespostaVerificarStatusValidadorR::LerXml() {
  Leitor.SetGrupo(Leitor.Arquivo());
  TRespostaVerificarStatusValidador& m = RespostaVerificarStatusValidador;
  m.Clear();
  m.CodigoAutorizacao = Texto(Leitor, "CodigoAutorizacao");
  m.Bin = Texto(Leitor, "Bin");
  m.DonoCartao = Texto(Leitor, "DonoCartao");
  m.DataExpiracao = Texto(Leitor, "DataExpiracao");
  m.InstituicaoFinanceira = Texto(Leitor, "InstituicaoFinanceira");
  m.Parcelas = Inteiro(Leitor, "Parcelas");
  m.UltimosQuatroDigitos = Inteiro(Leitor, "UltimosQuatroDigitos");
  m.CodigoPagamento = Texto(Leitor, "CodigoPagamento");
  m.ValorPagamento = Decimal(Leitor, "ValorPagamento");
  m.IDFila = Inteiro(Leitor, "idFila");
  m.Tipo = Texto(Leitor, "Tipo");
  m.Retorno = Texto(Leitor, "retorno");
  m.IntegradorResposta.LerResposta(Leitor.Arquivo());
}

void TRetornoRespostaFiscalR::LerXml() {
  Leitor.SetGrupo(Leitor.Arquivo());
  TRetornoRespostaFiscal& m = RetornoRespostaFiscal;
  m.Clear();
  // The id is either the bare reply text or its retorno tag, as ValorDaResposta decides.
  m.IdRespostaFiscal = ValorDaResposta(Leitor, m.IntegradorResposta);
}

bool TRespostaStatusPagamentoR::LerXml() {
  Leitor.SetGrupo(Leitor.Arquivo());
  TRespostaStatusPagamento& m = RespostaStatusPagamento;
  m.Clear();
  m.Retorno = ValorDaResposta(Leitor, m.IntegradorResposta);
  return true;
}

}  // namespace nfe
