/*
 * Finds the next invoice the monitor has work for, opens one invoice with its detail tables, reads
 * single values and stored documents by identifier, and feeds the window's invoice list. The
 * pending-work searches and the small readers run on cur_aux inside dm::ResultadoDoPasso, so each
 * one closes cur_aux and turns a failure into a marked result (-1 or an empty string) instead of
 * an exception. Opening an invoice follows a fixed order: qryNFCe first, then the queries keyed by
 * its ID, with the item details following qryProduto's current row. The list side works the same
 * way with qryNFCeLista and its two detail queries.
 */
#include <initializer_list>

#include "database/dm_principal.h"
#include "database/dm_principal_internal.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Reopens each detail query for the master row's identifier (null: no row).
void ReabrirComID(std::initializer_list<TFbQuery*> consultas, const TFbValue& id) {
  // A null identifier still reopens each query, bound to null, so no detail query keeps showing
  // the rows of an earlier master row.
  for (TFbQuery* q : consultas) {
    q->Close();
    q->ParamByName("ID") = id;
    q->Open();
  }
}

// "DD/MM/YYYY", the short date format of the program's users.
TDateTime DataCurta(const std::string& texto) {
  // The text must have exactly three parts separated by '/', each an integer, read as day, month
  // and year. Anything else, or a day the month does not have, throws EVEVuException with the text
  // quoted. For example, a text with only two parts fails the size check before any number is
  // read.
  const std::vector<std::string> p = Split(Trim(texto), '/');
  int64_t d = 0, m = 0, a = 0;
  TDateTime r = 0;
  if (p.size() != 3 || !TryStrToInt(p[0], d) || !TryStrToInt(p[1], m) || !TryStrToInt(p[2], a) ||
      !TryEncodeDate(static_cast<int>(a), static_cast<int>(m), static_cast<int>(d), r))
    throw EVEVuException("'" + texto + "' is not a valid date");
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pending work

bool TDMPrincipal::ChecarEnvioNFCe(int StatusEnvio) {
  // The flags are cleared first so that none left by an earlier call survives. Each column counts
  // as raised when its value is above zero.
  TiposNfce = TTiposNfce{};
  qryPesqNovaNFCe.Close();
  qryPesqNovaNFCe.ParamByName("STATUS_ENVIO").SetInt64(StatusEnvio);
  qryPesqNovaNFCe.Open();
  auto flag = [&](const char* coluna) { return qryPesqNovaNFCe.FieldByName(coluna).AsInt64() > 0; };
  TiposNfce.EXISTE_ENVIAR = flag("EXISTE_ENVIAR");
  TiposNfce.ENVIAR = flag("ENVIAR");
  TiposNfce.CONTINGENCIA = flag("CONTINGENCIA");
  TiposNfce.CONTINGENCIA_OFFLINE = flag("CONTINGENCIA_OFFLINE");
  TiposNfce.CANCELADA = flag("CANCELADA");
  TiposNfce.INUTILIZAR = flag("INUTILIZAR");
  TiposNfce.ENVIADA_SEM_RETORNO = flag("ENVIADA_SEM_RETORNO");
  TiposNfce.RETORNO_SEFAZ_SUCESSO = flag("RETORNO_SEFAZ_SUCESSO");
  qryPesqNovaNFCe.Close();
  // The point of sale's procedure does not know the monitor's claims.
  TiposNfce.RESERVA_ABANDONADA = RetornaProximoID_ReservaAbandonada() > 0;
  // An abandoned claim is work to send, so it raises EXISTE_ENVIAR even when the procedure
  // reported nothing.
  if (TiposNfce.RESERVA_ABANDONADA) TiposNfce.EXISTE_ENVIAR = true;
  // Always true; a failing query throws instead of returning.
  return true;
}

// Gives the lowest ID of a row with status tipo that is ready to be taken, 0 when there is none,
// and -1 when the query fails.
int TDMPrincipal::RetornaProximoID_NFCeEnviar(int tipo) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, -1, [&] {
    // Types 13 and 14 are follow-ups: rows left at STATUS_ENVIO 4 (for 13) or 3 (for 14), picked
    // only once their stamp is past the wait.
    if (tipo == 13 || tipo == 14) {
      cur_aux.SetSQL(std::string("select first 1 ID from nfce where (STATUS_NFCE = :TIPO) ") +
                     (tipo == 13 ? "AND (STATUS_ENVIO = 4) " : "AND (STATUS_ENVIO = 3) ") +
                     "AND (" + dm::kCarimboVencido + ") order by id asc");
    } else {
      // A row stamped within the wait may still be in another till's hands
      // (the point of sale may have written its request over that till's
      // claim), or was given back to wait (a file that could not be
      // written). A cancellation or a voiding the point of sale asks for on
      // a row the monitor had finished with (FINALIZADA set) is taken on the
      // next tick, whatever stamp the row's last follow-up left on it;
      // unless the row has no protocol: its send got no answer and the
      // request may still reach the authority, so it waits as the follow-up
      // does before its key is asked about.
      cur_aux.SetSQL(std::string("select first 1 ID from nfce where (STATUS_NFCE = :TIPO) AND "
                                 "(STATUS_ENVIO = 0) AND ((") +
                     dm::kCarimboVencido + ")" +
                     (tipo == 3 || tipo == 4 ? " or (coalesce(FINALIZADA, 0) <> 0 and "
                                               "coalesce(NUMERO_PROTOCOLO, '') <> '')"
                                             : "") +
                     ") order by id asc");
    }
    // For tipo 3 or 4 the condition reads ((stamp expired) or (finished with a protocol)); for any
    // other tipo it holds only the stamp test, inside the same parentheses.
    cur_aux.ParamByName("TIPO").SetInt64(tipo);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("ID").AsInteger();
  });
}

// Gives the lowest ID among claims left by a stopped monitor. With SemEnvio it looks only at rows
// still at 1, taken but never sent. Returns 0 when there is none and -1 on failure.
int TDMPrincipal::RetornaProximoID_ReservaAbandonada(bool SemEnvio) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, -1, [&] {
    cur_aux.SetSQL(std::string("select first 1 ID from NFCE where ") + dm::kReservaAbandonada +
                   (SemEnvio ? " and STATUS_ENVIO = 1" : "") + " order by ID");
    cur_aux.Open();
    return cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("ID").AsInteger();
  });
}

// ---------------------------------------------------------------------------
// Loading and closing the invoice

void TDMPrincipal::AtualizarDetalhesDoItem() {
  // When qryProduto is past its end or empty, the identifier is null, so the tax and fuel details
  // are reopened for no item instead of staying on the previous one. Call this whenever qryProduto
  // moves.
  const TFbValue idItem = qryProduto.Eof() ? TFbValue{} : qryProduto.FieldByName("ID").Valor;
  ReabrirComID({&qryProdImposto, &qryCombustivel}, idItem);
}

// Order matters. qryNFCe's row gives the identifier for every detail, and the item details need
// qryProduto open on its first row, so they come right after it. An ID with no row still succeeds,
// and every detail is reopened with a null identifier. Failures propagate.
void TDMPrincipal::AbrirTabelasDaNota(int IDNFCE) {
  qryNFCe.Close();
  qryNFCe.ParamByName("ID").SetInt64(IDNFCE);
  qryNFCe.Open();
  const TFbValue id = qryNFCe.Eof() ? TFbValue{} : qryNFCe.FieldByName("ID").Valor;
  ReabrirComID({&qryEmitente, &qryDestinatario, &qryProduto}, id);
  AtualizarDetalhesDoItem();
  ReabrirComID({&qryPagamento, &qryTotal, &qryInfoAdicionais, &qryHistorico, &qryEntrega,
                &qryRetirada, &qryTransportadora},
               id);
}

// Any exception while opening gives false. A missing ID gives true, because opening an empty
// invoice does not fail.
bool TDMPrincipal::AbrirTabelasParaEnvio(int IDNFCE) {
  try {
    AbrirTabelasDaNota(IDNFCE);
    return true;
  } catch (...) {
    return false;
  }
}

// Opens only the invoice row, without details. Returns 0 when found, 1 when no row has the ID (the
// query is closed and the message goes to MsgUltimoERRO), and 2 when a std::exception is thrown
// (its text is kept). Other exceptions propagate.
int TDMPrincipal::AbrirTabelaParaEnvioContingenciaOffLine(int IDNFCE) {
  try {
    qryNFCe.Close();
    qryNFCe.ParamByName("ID").SetInt64(IDNFCE);
    qryNFCe.Open();
    if (qryNFCe.IsEmpty()) {
      qryNFCe.Close();
      MsgUltimoERRO = "Nenhum registro localizado na base de dados";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    MsgUltimoERRO = e.what();
    return 2;
  }
}

bool TDMPrincipal::AbrirTabelas() {
  // Always opens the invoice with ID 1. Errors propagate, and the result is always true.
  AbrirTabelasDaNota(1);
  return true;
}

void TDMPrincipal::FecharTabelasDaNota() {
  // Closes all thirteen queries of an open invoice, qryNFCe and its details alike. qryNFCeLista
  // and its detail queries are not touched.
  for (TFbQuery* q : {&qryTransportadora, &qryEmitente, &qryDestinatario, &qryProduto,
                      &qryProdImposto, &qryPagamento, &qryTotal, &qryInfoAdicionais, &qryHistorico,
                      &qryEntrega, &qryRetirada, &qryNFCe, &qryCombustivel})
    q->Close();
}

// A failure is shown to the user and then passed on; FecharTodasTabelas below does the same with
// its own text.
bool TDMPrincipal::FecharTabelas() {
  try {
    FecharTabelasDaNota();
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao FecharTabelas...");
    throw;
  }
  return true;
}

bool TDMPrincipal::FecharTodasTabelas() {
  try {
    FecharTabelasDaNota();
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao FecharTodasTabelas...");
    throw;
  }
  return true;
}

// With no id, any current row counts. An inactive query, or one past its last row, never counts.
bool TDMPrincipal::NotaAbertaE(std::optional<int> id) {
  if (!qryNFCe.Active() || qryNFCe.Eof()) return false;
  return !id || qryNFCe.FieldByName("ID").AsInt64() == *id;
}

// Takes one of three paths. If the open row is this invoice, it reads from that row. If qryNFCe is
// active on another row or at its end, it reads through cur_aux and leaves qryNFCe as it is,
// giving an empty string when the row is missing or the read fails. Otherwise qryNFCe itself is
// opened on this ID. coluna must be a column of NFCE, since it becomes part of the statement text.
std::string TDMPrincipal::LerXmlDaNota(int IDNFCE, const std::string& coluna) {
  if (NotaAbertaE(IDNFCE)) return qryNFCe.FieldByName(coluna).AsBytes();
  if (qryNFCe.Active()) {
    // Another invoice is open: read this one without disturbing it.
    return dm::ResultadoDoPasso(cur_aux, nullptr, std::string(), [&] {
      cur_aux.SetSQL("select " + coluna + " from NFCE where ID = :IDNF");
      cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
      cur_aux.Open();
      return cur_aux.IsEmpty() ? std::string() : cur_aux.FieldByName(coluna).AsBytes();
    });
  }
  // This leaves the invoice as the open row, so later calls for it take the first path.
  if (AbrirTabelaParaEnvioContingenciaOffLine(IDNFCE) == 0)
    return qryNFCe.FieldByName(coluna).AsBytes();
  return "";
}

std::string TDMPrincipal::RetornaXMLParaEnvioOffLine(int IDNFCE) {
  return LerXmlDaNota(IDNFCE, "CONTINGENCIA_XML");
}

std::string TDMPrincipal::RetornaXMLParaCancelamento(int IDNFCE, int TipoEmissao) {
  // Emission type 1 reads the original document and 9 the contingency one; any other type gives an
  // empty string.
  if (TipoEmissao == 1) return LerXmlDaNota(IDNFCE, "XML_ORIGINAL");
  if (TipoEmissao == 9) return LerXmlDaNota(IDNFCE, "CONTINGENCIA_XML");
  LerXmlDaNota(IDNFCE, "XML_ORIGINAL");  // the same row selection
  return "";
}

// ---------------------------------------------------------------------------
// Readers through cur_aux

std::string TDMPrincipal::RetornaCPFCNPJ_Emitente(int IDNFCE) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, std::string(), [&] {
    cur_aux.SetSQL("select CPF_CNPJ, CPF, CNPJ from NFCE_EMITENTE where (ID_NFCE = :IDNFCE)");
    cur_aux.ParamByName("IDNFCE").SetInt64(IDNFCE);
    cur_aux.Open();
    if (cur_aux.IsEmpty()) return std::string();
    // A nonzero CPF_CNPJ selects the CNPJ column and zero selects CPF. No emitter row, or a
    // failure, gives an empty string.
    return cur_aux.FieldByName("CPF_CNPJ").AsInt64() != 0 ? cur_aux.FieldByName("CNPJ").AsString()
                                                          : cur_aux.FieldByName("CPF").AsString();
  });
}

// Gives -1 when the row is not marked as a substitution, or on failure. A marked row with no
// substitute ID gives 0 through the coalesce.
int TDMPrincipal::retornaIDNotaSubstituta(int IDATUAL) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, -1, [&] {
    cur_aux.SetSQL(
        "select Coalesce(ID_NFCE_SUBSTITUICAO,0) AS ID_NFCE_SUBSTITUICAO from nfce "
        "where (ID = :IDNF) and coalesce(NFCE_SUBSTITUICAO,0) = 1");
    cur_aux.ParamByName("IDNF").SetInt64(IDATUAL);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? -1 : cur_aux.FieldByName("ID_NFCE_SUBSTITUICAO").AsInteger();
  });
}

// Only a sent row (STATUS_ENVIO 3) whose last authority status is 100 gives its key. Any other
// row, a missing row or a failure gives an empty string.
std::string TDMPrincipal::retornaChaveNFceSubstituta(int IDNFCe) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, std::string(), [&] {
    cur_aux.SetSQL(
        "select CHAVE_NFCE from nfce "
        "where (ID = :IDNF) and STATUS_ENVIO = 3 and ULTIMO_STATUS_SEFAZ = 100");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCe);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? std::string() : cur_aux.FieldByName("CHAVE_NFCE").AsString();
  });
}

std::string TDMPrincipal::retornaNrProtocolo(int IDNFCe) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, std::string(), [&] {
    cur_aux.SetSQL("select NUMERO_PROTOCOLO from nfce where (ID = :IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCe);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? std::string() : cur_aux.FieldByName("NUMERO_PROTOCOLO").AsString();
  });
}

// Gives 0 for a missing row or a null lot, and -1 only when the query fails.
int TDMPrincipal::RetornaLoteAtual(int IDNFCE) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, -1, [&] {
    cur_aux.SetSQL("select Coalesce(LOTE_NF,0) AS LOTE from nfce where (ID = :IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("LOTE").AsInteger();
  });
}

// Gives -1 both for a missing row and for a failure.
int TDMPrincipal::RetornaUltimoStatusSEFAZ(int IDNFCE) {
  return dm::ResultadoDoPasso(cur_aux, nullptr, -1, [&] {
    cur_aux.SetSQL("select ULTIMO_STATUS_SEFAZ from nfce where (ID = :IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? -1 : cur_aux.FieldByName("ULTIMO_STATUS_SEFAZ").AsInteger();
  });
}

// ---------------------------------------------------------------------------
// The invoice list

void TDMPrincipal::AtualizarDetalhesDaLista() {
  // Same rule as for the item details: with no list row, products and history are reopened for a
  // null identifier.
  const TFbValue id = qryNFCeLista.Eof() ? TFbValue{} : qryNFCeLista.FieldByName("ID").Valor;
  ReabrirComID({&qryProdutoLista, &qryHistoricoLista}, id);
}

// Rebuilds qryNFCeLista's statement from the filter, then reopens it with its details. opc 1 to 4
// each add one status condition, and any other value lists everything. The date range applies only
// when both texts are non-blank. A bad date throws from DataCurta after the statement is set but
// before the list is opened, so the list stays closed. Otherwise the result is always true.
bool TDMPrincipal::AtualizaFiltroListagem(int opc, int ordemBusca, const std::string& DataInicial,
                                          const std::string& DataFinal) {
  qryProdutoLista.Close();
  qryNFCeLista.Close();
  std::string sql = std::string(dm::kSelectListaNFCe) + " ";
  switch (opc) {
    case 1:
      // Not done yet: waiting, being sent by a till, or awaiting the
      // authority's reply.
      sql += "where (STATUS_ENVIO < 3) ";
      break;
    case 2:
      sql += "where (STATUS_ENVIO = 3) ";
      break;
    case 3:
      sql += "where (STATUS_NFCE = 11) ";
      break;
    case 4:
      sql += "where (STATUS_ENVIO = 4) ";
      break;
    default:
      break;
  }
  const bool comDatas = !Trim(DataInicial).empty() && !Trim(DataFinal).empty();
  // This must match the cases above, because it decides whether the date test joins with AND or
  // starts the where clause. Example: opc 2, both dates and ordemBusca 1 give "... where
  // (STATUS_ENVIO = 3) AND (cast(DATA_EMISSAO as date) between ...) order by NUMERO_NF DESC".
  const bool temCondicao = opc >= 1 && opc <= 4;
  if (comDatas)
    sql += std::string(temCondicao ? "AND " : "where ") +
           "(cast(DATA_EMISSAO as date) between :DATA_EMISSAO_INICIAL AND :DATA_EMISSAO_FINAL) ";
  sql += ordemBusca != 0 ? "order by NUMERO_NF DESC" : "order by NUMERO_NF ASC";
  qryNFCeLista.SetSQL(sql);
  if (comDatas) {
    qryNFCeLista.ParamByName("DATA_EMISSAO_INICIAL").SetDateTime(DataCurta(DataInicial));
    qryNFCeLista.ParamByName("DATA_EMISSAO_FINAL").SetDateTime(DataCurta(DataFinal));
  }
  qryNFCeLista.Open();
  AtualizarDetalhesDaLista();
  return true;
}

// Reads the key and original document of one listed invoice on demand, reusing qryXmlListado_'s
// own statement and binding only ID. A missing row gives an empty TXmlListado. A failure is passed
// on, because ExecutarPasso, unlike ResultadoDoPasso, does not turn it into a result.
TDMPrincipal::TXmlListado TDMPrincipal::LerXmlListado(int64_t ID) {
  return dm::ExecutarPasso(qryXmlListado_, nullptr, [&] {
    qryXmlListado_.ParamByName("ID").SetInt64(ID);
    qryXmlListado_.Open();
    if (qryXmlListado_.IsEmpty()) return TXmlListado{};
    return TXmlListado{qryXmlListado_.FieldByName("CHAVE_NFCE").AsString(),
                       qryXmlListado_.FieldByName("XML_ORIGINAL").AsBytes()};
  });
}

// Reopens the list with its current statement and goes back, by ID, to the row that was current.
// Locate is tried only when a row was current, and the details then follow whatever row is
// current.
bool TDMPrincipal::RefreshTabelasLista() {
  const bool tinhaLinha = qryNFCeLista.Active() && !qryNFCeLista.Eof();
  const int64_t idAtual = tinhaLinha ? qryNFCeLista.FieldByName("ID").AsInt64() : 0;
  qryTransportadora.Close();
  qryHistoricoLista.Close();
  qryProdutoLista.Close();
  qryNFCeLista.Close();
  qryNFCeLista.Open();
  if (tinhaLinha) qryNFCeLista.Locate("ID", idAtual);
  AtualizarDetalhesDaLista();
  // qryTransportadora is closed before the list and opened again only after the list's details.
  qryTransportadora.Open();
  return true;
}

}  // namespace nfe
