// Filling the component's invoice from a row of NFCE and its detail rows: the
// contract between the point of sale, which writes the rows, and the document.
#include <array>
#include <cmath>

#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "model/conversions.h"
#include "monitor/envio_nfce.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// The table of each dataset the filling reads, for the messages that name
// the column a sale is refused for.
const char* TabelaDe(TDMPrincipal& dm, const TFbQuery& q) {
  // The lookup goes by address, not by name. The dataset the caller passes is compared with each
  // data-module member in turn, so the table is known only for these eight datasets.
  const std::pair<const TFbQuery*, const char*> tabelas[] = {
      {&dm.qryNFCe, "NFCE"},
      {&dm.qryEmitente, "NFCE_EMITENTE"},
      {&dm.qryDestinatario, "NFCE_DESTINATARIO"},
      {&dm.qryProduto, "NFCE_ITEM"},
      {&dm.qryProdImposto, "NFCE_ITEM_IMPOSTO"},
      {&dm.qryCombustivel, "NFCE_COMBUSTIVEL"},
      {&dm.qryPagamento, "NFCE_PAGAMENTO"},
      {&dm.qryTotal, "NFCE_TOTAL"}};
  // Scanned in order; the first dataset whose address matches gives the table name.
  for (const auto& [consulta, tabela] : tabelas)
    if (consulta == &q) return tabela;
  // Any other dataset, such as qryTransportadora or qryRetirada, is reported under NFCE, so the
  // message can name the wrong table for it.
  return "NFCE";
}

// Refuses the sale: the row, the table, the column and the value it holds.
[[noreturn]] void Recusar(TDMPrincipal& dm, TFbQuery& q, const char* coluna,
                          const std::string& valor) {
  // Builds the column's location as table and column, e.g. NFCE_ITEM.QUANTIDADE.
  std::string onde = std::string(TabelaDe(dm, q)) + "." + coluna;
  // Detail rows add their own ID, so a refused item reads "Valor inválido em NFCE_ITEM.QUANTIDADE
  // (ID 42): -1". The invoice's own row gets no ID.
  if (&q != &dm.qryNFCe) onde += " (ID " + q.FieldByName("ID").AsString() + ")";
  // Refusing by throwing means the caller's return codes are skipped. The exception leaves
  // PreencherNota with MsgErroPreenchimentoVEVu still naming the block being filled.
  throw EVEVuException("Valor inválido em " + onde + ": " + valor);
}

// A stored code taken as the enumeration's ordinal. A value outside the
// enumeration would write a code the schema refuses, so it stops the filling
// with the column's name.
template <class E>
E Ordinal(TDMPrincipal& dm, TFbQuery& q, const char* coluna, int64_t deslocamento, E ultimo) {
  // The offset maps the stored code onto ordinal 0. With FINALIDADE_NFE's offset 1, a stored 1
  // becomes ordinal 0 and a stored 3 becomes ordinal 2.
  const int64_t v = q.FieldByName(coluna).AsInt64() - deslocamento;
  // The check runs on the shifted value but the message shows the stored one. A stored 0 with
  // offset 1 gives v = -1 and is refused as "0".
  if (v < 0 || v > static_cast<int64_t>(ultimo))
    Recusar(dm, q, coluna, std::to_string(v + deslocamento));
  // Only reached when v is within 0 to the ordinal of ultimo, inclusive.
  return static_cast<E>(v);
}

// A column holding a number as text (CEP, CSOSN); unreadable text stops the filling.
int64_t InteiroDoTexto(TDMPrincipal& dm, TFbQuery& q, const char* coluna) {
  // Surrounding blanks are trimmed first, so " 01310100 " parses. Inner blanks or letters do not,
  // and they refuse the sale with the trimmed text quoted.
  const std::string texto = Trim(q.FieldByName(coluna).AsString());
  int64_t v = 0;
  // Blank text also fails TryStrToInt here. Callers that accept a missing value test for blank
  // text before calling.
  if (!TryStrToInt(texto, v)) Recusar(dm, q, coluna, "'" + texto + "'");
  return v;
}

// A quantity or an amount of an item: a missing (NULL) or negative one would
// be sent as something the sale never said.
Currency Quantia(TDMPrincipal& dm, TFbQuery& q, const char* coluna) {
  // A NULL is checked before the conversion, so it is reported as NULL rather than read as some
  // converted amount.
  const TFbField& f = q.FieldByName(coluna);
  // Zero passes; only NULL and values below zero stop the filling.
  if (f.IsNull()) Recusar(dm, q, coluna, "NULL");
  const Currency v = f.AsCurrency();
  // The message shows the field's text as stored, not the converted amount.
  if (v < Currency()) Recusar(dm, q, coluna, f.AsString());
  return v;
}

// Texto, Valor and Inteiro read the column as the field converts it, with none of the checks that
// Quantia, Ordinal or InteiroDoTexto make.
std::string Texto(TFbQuery& q, const char* coluna) { return q.FieldByName(coluna).AsString(); }
Currency Valor(TFbQuery& q, const char* coluna) { return q.FieldByName(coluna).AsCurrency(); }
int64_t Inteiro(TFbQuery& q, const char* coluna) { return q.FieldByName(coluna).AsInt64(); }

// Codes 5 to 8 and any other unlisted value return padrao. The caller passes the note's current
// modFrete, so an unknown code leaves it unchanged.
TpcnModalidadeFrete ModalidadeFrete(int64_t v, TpcnModalidadeFrete padrao) {
  switch (v) {
    case 0: return TpcnModalidadeFrete::mfContaEmitente;
    case 1: return TpcnModalidadeFrete::mfContaDestinatario;
    case 2: return TpcnModalidadeFrete::mfContaTerceiros;
    case 3: return TpcnModalidadeFrete::mfProprioRemetente;
    case 4: return TpcnModalidadeFrete::mfProprioDestinatario;
    case 9: return TpcnModalidadeFrete::mfSemFrete;
    default: return padrao;
  }
}

// Any number outside the ten listed codes, e.g. 104, gives csosnVazio instead of stopping the
// filling.
TpcnCSOSNIcms CSOSN(int64_t v) {
  switch (v) {
    case 101: return TpcnCSOSNIcms::csosn101;
    case 102: return TpcnCSOSNIcms::csosn102;
    case 103: return TpcnCSOSNIcms::csosn103;
    case 201: return TpcnCSOSNIcms::csosn201;
    case 202: return TpcnCSOSNIcms::csosn202;
    case 203: return TpcnCSOSNIcms::csosn203;
    case 300: return TpcnCSOSNIcms::csosn300;
    case 400: return TpcnCSOSNIcms::csosn400;
    case 500: return TpcnCSOSNIcms::csosn500;
    case 900: return TpcnCSOSNIcms::csosn900;
    default: return TpcnCSOSNIcms::csosnVazio;
  }
}

// Returns false for an unlisted code and then leaves f untouched, so the caller keeps whatever the
// payment item already held.
bool FormaPagamento(int64_t v, TpcnFormaPagamento& f) {
  switch (v) {
    case 1: f = TpcnFormaPagamento::fpDinheiro; return true;
    case 2: f = TpcnFormaPagamento::fpCheque; return true;
    case 3: f = TpcnFormaPagamento::fpCartaoCredito; return true;
    case 4: f = TpcnFormaPagamento::fpCartaoDebito; return true;
    case 5: f = TpcnFormaPagamento::fpCreditoLoja; return true;
    case 10: f = TpcnFormaPagamento::fpValeAlimentacao; return true;
    case 11: f = TpcnFormaPagamento::fpValeRefeicao; return true;
    case 12: f = TpcnFormaPagamento::fpValePresente; return true;
    case 13: f = TpcnFormaPagamento::fpValeCombustivel; return true;
    case 15: f = TpcnFormaPagamento::fpBoletoBancario; return true;
    case 90: f = TpcnFormaPagamento::fpSemPagamento; return true;
    case 99: f = TpcnFormaPagamento::fpOutro; return true;
    default: return false;
  }
}

// CPF_CNPJ nonzero selects the CNPJ column and zero selects CPF. There is no foreign-ID case here,
// unlike the recipient.
void PreencherLocal(TLocal& l, TFbQuery& q) {
  l.CNPJCPF = Inteiro(q, "CPF_CNPJ") != 0 ? Texto(q, "CNPJ") : Texto(q, "CPF");
  l.xLgr = Texto(q, "END_LOGRADOURO");
  l.nro = Texto(q, "END_NUMERO");
  l.xCpl = Texto(q, "END_COMPLEMENTO");
  l.xBairro = Texto(q, "END_BAIRRO");
  // The municipality code is read as a number and narrowed to int.
  l.cMun = static_cast<int>(Inteiro(q, "END_CODIGO_MUNICIPIO"));
  l.xMun = Texto(q, "END_NOME_MUNICIPIO");
  l.UF = Texto(q, "END_UF");
}

// This array is paired by index with kCSTIcmsValor. Both must keep the same length and order, or a
// code would map to another CST.
constexpr std::array<const char*, 13> kCSTIcms = {"00", "10", "20", "30", "40", "41", "50",
                                                 "51", "60", "70", "80", "81", "90"};
// Entry i is the enumeration value for the code at kCSTIcms[i], e.g. index 5 pairs "41" with
// cst41.
constexpr std::array<TpcnCSTIcms, 13> kCSTIcmsValor = {
    TpcnCSTIcms::cst00, TpcnCSTIcms::cst10, TpcnCSTIcms::cst20, TpcnCSTIcms::cst30,
    TpcnCSTIcms::cst40, TpcnCSTIcms::cst41, TpcnCSTIcms::cst50, TpcnCSTIcms::cst51,
    TpcnCSTIcms::cst60, TpcnCSTIcms::cst70, TpcnCSTIcms::cst80, TpcnCSTIcms::cst81,
    TpcnCSTIcms::cst90};

// The two-digit code's position among "01" to "99" of a PIS or COFINS table
// (the table's codes in their declaration order); 0 outside it.
template <class E>
E CstPorCodigo(const std::string& sCST, std::string (*codigo)(E), E ultimo) {
  // Walks every ordinal from 0 to ultimo and converts each back to its code text. The first
  // ordinal whose text equals sCST wins.
  for (int i = 0; i <= static_cast<int>(ultimo); ++i)
    if (codigo(static_cast<E>(i)) == sCST) return static_cast<E>(i);
  // A code not in the table gives ordinal 0, the same result as a code that is the table's first
  // entry.
  return static_cast<E>(0);
}

}  // namespace

// Matching is exact, with no trimming. "00" gives cst00, while "0", " 00" or "99" give cstVazio.
TpcnCSTIcms RetCST_ICMS(const std::string& sCST) {
  for (size_t i = 0; i < kCSTIcms.size(); ++i)
    if (sCST == kCSTIcms[i]) return kCSTIcmsValor[i];
  return TpcnCSTIcms::cstVazio;
}

// Uses pis99 as the last ordinal searched, so every code from ordinal 0 up to pis99 is tried.
TpcnCstPis RetCST_PIS(const std::string& sCST) {
  return CstPorCodigo(sCST, &CstPisToCode, TpcnCstPis::pis99);
}

// Same search as the PIS one, bounded by cof99.
TpcnCstCofins RetCST_COFINS(const std::string& sCST) {
  return CstPorCodigo(sCST, &CstCofinsToCode, TpcnCstCofins::cof99);
}

// Translates a filling result index into a message, separate from the return codes of
// PreencheVEVu.
std::string RetornaMsgPreencheVEVuParaEnvio(int INDICE) {
  static const char* const kBlocos[] = {
      "Identificacao", "Emitente",       "Destinatario",     "Retirada",
      "Entrega",       "Produto",        "ICMS",             "PIS",
      "PISST",         "COFINS",         "COFINSST",         "ISSQN Produto",
      "Servicos",      "ISSQN Servico",  "Total ICMS",       "Total ISSQN",
      "Retorno Tributo", "Cobrança Fatura", "Cobrança Duplicata", "Pagamento",
      "Informações Adicionais"};
  // Index 0 means success and 1 means the tables could not be opened or read.
  if (INDICE == 0) return "OK -> Preenchido com sucesso";
  if (INDICE == 1) return "Falha na abertura / leitura das tabelas";
  // Indexes 2 to 22 cover the 21 block names; INDICE 7 gives kBlocos[5], "Produto".
  if (INDICE >= 2 && INDICE <= 22)
    return std::string("Falha no preenchimento do VEVu -> Bloco ") + kBlocos[INDICE - 2];
  // Negative indexes and anything above 22 fall here.
  return "Erro Desconhecido.";
}

// Marks sending as stopped with status 6 and keeps the text in both the error and filling
// messages. The status text is built only after both are set, so it carries this message.
void TEnvioNFCe::FalhaDoPasso(const std::string& texto) {
  EnviandoNFCe = false;
  fStatusEnvio = 6;
  fMsgERRO = texto;
  MsgErroPreenchimentoVEVu = texto;
  // The order matters: the message is logged, then the status text is built from fStatusEnvio and
  // fMsgERRO, then it is reported.
  Log(texto);
  fMsgStatusEnvio = RetornaTextoStatusEnvio(fStatusEnvio, fMsgERRO);
  Reportar();
  // The callback is optional and runs last, after the failure is fully recorded.
  if (iniciaProcessoEnvio) iniciaProcessoEnvio();
}

// Return codes: 0 filled, 1 tables not closed, 2 offline XML missing, 3 tables not opened or row
// missing, 4 unknown version, 5 XML not loaded. Anything else comes from PreencherNota.
int TEnvioNFCe::PreencheVEVu(int IDNFCe, TpcnTipoEmissao TipoEmissao) {
  // Cleared on entry so that a message left by an earlier invoice does not survive into this one.
  MsgErroPreenchimentoVEVu.clear();
  try {
    // Closing comes first so that the open calls below start from closed datasets.
    dm_.FecharTabelas();
  } catch (...) {
    FalhaDoPasso("Falha ao tentar realizar o fechamento das tabelas relacionadas ao NFCe.");
    return 1;
  }
  // The component's notes are cleared every time, so each call ends with at most the one note it
  // builds.
  componente_.NotasFiscais().Clear();

  // Every block below reads this invoice row through the data module's shared datasets.
  TFbQuery& nfce = dm_.qryNFCe;
  // The offline path sends the XML already stored. The other path rebuilds the note from the rows.
  const bool offline = TipoEmissao == TpcnTipoEmissao::teOffLine;
  std::string xmlOffline;
  if (offline) {
    // The XML is read only when opening the offline tables returns 0. Otherwise xmlOffline stays
    // empty and is treated like a missing XML.
    if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(IDNFCe) == 0)
      xmlOffline = dm_.RetornaXMLParaEnvioOffLine(IDNFCe);
    // An empty XML, whether missing or never read, cancels the offline send with code 2.
    if (xmlOffline.empty()) {
      // The message shows PROX_ID_NFCE and NumeroNF(), not the IDNFCe argument.
      FalhaDoPasso("Leitura XML do Banco de dados Inválido.(ID = " + std::to_string(PROX_ID_NFCE) +
                   " | NFC-e = " + std::to_string(NumeroNF()) + ")" + "\r\n" +
                   "Envio Contingencia OffLine Cancelada.");
      return 2;
    }
  } else if (!dm_.AbrirTabelasParaEnvio(IDNFCe) || nfce.Eof()) {
    // A row that is not there cannot be filled either.
    FalhaDoPasso("Falha ao realizar a abertura das tabelas relacionadas ao NFCe.");
    return 3;
  }

  // Rounding to two places absorbs float noise before the exact compare. A stored 3.0999999
  // becomes round(309.99999)/100 = 3.1, which equals the literal 3.10.
  const double versao = std::round(nfce.FieldByName("VERSAO_DF").AsFloat() * 100) / 100;
  TConfiguracoesNFe& cfg = componente_.Configuracoes();
  // Only 3.00, 3.10 and 4.00 are accepted; e.g. 2.00 stops with code 4.
  if (versao == 3.00)
    cfg.Geral().VersaoDF(TpcnVersaoDF::ve300);
  else if (versao == 3.10)
    cfg.Geral().VersaoDF(TpcnVersaoDF::ve310);
  else if (versao == 4.00)
    cfg.Geral().VersaoDF(TpcnVersaoDF::ve400);
  else {
    // The rejected version is shown with the locale's decimal separator.
    FalhaDoPasso("Versão do Documento Fiscal Inválido (Versão: " +
                 RealParaTexto(versao, FormatSettings().DecimalSeparator) + ")");
    // The version check runs on the offline path too, before the stored XML is loaded.
    return 4;
  }

  // Values of FAmbienteVar other than 0 or 1 leave the component's environment as it was
  // configured.
  if (FAmbienteVar == 0)
    cfg.WebServices().Ambiente(TpcnTipoAmbiente::taProducao);
  else if (FAmbienteVar == 1)
    cfg.WebServices().Ambiente(TpcnTipoAmbiente::taHomologacao);

  // Read before the branch because both paths test it for the values 5 and 6.
  const int64_t statusNfce = Inteiro(nfce, "STATUS_NFCE");
  if (offline) {
    try {
      // Add() creates the note, then LerXML fills it from the stored XML.
      componente_.NotasFiscais().Add().LerXML(xmlOffline);
    } catch (...) {
      // The note added before the failure is removed, so no half-read note is left for sending.
      componente_.NotasFiscais().Clear();
      FalhaDoPasso(
          "Falha ao carregar XML do Banco de Dados da NFCe para envio COntingencia OffLine.");
      return 5;
    }
    // On the offline path statuses 5 and 6 only set and log a message. The function still returns
    // 0 with that message left non-empty.
    if (statusNfce == 5 || statusNfce == 6) {
      MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Identificação/Contingencia";
      Log(MsgErroPreenchimentoVEVu);
    }
    return 0;
  }
  // The online path's result is PreencherNota's own code: 0, 1 bad environment, 6 bad ICMS CST, or
  // 7 no items.
  return PreencherNota(IDNFCe, TipoEmissao);
}

// Each block first writes its name to MsgErroPreenchimentoVEVu. If a refusal or other exception
// escapes, the message names the block being filled.
int TEnvioNFCe::PreencherNota(int /*IDNFCe*/, TpcnTipoEmissao TipoEmissao) {
  TFbQuery& nfce = dm_.qryNFCe;
  // A new note is added to the collection cleared by PreencheVEVu, and every block writes into it.
  TNFe& nfe = componente_.NotasFiscais().Add().NFe();

  // Identification.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Identificação";
  TIde& ide = nfe.Ide;
  // cNF is always written as 0 here.
  ide.cNF = 0;
  ide.natOp = Texto(nfce, "NAT_OPERACAO");
  // IND_PAGAMENTO is stored as the ordinal itself (offset 0), up to ipNenhum.
  ide.indPag = Ordinal(dm_, nfce, "IND_PAGAMENTO", 0, TpcnIndicadorPagamento::ipNenhum);
  ide.modelo = static_cast<int>(Inteiro(nfce, "COD_MODELO_DF"));
  ide.serie = static_cast<int>(Inteiro(nfce, "SERIE_DF"));
  ide.nNF = static_cast<int>(Inteiro(nfce, "NUMERO_NF"));
  // DATA_EMISSAO, DATA_SAIDA_ENTRADA and HORA_SAIDA_ENTRADA are copied through the field's date
  // conversion, with no checks.
  ide.dEmi = nfce.FieldByName("DATA_EMISSAO").AsDateTime();
  ide.dSaiEnt = nfce.FieldByName("DATA_SAIDA_ENTRADA").AsDateTime();
  ide.hSaiEnt = nfce.FieldByName("HORA_SAIDA_ENTRADA").AsDateTime();
  // TIPO_NF accepts only the ordinals up to tnSaida.
  ide.tpNF = Ordinal(dm_, nfce, "TIPO_NF", 0, TpcnTipoNFe::tnSaida);
  // The emission type comes from the caller, not from the row.
  ide.tpEmis = TipoEmissao;
  // The row's environment is checked independently of FAmbienteVar, which only set the component
  // configuration.
  const int64_t ambiente = Inteiro(nfce, "TIPO_AMBIENTE");
  if (ambiente == 0) {
    ide.tpAmb = TpcnTipoAmbiente::taProducao;
  } else if (ambiente == 1) {
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  } else {
    // Unlike the refusals, this goes through FalhaDoPasso, so the send is marked stopped with
    // status 6.
    FalhaDoPasso("Tipo de Ambiente Inválido.");
    return 1;
  }
  ide.cUF = static_cast<int>(Inteiro(nfce, "COD_UF"));
  ide.cMunFG = static_cast<int>(Inteiro(nfce, "COD_MUNICIPIO_FG"));
  // FINALIDADE_NFE is stored from 1, so the offset is 1; a stored 1 becomes the first ordinal.
  ide.finNFe = Ordinal(dm_, nfce, "FINALIDADE_NFE", 1, TpcnFinalidadeNFe::fnDevolucao);
  ide.tpImp = Ordinal(dm_, nfce, "TIPO_IMPRESSAO", 0, TpcnTipoImpressao::tiMsgEletronica);
  // CONSUMIDOR_FINAL and INDICADOR_PRESENCA are stored from 0, each bounded by its last
  // enumerator.
  ide.indFinal = Ordinal(dm_, nfce, "CONSUMIDOR_FINAL", 0, TpcnConsumidorFinal::cfConsumidorFinal);
  ide.indPres = Ordinal(dm_, nfce, "INDICADOR_PRESENCA", 0, TpcnPresencaComprador::pcOutros);

  // Contingency.
  const int64_t statusNfce = Inteiro(nfce, "STATUS_NFCE");
  // Statuses 5 and 6 are the ones that carry a contingency date and reason.
  if (statusNfce == 5 || statusNfce == 6) {
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Identificação/Contingencia";
    try {
      // A failure reading either column is logged and the filling goes on. The note keeps whatever
      // was set before the failure.
      ide.dhCont = nfce.FieldByName("CONTINGENCIA_DATA").AsDateTime();
      ide.xJust = Texto(nfce, "CONTINGENCIA_MOTIVO");
    } catch (const std::exception& e) {
      // The error text stays in MsgErroPreenchimentoVEVu only until the next block overwrites it.
      MsgErroPreenchimentoVEVu =
          "ERRO No preenchimento dos campos referentes a Contingencia (Data/Motivo)\r\n" +
          std::string(e.what());
      Log(MsgErroPreenchimentoVEVu);
    }
  } else {
    // Any other status leaves no justification on the note.
    ide.xJust.clear();
  }

  // Freight and carrier.
  nfe.Transp.modFrete = ModalidadeFrete(Inteiro(nfce, "TRANSPORTE_MODFRETE"), nfe.Transp.modFrete);
  // The carrier block is filled only for home delivery with some freight mode. A stored 9
  // (mfSemFrete) or any other presence skips it.
  if (ide.indPres == TpcnPresencaComprador::pcEntregaDomicilio &&
      nfe.Transp.modFrete != TpcnModalidadeFrete::mfSemFrete) {
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco Transportadora";
    TFbQuery& t = dm_.qryTransportadora;
    // Home delivery with no carrier row refuses the invoice by exception, not by a return code.
    if (t.Eof()) {
      MsgErroPreenchimentoVEVu =
          "ERRO No preenchimento da Transportadora.\r\nNenhum registro de transportadora "
          "localizado na base de dados.";
      throw EVEVuException(MsgErroPreenchimentoVEVu);
    }
    TTransporta& tr = nfe.Transp.Transporta;
    tr.CNPJCPF = Texto(t, "CNPJCPF");
    tr.IE = Texto(t, "IE");
    tr.xNome = Texto(t, "NOME");
    tr.xEnder = Texto(t, "ENDERECO");
    tr.xMun = Texto(t, "MUNICIPIO");
    tr.UF = Texto(t, "UF");
  }

  // Issuer.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Emitente";
  TFbQuery& e = dm_.qryEmitente;
  TEmit& emit = nfe.Emit;
  // A nonzero CPF_CNPJ picks the CNPJ column; zero picks CPF.
  emit.CNPJCPF = Inteiro(e, "CPF_CNPJ") != 0 ? Texto(e, "CNPJ") : Texto(e, "CPF");
  // A blank CEP is skipped and leaves the field as the new note holds it. Non-blank text must
  // parse as a whole number.
  if (!Trim(Texto(e, "END_CEP")).empty())
    emit.EnderEmit.CEP = static_cast<int>(InteiroDoTexto(dm_, e, "END_CEP"));
  emit.IE = Texto(e, "IE");
  emit.xNome = Texto(e, "RAZAO_SOCIAL");
  emit.xFant = Texto(e, "NOME_FANTASIA");
  emit.EnderEmit.fone = Texto(e, "END_TELEFONE");
  emit.EnderEmit.xLgr = Texto(e, "END_LOGRADOURO");
  emit.EnderEmit.nro = Texto(e, "END_NUMERO");
  emit.EnderEmit.xCpl = Texto(e, "END_COMPLEMENTO");
  emit.EnderEmit.xBairro = Texto(e, "END_BAIRRO");
  emit.EnderEmit.cMun = static_cast<int>(Inteiro(e, "END_CODIGO_MUNICIPIO"));
  emit.EnderEmit.xMun = Texto(e, "END_NOME_MUNICIPIO");
  emit.EnderEmit.UF = Texto(e, "END_UF");
  // The country code and name are fixed, not read from the row.
  emit.EnderEmit.cPais = 1058;
  emit.EnderEmit.xPais = "BRASIL";
  emit.IEST = Texto(e, "IE_ST");
  emit.IM = Texto(e, "IM");
  emit.CNAE = Texto(e, "CNAE");
  // CRT is stored from 1, so a stored 1 maps to ordinal 0. Values above the ordinal of
  // crtRegimeNormal are refused.
  emit.CRT = Ordinal(dm_, e, "CRT", 1, TpcnCRT::crtRegimeNormal);

  // Recipient.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Destinatario";
  TFbQuery& d = dm_.qryDestinatario;
  // A sale with no recipient row sends no recipient data at all.
  if (!d.Eof()) {
    TDest& dest = nfe.Dest;
    // Codes 0, 1 and 2 choose CPF, CNPJ or foreign ID. Any other code leaves the identity empty
    // but still fills the rest.
    switch (Inteiro(d, "CPF_CNPJ")) {
      case 0: dest.CNPJCPF = Texto(d, "CPF"); break;
      case 1: dest.CNPJCPF = Texto(d, "CNPJ"); break;
      case 2: dest.idEstrangeiro = Texto(d, "ID_ESTRANGEIRO"); break;
      default: break;
    }
    // The CEP gets the same blank-skip and strict parse as the issuer's.
    if (!Trim(Texto(d, "END_CEP")).empty())
      dest.EnderDest.CEP = static_cast<int>(InteiroDoTexto(dm_, d, "END_CEP"));
    // Only 1 and 9 are mapped explicitly. Every other value, e.g. 2 or 0, becomes inIsento.
    switch (Inteiro(d, "INDICADOR_IE")) {
      case 1: dest.indIEDest = TpcnindIEDest::inContribuinte; break;
      case 9: dest.indIEDest = TpcnindIEDest::inNaoContribuinte; break;
      default: dest.indIEDest = TpcnindIEDest::inIsento; break;
    }
    dest.IE = Texto(d, "IE");
    dest.ISUF = Texto(d, "ISUF");
    dest.xNome = Texto(d, "RAZAO_SOCIAL");
    dest.EnderDest.fone = Texto(d, "END_TELEFONE");
    dest.EnderDest.xLgr = Texto(d, "END_LOGRADOURO");
    dest.EnderDest.nro = Texto(d, "END_NUMERO");
    dest.EnderDest.xCpl = Texto(d, "END_COMPLEMENTO");
    dest.EnderDest.xBairro = Texto(d, "END_BAIRRO");
    dest.EnderDest.cMun = static_cast<int>(Inteiro(d, "END_CODIGO_MUNICIPIO"));
    dest.EnderDest.xMun = Texto(d, "END_NOME_MUNICIPIO");
    dest.EnderDest.UF = Texto(d, "END_UF");
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = "BRASIL";
  }
  // The authorized CNPJ/CPF is added untrimmed, and only when it has non-blank text.
  if (!Trim(FCNPJCPFAutorizado).empty()) nfe.autXML.Add().CNPJCPF = FCNPJCPFAutorizado;

  // Pick-up and delivery.
  if (!dm_.qryRetirada.Eof()) {
    // Pick-up and delivery are each filled only when their dataset has a current row.
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Retirada";
    PreencherLocal(nfe.Retirada, dm_.qryRetirada);
  }
  if (!dm_.qryEntrega.Eof()) {
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Entrega";
    PreencherLocal(nfe.Entrega, dm_.qryEntrega);
  }

  // Items.
  TFbQuery& p = dm_.qryProduto;
  // No item rows stops with code 7. The message is logged but, unlike the earlier failures,
  // FalhaDoPasso is not called.
  if (p.IsEmpty()) {
    MsgErroPreenchimentoVEVu =
        "Nenhum produto informado na NFCe. (NFCE_ITEM.ID_NFCE = " + Texto(nfce, "ID") +
        ": nenhuma linha)";
    Log(MsgErroPreenchimentoVEVu);
    return 7;
  }
  // homologacao comes from the row's TIPO_AMBIENTE, not from FAmbienteVar.
  const bool homologacao = ambiente == 1;
  const bool simples = emit.CRT == TpcnCRT::crtSimplesNacional;
  // Items are read from the first row on every call, whatever position the dataset was left at.
  for (p.First(); !p.Eof(); p.Next()) {
    // Called for every item before that item's fuel and tax datasets are read below.
    dm_.AtualizarDetalhesDoItem();
    const int64_t sequencial = Inteiro(p, "ITEM_SEQUENCIAL");
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Produto/Item (Seq.: " +
                               std::to_string(sequencial) + "): " + Texto(p, "CODIGO_PRODUTO");
    TDetCollectionItem& det = nfe.Det.Add();
    TProd& prod = det.Prod;
    // In homologation, item 1's description is replaced with the fixed no-fiscal-value text. Other
    // items keep their own.
    prod.xProd = homologacao && sequencial == 1
                     ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                     : Texto(p, "DESCRICAO_PRODUTO");
    prod.nItem = static_cast<int>(sequencial);
    prod.cProd = Texto(p, "CODIGO_PRODUTO");
    prod.cEAN = Texto(p, "EAN");
    prod.NCM = Texto(p, "NCM");
    prod.EXTIPI = Texto(p, "EX_TIPI");
    // CFOP is read as a number and written as its decimal text.
    prod.CFOP = std::to_string(Inteiro(p, "CFOP"));
    prod.uCom = Texto(p, "UNIDADE");
    // Quantities and values go through Quantia, so NULL or negative refuses the sale with the
    // item's ID. Unit prices are then turned into doubles.
    prod.qCom = Quantia(dm_, p, "QUANTIDADE");
    prod.vUnCom = Quantia(dm_, p, "VALOR_UNITARIO").ToDouble();
    prod.vProd = Quantia(dm_, p, "VALOR_PRODUTO");
    prod.cEANTrib = Texto(p, "EAN_TRIBUTAVEL");
    prod.uTrib = Texto(p, "UNIDADE_TRIBUTAVEL");
    prod.qTrib = Quantia(dm_, p, "QUANTIDADE_TRIBUTAVEL");
    prod.vUnTrib = Quantia(dm_, p, "VALOR_UNITARIO_TRIBUTAVEL").ToDouble();
    // Other charges, freight, insurance and discount are copied without the NULL or sign check.
    prod.vOutro = Valor(p, "OUTROS");
    prod.vFrete = Valor(p, "FRETE");
    prod.vSeg = Valor(p, "SEGURO");
    prod.vDesc = Valor(p, "DESCONTO");
    prod.CEST = Texto(p, "CEST");
    det.infAdProd = Texto(p, "INFO_ADIC_PRODUTO");

    TFbQuery& c = dm_.qryCombustivel;
    // The fuel group is filled only when the fuel dataset has a current row for this item.
    if (!c.Eof()) {
      TComb& comb = prod.comb;
      // CODIGO_ANP is text that must parse as a number; blank text is refused.
      comb.cProdANP = static_cast<int>(InteiroDoTexto(dm_, c, "CODIGO_ANP"));
      comb.CODIF = Texto(c, "CODIGO_AUTORIZACAO_CODIF");
      comb.qTemp = Valor(c, "QUANTIDADE_COMBUSTIVEL_FATURADA");
      comb.UFcons = Texto(c, "UF_DE_CONSUMO");
      comb.descANP = Texto(c, "DESCRICAO_ANP");
      comb.pGLP = Valor(c, "PERCENTUAL_GLP_DERIVADO_PETROLE");
      comb.pGNn = Valor(c, "PERCENTUAL_GAS_NATURAL_NACIONAL");
      comb.pGNi = Valor(c, "PERCENTUAL_GAS_NATURAL_IMPORTAD");
      comb.vPart = Valor(c, "VALOR_PARTIDA");
      comb.CIDE.qBCProd = Valor(c, "BASE_DE_CALCULO_CIDE");
      comb.CIDE.vAliqProd = Valor(c, "VALOR_DA_ALIQUOTA_CIDE");
      comb.CIDE.vCIDE = Valor(c, "VALOR_DA_CIDE");
    }

    MsgErroPreenchimentoVEVu =
        "Preenchimento Bloco de <Produto/Imposto> (Prod.: " + Texto(p, "ID") + ")";
    TFbQuery& im = dm_.qryProdImposto;
    TImposto& imposto = det.Imposto;
    // The total tax value is read straight from the item's tax row.
    imposto.vTotTrib = Valor(im, "VALOR_TOTAL_TRIBUTOS");

    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Produto/ICMS";
    TICMS& icms = imposto.ICMS;
    // Regime-normal issuers need a CST from the table. Simples Nacional issuers use the CSOSN
    // instead.
    if (!simples) {
      const std::string cst = Texto(im, "ICMS_CST");
      // An exact match is required, e.g. "060" or "6" give cstVazio.
      icms.CST = RetCST_ICMS(cst);
      if (icms.CST == TpcnCSTIcms::cstVazio) {
        // A CST outside the table would leave the authority to refuse the
        // invoice for a reason the shop cannot see; the row says it instead.
        MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Produto/ICMS (Seq.: " +
                                   std::to_string(sequencial) + "): CST do ICMS inválido ('" +
                                   cst + "')";
        Log(MsgErroPreenchimentoVEVu);
        // Code 6 returns without FalhaDoPasso, leaving this specific message for the item.
        return 6;
      }
    } else {
      // Simples notes always carry cst00 alongside the CSOSN.
      icms.CST = TpcnCSTIcms::cst00;
      // Outgoing notes read the CSOSN text, which must parse, while an unlisted number gives
      // csosnVazio. Notes of any other type get csosn900.
      icms.CSOSN = ide.tpNF == TpcnTipoNFe::tnSaida ? CSOSN(InteiroDoTexto(dm_, im, "ICMS_CSOSN"))
                                                    : TpcnCSOSNIcms::csosn900;
    }
    // Origin and the two base modes are stored as plain ordinals and refused past their last
    // enumerator.
    icms.orig = Ordinal(dm_, im, "ICMS_ORIGEM", 0,
                        TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70);
    icms.modBC = Ordinal(dm_, im, "ICMS_MODBC", 0, TpcnDeterminacaoBaseIcms::dbiValorOperacao);
    icms.vBC = Valor(im, "ICMS_VBC");
    icms.pICMS = Valor(im, "ICMS_PICMS");
    icms.vICMS = Valor(im, "ICMS_VICMS");
    icms.modBCST =
        Ordinal(dm_, im, "ICMS_MODBCST", 0, TpcnDeterminacaoBaseIcmsST::dbisValordaOperacao);
    icms.pMVAST = Valor(im, "ICMS_PMVAST");
    icms.pRedBCST = Valor(im, "ICMS_PREDBCST");
    icms.vBCST = Valor(im, "ICMS_VBCST");
    icms.pICMSST = Valor(im, "ICMS_PICMSST");
    icms.vICMSST = Valor(im, "ICMS_VICMSST");
    icms.pRedBC = Valor(im, "ICMS_PREDBC");

    // The interstate destination group is copied for every item, with no condition on the
    // recipient.
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Produto/ICMSUFDest";
    TICMSUFDest& uf = imposto.ICMSUFDest;
    uf.vBCUFDest = Valor(im, "ICMS_VBCUFDEST");
    uf.pFCPUFDest = Valor(im, "ICMS_PFCPUFDEST");
    uf.pICMSUFDest = Valor(im, "ICMS_PICMSUFDEST");
    uf.pICMSInter = Valor(im, "ICMS_PICMSINTER");
    uf.pICMSInterPart = Valor(im, "ICMS_PICMSINTERPART");
    uf.vFCPUFDest = Valor(im, "ICMS_VFCPUFDEST");
    uf.vICMSUFDest = Valor(im, "ICMS_VICMSUFDEST");
    uf.vICMSUFRemet = Valor(im, "ICMS_VICMSUFREMET");

    // ok is shared by the PIS and COFINS conversions, and each conversion writes it again.
    bool ok = false;
    // A blank PIS CST leaves the whole PIS group untouched.
    if (const std::string cst = Trim(Texto(im, "PIS_CST")); !cst.empty()) {
      imposto.PIS.CST = CodeToCstPis(cst, ok);
      // An unrecognised non-blank code falls back to pis01, and the rest of the group is still
      // read.
      if (!ok) imposto.PIS.CST = TpcnCstPis::pis01;
      imposto.PIS.vBC = Valor(im, "PIS_VBC");
      imposto.PIS.pPIS = Valor(im, "PIS_PPIS");
      imposto.PIS.vPIS = Valor(im, "PIS_VPIS");
      imposto.PIS.qBCProd = Valor(im, "PIS_QBCPROD");
      imposto.PIS.vAliqProd = Valor(im, "PIS_VALIQPROD");
    }
    // The PIS ST group is read for every item, with or without a PIS CST.
    imposto.PISST.vBc = Valor(im, "PISST_VBC");
    imposto.PISST.pPis = Valor(im, "PISST_PPIS");
    imposto.PISST.qBCProd = Valor(im, "PISST_QBCPROD");
    imposto.PISST.vAliqProd = Valor(im, "PISST_VALIQPROD");
    imposto.PISST.vPIS = Valor(im, "PISST_VPIS");
    // COFINS follows the PIS rules: blank skips the group, and an unknown code becomes cof01.
    if (const std::string cst = Trim(Texto(im, "COFINS_CST")); !cst.empty()) {
      imposto.COFINS.CST = CodeToCstCofins(cst, ok);
      if (!ok) imposto.COFINS.CST = TpcnCstCofins::cof01;
      imposto.COFINS.vBC = Valor(im, "COFINS_VBC");
      imposto.COFINS.pCOFINS = Valor(im, "COFINS_PCOFINS");
      imposto.COFINS.vCOFINS = Valor(im, "COFINS_VCOFINS");
      imposto.COFINS.qBCProd = Valor(im, "COFINS_QBCPROD");
      imposto.COFINS.vAliqProd = Valor(im, "COFINS_VALIQPROD");
    }
    // The COFINS ST group, like PIS ST, is always read.
    imposto.COFINSST.vBC = Valor(im, "COFINSST_VBC");
    imposto.COFINSST.pCOFINS = Valor(im, "COFINSST_PCOFINS");
    imposto.COFINSST.qBCProd = Valor(im, "COFINSST_QBCPROD");
    imposto.COFINSST.vAliqProd = Valor(im, "COFINSST_VALIQPROD");
    imposto.COFINSST.vCOFINS = Valor(im, "COFINSST_VCOFINS");
  }

  // Totals.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de TOTAIS";
  // Totals come from the stored total row as written by the sale. They are not recomputed from the
  // items.
  TFbQuery& t = dm_.qryTotal;
  TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = Valor(t, "ICMSTOT_VBC");
  tot.vICMS = Valor(t, "ICMSTOT_VICMS");
  tot.vBCST = Valor(t, "ICMSTOT_VBCST");
  tot.vST = Valor(t, "ICMSTOT_VST");
  tot.vProd = Valor(t, "ICMSTOT_VPROD");
  tot.vFrete = Valor(t, "ICMSTOT_VFRETE");
  tot.vSeg = Valor(t, "ICMSTOT_VSEG");
  tot.vDesc = Valor(t, "ICMSTOT_VDESC");
  tot.vII = Valor(t, "ICMSTOT_VII");
  tot.vIPI = Valor(t, "ICMSTOT_VIPI");
  tot.vPIS = Valor(t, "ICMSTOT_VPIS");
  tot.vCOFINS = Valor(t, "ICMSTOT_VCOFINS");
  tot.vOutro = Valor(t, "ICMSTOT_VOUTRO");
  tot.vNF = Valor(t, "ICMSTOT_VNF");
  // The destination FCP, destination ICMS and total-tax totals come from ICMSST_-prefixed columns.
  tot.vFCPUFDest = Valor(t, "ICMSST_VFCPUFDEST");
  tot.vICMSUFDest = Valor(t, "ICMSST_VICMSUFDEST");
  tot.vTotTrib = Valor(t, "ICMSST_VTOTTRIB");
  // The sender-state share is always sent as zero, whatever the row holds.
  tot.vICMSUFRemet = Currency();
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Total/ISSQN";
  TISSQNtot& iss = nfe.Total.ISSQNtot;
  iss.vServ = Valor(t, "ISSQNTOT_VSERV");
  iss.vBC = Valor(t, "ISSQNTOT_VBC");
  iss.vISS = Valor(t, "ISSQNTOT_VISS");
  iss.vPIS = Valor(t, "ISSQNTOT_VPIS");
  iss.vCOFINS = Valor(t, "ISSQNTOT_VCOFINS");

  // Payments.
  TFbQuery& pg = dm_.qryPagamento;
  // Change is summed over all payment rows; rows with 2.00 and 0.50 give vTroco 2.50.
  Currency troco;
  // Each payment row adds one payment item, read from the first row on every call.
  for (pg.First(); !pg.Eof(); pg.Next()) {
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Pagamento";
    TpagCollectionItem& pag = nfe.pag.Add();
    // The return value is ignored. An unlisted code leaves tPag as the new payment item holds it.
    FormaPagamento(Inteiro(pg, "TIPO_PAGAMENTO"), pag.tPag);
    pag.vPag = Valor(pg, "VALOR_PAGAMENTO");
    if (pag.tPag == TpcnFormaPagamento::fpCartaoCredito ||
        pag.tPag == TpcnFormaPagamento::fpCartaoDebito) {
      // An empty or unknown brand is sent without tBand.
      const std::string bandeira = Trim(Texto(pg, "CARTAO_BANDEIRA"));
      // Blank brand text starts from 99. Non-blank text must parse, and non-numeric text is
      // refused.
      int64_t b = 99;
      if (!bandeira.empty()) b = InteiroDoTexto(dm_, pg, "CARTAO_BANDEIRA");
      // Any number from 0 to the ordinal of bcOutros is taken as the brand. Others, including
      // negatives, become NaoInformado.
      pag.tBand = b >= 0 && b <= static_cast<int64_t>(TpcnBandeiraCartao::bcOutros)
                      ? static_cast<TpcnBandeiraCartao>(b)
                      : NaoInformado<TpcnBandeiraCartao>;
      // Card payments are always marked as not integrated.
      pag.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    }
    // FORMA_PAGAMENTO is an ordinal from 0, refused past ipNenhum.
    pag.indPag = Ordinal(dm_, pg, "FORMA_PAGAMENTO", 0, TpcnIndicadorPagamento::ipNenhum);
    troco += Valor(pg, "TROCO");
  }
  // vTroco is set once, after all rows, on the payment collection.
  nfe.pag.vTroco = troco;

  // Additional information.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Informacoes Adicionais";
  // Only the fiscal-authority text is taken, and only when that dataset has a current row.
  if (!dm_.qryInfoAdicionais.Eof())
    nfe.InfAdic.infAdFisco = Texto(dm_.qryInfoAdicionais, "INF_ADIC_FISCO");

  // Responsible technician.
  MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Responsável Técnico";
  // When the flag is off, the note has no responsible-technician data.
  if (FEnviarInformacoesResponsavelTecnico) {
    // The CSRT id and key are reset to 0 and empty in the component configuration before the
    // contact fields are copied.
    componente_.Configuracoes().RespTec().IdCSRT(0);
    componente_.Configuracoes().RespTec().CSRT("");
    MsgErroPreenchimentoVEVu = "Preenchimento Bloco de Informações do Responsável Técnico";
    nfe.infRespTec.CNPJ = ResponsavelTecnico.CNPJ;
    nfe.infRespTec.xContato = ResponsavelTecnico.xContato;
    nfe.infRespTec.email = ResponsavelTecnico.email;
    nfe.infRespTec.fone = ResponsavelTecnico.fone;
  }

  // Only a complete fill reaches this clear. Every earlier return or exception leaves a message
  // naming the block.
  MsgErroPreenchimentoVEVu.clear();
  return 0;
}

}  // namespace nfe
