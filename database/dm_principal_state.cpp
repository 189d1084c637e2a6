/*
 * Writes the monitor's results and queue state into NFCE under a claim that keeps two tills from
 * working on one row. A till claims a row by moving STATUS_ENVIO from 0 to 1 (or, for a follow-up,
 * to a given value) and stamping HORARIO_ULTIMA_CONSULTA_NFCE with the database's time. reserva_
 * then holds the states the row is expected to have, and a state write to that row through
 * GravarNaNota goes to GravarSobReserva, whose update matches only while the row still holds them.
 * When the point of sale changed the row meanwhile, its change stands: only the result columns are
 * recorded, and estadoAlheio_ is set for the caller. reserva_ is dropped by LiberarNFCe, or when a
 * guarded write finds the row changed. AgoraDoBanco supplies the database's clock for times
 * written from the program.
 */
#include <algorithm>
#include <cmath>

#include "database/dm_principal.h"
#include "database/dm_principal_internal.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Small builders of typed parameter values for the column lists below.
TFbValue Inteiro(int64_t v) {
  TFbValue x;
  x.SetInt64(v);
  return x;
}
TFbValue Texto(const std::string& v) {
  TFbValue x;
  x.SetString(v);
  return x;
}
TFbValue Bytes(const std::string& v) {
  TFbValue x;
  x.SetBytes(v);
  return x;
}
TFbValue DataHora(TDateTime v) {
  TFbValue x;
  x.SetDateTime(v);
  return x;
}

// The FINALIZADA written with a result: 0 only for STATUS_ENVIO 0 with STATUS_NFCE 6, and 1 for
// every other pair. For example, (3, 6) gives 1.
int Finalizada(int ST_ENVIO, int ST_NFCE) { return ST_ENVIO == 0 && ST_NFCE == 6 ? 0 : 1; }

using TColunas = std::vector<std::pair<std::string, TFbValue>>;

// The columns both outcomes of a cancellation write.
TColunas ColunasDoCancelamento(int TIPO_EMISSAO, int STATUS_ENVIO, int STATUS_NFCE, int FINALIZADA,
                               int ULTIMO_STATUS_SEFAZ, TDateTime DATAHORA,
                               const std::string& PROTOCOLO, const std::string& CANCELAMENTO_MOTIVO,
                               const std::string& CANCELAMENTO_XML) {
  // Both cancellation writers start from this list. Because it holds STATUS_ENVIO and STATUS_NFCE,
  // GravarNaNota sends it through the claim when this till holds the row. The reason goes through
  // PrimeirosCaracteres with 255.
  return {{"TIPO_EMISSAO", Inteiro(TIPO_EMISSAO)},
          {"STATUS_ENVIO", Inteiro(STATUS_ENVIO)},
          {"STATUS_NFCE", Inteiro(STATUS_NFCE)},
          {"FINALIZADA", Inteiro(FINALIZADA)},
          {"ULTIMO_STATUS_SEFAZ", Inteiro(ULTIMO_STATUS_SEFAZ)},
          {"CANCELAMENTO_XML", Bytes(CANCELAMENTO_XML)},
          {"CANCELAMENTO_DATAHORA", DataHora(DATAHORA)},
          {"CANCELAMENTO_PROTOCOLO", Texto(PROTOCOLO)},
          {"CANCELAMENTO_MOTIVO", Texto(PrimeirosCaracteres(CANCELAMENTO_MOTIVO, 255))}};
}

}  // namespace

// ---------------------------------------------------------------------------
// The database's clock

TDateTime TDMPrincipal::AgoraDoBanco() {
  // The minute is counted on the program's clock, the one the distance is
  // added to: set back, it changed that distance, which is read again at
  // once rather than when the old time comes round.
  const TDateTime agora = Now();
  // Reads again when nothing has been read yet, when the program's clock has gone back past the
  // last reading, or when at least 60000 ms have passed on it. Without a connection, the last
  // distance stays in use.
  if (ib_Conexao1.Connected() &&
      (!relogioBancoLidoEm_ || agora < *relogioBancoLidoEm_ ||
       std::llround((agora - *relogioBancoLidoEm_) * 86400000) >= 60000)) {
    // Tried once a minute at most, also when the server does not answer.
    relogioBancoLidoEm_ = agora;
    // A failure only leaves the previous distance in place; the step's result is not used.
    dm::ResultadoDoPasso(qryRelogioBanco_, nullptr, false, [&] {
      const TDateTime antes = SystemNow();
      qryRelogioBanco_.Open();
      const TDateTime doBanco = qryRelogioBanco_.FieldByName("AGORA").AsDateTime();
      const TDateTime depois = SystemNow();
      qryRelogioBanco_.Close();
      // Nothing stays open between readings.
      trRelogioBanco_.Commit();
      // An answer that took seconds says little; the next reading will do.
      if ((depois - antes) * 86400 > 2) return false;
      // A few seconds are what the question took, not the clocks: the
      // embedded engine, whose clock is this computer's, reads as none.
      const double segundos = std::round((doBanco - (antes + depois) / 2) * 86400);
      // The distance is kept in days, the unit the arithmetic above converts with 86400. A reading
      // 40 seconds ahead of the midpoint stores 40/86400; one 2 seconds off stores 0.
      desvioRelogioBanco_ = std::abs(segundos) < 3 ? 0 : segundos / 86400;
      return true;
    });
  }
  // Now() is read again here, so the time returned is current even after a slow reading.
  return Now() + desvioRelogioBanco_;
}

// ---------------------------------------------------------------------------
// The queue's state

int TDMPrincipal::SetarManualNFCeParaEnvio(int ID, int tipo) {
  // Puts a row back in the queue by hand. tipo 0 also clears every result of earlier sending. tipo
  // -1 gives the row a new COD_NF and NUMERO_NF, one above the highest COD_NF, and sets
  // STATUS_NFCE to 0. A positive tipo becomes STATUS_NFCE and keeps the results. Every case sets
  // LOTE_NF to 0, the three emission times and FINALIZADA to 0.
  std::string sql = " update NFCE set LOTE_NF = 0, ";
  if (tipo == 0)
    sql +=
        " NUMERO_RECIBO = null, NUMERO_PROTOCOLO = null, ARQUIVO_XML = null, XML_SEFAZ_OK = null, "
        " XML_ORIGINAL = null, ULTIMA_MSGERRO = null, CONTINGENCIA_DATA = null, "
        "CONTINGENCIA_MOTIVO = null,  CANCELAMENTO_DATAHORA = null, CANCELAMENTO_MOTIVO = null, "
        "CANCELAMENTO_PROTOCOLO = null,  CANCELAMENTO_XML = null, CHAVE_NFCE = null, "
        "ULTIMO_STATUS_SEFAZ = 0,  QRCODE_NORMAL = null, QRCODE_CONTINGENCIA = null, ";
  sql += " DATA_EMISSAO = :DTE, DATA_SAIDA_ENTRADA = :DTSE, HORA_SAIDA_ENTRADA = :HSE, ";
  sql += " STATUS_ENVIO = 0, STATUS_NFCE = :STNF, ";
  // Re-queued by hand, the row is taken on the next tick, whatever stamp an
  // earlier claim or query left on it.
  sql += " HORARIO_ULTIMA_CONSULTA_NFCE = null, ";
  if (tipo == -1) sql += " COD_NF = :NOVOID, NUMERO_NF = :NOVOID,";
  sql += " FINALIZADA = 0 ";
  sql += " where (ID = :IDNF)";
  // Nothing is written without the secondary connection.
  if (!ib_Conexao1.Connected()) return -1;
  // The emission time the 4-minute rule reads.
  const TDateTime agora = AgoraDoBanco();
  // Returns -1 without the connection and 0 after the commit, also when no row has this ID, since
  // the affected count is not read. A failure is rolled back and passed on.
  return dm::ExecutarPasso(cur_aux, &IB_Transaction1, [&] {
    int64_t novoNumero = 0;
    if (tipo == -1) {
      // Read in the same transaction as the update, so the new number and the row change commit
      // together.
      cur_aux.SetSQL("select max(COD_NF) + 1 AS CODNF1 from NFCE");
      cur_aux.Open();
      novoNumero = cur_aux.FieldByName("CODNF1").AsInt64();
      cur_aux.Close();
    }
    cur_aux.SetSQL(sql);
    // All three times are the same database-clock moment.
    cur_aux.ParamByName("DTE").SetDateTime(agora);
    cur_aux.ParamByName("DTSE").SetDateTime(agora);
    cur_aux.ParamByName("HSE").SetDateTime(agora);
    cur_aux.ParamByName("STNF").SetInt64(tipo == -1 ? 0 : tipo);
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    if (tipo == -1) cur_aux.ParamByName("NOVOID").SetInt64(novoNumero);
    cur_aux.ExecSQL();
    return 0;
  });
}

bool TDMPrincipal::AlterarStatusNFCeContingencia(int ID, int STatus, const std::string& Motivo) {
  // The document's dhCont, which the authority holds against its own clock.
  const TDateTime entrada = AgoraDoBanco();
  // With this till's claim, the write goes through GravarNaNota, which routes the state columns
  // through the claim. The result is also false when another program's state was kept, because
  // GravarSobReserva then sets estadoAlheio_.
  if (reserva_ && reserva_->ID == ID) {
    // The claimed row goes back to the queue in its new state.
    return GravarNaNota(ID, {{"STATUS_NFCE", Inteiro(STatus)},
                             {"STATUS_ENVIO", Inteiro(0)},
                             {"CONTINGENCIA_DATA", DataHora(entrada)},
                             {"CONTINGENCIA_MOTIVO", Texto(Motivo)},
                             {"TIPO_EMISSAO", Inteiro(9)}}) &&
           !estadoAlheio_;
  }
  // A row another till is working on (STATUS_ENVIO 1 or 2) is left to it.
  return dm::ResultadoDoPasso(qryAlteraStatusContingencia, nullptr, false, [&] {
    // Runs qryAlteraStatusContingencia's own statement with these parameters. The result is true
    // only when it changed a row, and false when none matched or it failed.
    qryAlteraStatusContingencia.ParamByName("STATUS").SetInt64(STatus);
    qryAlteraStatusContingencia.ParamByName("DATA").SetDateTime(entrada);
    qryAlteraStatusContingencia.ParamByName("MOTIVO").SetString(Motivo);
    qryAlteraStatusContingencia.ParamByName("TIPO_EMISSAO").SetInt64(9);
    qryAlteraStatusContingencia.ParamByName("ID").SetInt64(ID);
    qryAlteraStatusContingencia.ExecSQL();
    return qryAlteraStatusContingencia.RowsAffected() > 0;
  });
}

int TDMPrincipal::NovoLote(int IDNFCE) {
  // The new lot comes from the NOVO_LOTE procedure and is committed with IB_Transaction1. Both no
  // result and a failure give 0.
  return dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, 0, [&] {
    // The identifier is bound, never pasted into the statement.
    cur_aux.SetSQL("select NUMEROLOTE from NOVO_LOTE(:IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.Open();
    return cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("NUMEROLOTE").AsInteger();
  });
}

// ---------------------------------------------------------------------------
// Result writers

// ---------------------------------------------------------------------------
// Claims

namespace {

// The database's clock, as every claim and stamp reads it.
constexpr const char* kCarimboAgora = "CAST('NOW' AS TIMESTAMP)";

// The two columns that make a write a state change and send it through the claim.
bool EhColunaDeEstado(const std::string& coluna) {
  return coluna == "STATUS_ENVIO" || coluna == "STATUS_NFCE";
}

// What the row holds of the monitor's own work state rather than of the
// authority's answer.
bool EhColunaDeControle(const std::string& coluna) {
  // These four are left out of what a lost claim still records, so the other program's state,
  // finish flag and emission type stand.
  return EhColunaDeEstado(coluna) || coluna == "FINALIZADA" || coluna == "TIPO_EMISSAO";
}

}  // namespace

// Builds one update. Each column is bound as :P0, :P1 and so on, in order; the stamp follows as
// SQL text (kCarimboAgora, null or a column name); then come ID, the caller's extra condition
// (which must begin with " and "), and, with sobReserva, the claim's expected states, for which
// reserva_ must be set. Example: STATUS_ENVIO and CHAVE_NFCE under the claim give "update NFCE set
// STATUS_ENVIO = :P0, CHAVE_NFCE = :P1 where ID = :IDNF and STATUS_NFCE = :RES_NFCE and
// STATUS_ENVIO = :RES_ENVIO". Returns the number of rows changed.
int64_t TDMPrincipal::ExecutarAtualizacao(const std::string& condicao, const TColunas& colunas,
                                          int id, bool sobReserva, const char* carimbo) {
  // With no columns and no stamp there is nothing to write, so 0 rows.
  if (colunas.empty() && !carimbo) return 0;
  std::string sql = "update NFCE set ";
  for (size_t i = 0; i < colunas.size(); ++i)
    sql += (i ? ", " : "") + colunas[i].first + " = :P" + std::to_string(i);
  if (carimbo)
    sql += std::string(colunas.empty() ? "" : ", ") + "HORARIO_ULTIMA_CONSULTA_NFCE = " + carimbo;
  sql += " where ID = :IDNF" + condicao;
  if (sobReserva) sql += " and STATUS_NFCE = :RES_NFCE and STATUS_ENVIO = :RES_ENVIO";
  // Another till's write of the same row waits its turn, then this one is
  // tried again against what that write left.
  for (int tentativa = 1;; ++tentativa) {
    try {
      qryGravaNota_.SetSQL(sql);
      for (size_t i = 0; i < colunas.size(); ++i)
        qryGravaNota_.ParamByName("P" + std::to_string(i)) = colunas[i].second;
      qryGravaNota_.ParamByName("IDNF").SetInt64(id);
      if (sobReserva) {
        qryGravaNota_.ParamByName("RES_NFCE").SetInt64(reserva_->STATUS_NFCE);
        qryGravaNota_.ParamByName("RES_ENVIO").SetInt64(reserva_->STATUS_ENVIO);
      }
      qryGravaNota_.ExecSQL();
      const int64_t n = qryGravaNota_.RowsAffected();
      qryGravaNota_.Close();
      return n;
    } catch (const EFbError& e) {
      qryGravaNota_.Close();
      // At most three tries. A conflict on the first or second try is retried, with the statement
      // and parameters set again; on the third it is passed on. Any other database error is passed
      // on at once.
      if (!EhConflitoDeAtualizacao(e) || tentativa == 3) throw;
    }
  }
}

// Acts only when the open row is this invoice, so that qryNFCe shows what was just written;
// another open invoice is left alone.
void TDMPrincipal::RecarregarNotaAberta(int id) {
  if (!NotaAbertaE(id)) return;
  qryNFCe.Close();
  qryNFCe.ParamByName("ID").SetInt64(id);
  qryNFCe.Open();
}

// Writes under this till's claim, so reserva_ must be set. The new states are the ones the columns
// carry, or else the claim's own, and they decide the stamp.
int64_t TDMPrincipal::GravarSobReserva(int id, const TColunas& colunas) {
  TReservaNFCe& r = *reserva_;
  int novoNfce = r.STATUS_NFCE, novoEnvio = r.STATUS_ENVIO;
  for (const auto& [coluna, valor] : colunas) {
    if (coluna == "STATUS_NFCE") novoNfce = static_cast<int>(valor.AsInt64());
    if (coluna == "STATUS_ENVIO") novoEnvio = static_cast<int>(valor.AsInt64());
  }
  // A send's claim ends with its stamp, so the row is not taken for one
  // another till still works on; a row back in the queue is taken at once.
  const bool fimDoEnvio = (!r.Consulta && novoEnvio != 1 && novoEnvio != 2) || novoEnvio == 0;
  // A request that may have reached the authority without an answer of its
  // own may still be on its way there (a slow link, an authority behind
  // with its work): the row waits for the follow-up stamped now, and its key
  // is asked about only once the wait has passed. A claim taken over from a
  // monitor that stopped has waited already.
  const bool semResposta = !r.Consulta && !r.EsperaCumprida && novoNfce == 13 && novoEnvio == 4;
  // The stamp is set to now for a send left without an answer, cleared when the send ends or the
  // row goes back to 0, and left unchanged otherwise. For example, a send writing 3 with 6 clears
  // it, one writing 4 with 13 stamps now, and a follow-up writing 3 keeps its own.
  const char* carimbo = semResposta ? kCarimboAgora : fimDoEnvio ? "null" : nullptr;
  const int64_t n = ExecutarAtualizacao("", colunas, id, true, carimbo);
  // The claim now expects the states just written, so the next guarded write matches them.
  if (n > 0) {
    r.STATUS_NFCE = novoNfce;
    r.STATUS_ENVIO = novoEnvio;
    RecarregarNotaAberta(id);
    return n;
  }
  // The point of sale (or another till) set the row's state after the claim:
  // its request stands and is carried out later; what was learnt here is
  // recorded all the same, unless another till is working on the row now.
  TColunas registro;
  // Only the answer's columns are kept. With none, and a follow-up claim, ExecutarAtualizacao
  // writes nothing.
  for (const auto& col : colunas)
    if (!EhColunaDeControle(col.first)) registro.push_back(col);
  // A request the point of sale wrote meanwhile waits as the follow-up would.
  ExecutarAtualizacao(" and STATUS_ENVIO not in (1, 2)", registro, id, false,
                      r.Consulta    ? nullptr
                      : semResposta ? kCarimboAgora
                                    : "null");
  // The claim is dropped and the caller learns of the other state through estadoAlheio_. The
  // history line records the row's state as read now, or no state when that read fails.
  estadoAlheio_ = true;
  reserva_.reset();
  std::string estado;
  try {
    cur_aux.Close();
    cur_aux.SetSQL("select STATUS_NFCE, STATUS_ENVIO from NFCE where ID = :IDNF");
    cur_aux.ParamByName("IDNF").SetInt64(id);
    cur_aux.Open();
    if (!cur_aux.IsEmpty())
      estado = " (STATUS_NFCE " + cur_aux.FieldByName("STATUS_NFCE").AsString() +
               ", STATUS_ENVIO " + cur_aux.FieldByName("STATUS_ENVIO").AsString() + ")";
    cur_aux.Close();
  } catch (...) {
    cur_aux.Close();
  }
  GravaHistorico(id,
                 "Estado gravado por outro programa durante o processamento mantido" + estado +
                     "; o resultado deste processamento foi registrado.",
                 0, {}, {});
  RecarregarNotaAberta(id);
  return 0;
}

// Claims a queued row by moving STATUS_ENVIO from 0 to 1 and stamping it now, optionally only at a
// given STATUS_NFCE. A negative STATUS_NFCE takes any status and reads it back after the claim.
bool TDMPrincipal::ReservarNFCe(int ID, int STATUS_NFCE) {
  estadoAlheio_ = false;
  // A claim this till already holds on the same row at 1 or 2 is kept as it is, without touching
  // the database.
  if (reserva_ && reserva_->ID == ID &&
      (reserva_->STATUS_ENVIO == 1 || reserva_->STATUS_ENVIO == 2))
    return true;
  // A conflict with another till's write of the row is a claim lost too.
  const int nfce = dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, -1, [&] {
    cur_aux.SetSQL(std::string("update NFCE set STATUS_ENVIO = 1, HORARIO_ULTIMA_CONSULTA_NFCE = "
                               "CAST('NOW' AS TIMESTAMP) where ID = :IDNF and STATUS_ENVIO = 0") +
                   (STATUS_NFCE >= 0 ? " and STATUS_NFCE = :NFCE" : ""));
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    if (STATUS_NFCE >= 0) cur_aux.ParamByName("NFCE").SetInt64(STATUS_NFCE);
    cur_aux.ExecSQL();
    // A row no longer at 0, or at another status, gives -1, the same as a failure.
    if (cur_aux.RowsAffected() == 0) return -1;
    if (STATUS_NFCE >= 0) return STATUS_NFCE;
    cur_aux.Close();
    cur_aux.SetSQL("select STATUS_NFCE from NFCE where ID = :IDNF");
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.Open();
    return cur_aux.FieldByName("STATUS_NFCE").AsInteger();
  });
  if (nfce < 0) return false;
  reserva_ = TReservaNFCe{ID, nfce, 1, false, 0};
  RecarregarNotaAberta(ID);
  return true;
}

// Claims a row for a follow-up. It acts only from the given STATUS_NFCE and STATUS_ENVIO, and only
// once the stamp is past the wait, then moves the row to NovoStatusEnvio and stamps it now. The
// claim keeps the starting STATUS_ENVIO along with the new one.
bool TDMPrincipal::ReservarNFCeConsulta(int ID, int STATUS_NFCE, int STATUS_ENVIO,
                                        int NovoStatusEnvio) {
  estadoAlheio_ = false;
  const bool tomou = dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    cur_aux.SetSQL(std::string("update NFCE set STATUS_ENVIO = :NOVO, HORARIO_ULTIMA_CONSULTA_NFCE "
                               "= CAST('NOW' AS TIMESTAMP) where ID = :IDNF and STATUS_NFCE = "
                               ":NFCE and STATUS_ENVIO = :ENVIO and ") +
                   dm::kCarimboVencido);
    cur_aux.ParamByName("NOVO").SetInt64(NovoStatusEnvio);
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.ParamByName("NFCE").SetInt64(STATUS_NFCE);
    cur_aux.ParamByName("ENVIO").SetInt64(STATUS_ENVIO);
    cur_aux.ExecSQL();
    return cur_aux.RowsAffected() > 0;
  });
  if (!tomou) return false;
  reserva_ = TReservaNFCe{ID, STATUS_NFCE, NovoStatusEnvio, true, STATUS_ENVIO};
  RecarregarNotaAberta(ID);
  return true;
}

// Takes over a claim that a stopped monitor left. It reads the row's states, then stamps the row
// only if they are unchanged and it is still abandoned. When two tills try, the first one's stamp
// makes the other's update match nothing. STATUS_ENVIO stays at 1 or 2.
bool TDMPrincipal::AssumirReservaAbandonada(int ID) {
  estadoAlheio_ = false;
  std::optional<TReservaNFCe> lida;
  const bool tomou = dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    cur_aux.SetSQL("select STATUS_NFCE, STATUS_ENVIO from NFCE where ID = :IDNF");
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.Open();
    if (cur_aux.IsEmpty()) return false;
    const int nfce = cur_aux.FieldByName("STATUS_NFCE").AsInteger();
    lida = TReservaNFCe{ID, nfce, cur_aux.FieldByName("STATUS_ENVIO").AsInteger(), false,
                        nfce == 14 ? 3 : 0};
    cur_aux.Close();
    cur_aux.SetSQL(std::string("update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = CAST('NOW' AS "
                               "TIMESTAMP) where ID = :IDNF and STATUS_NFCE = :NFCE and "
                               "STATUS_ENVIO = :ENVIO and ") +
                   dm::kReservaAbandonada);
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.ParamByName("NFCE").SetInt64(lida->STATUS_NFCE);
    cur_aux.ParamByName("ENVIO").SetInt64(lida->STATUS_ENVIO);
    cur_aux.ExecSQL();
    return cur_aux.RowsAffected() > 0;
  });
  if (!tomou) return false;
  reserva_ = lida;
  // The abandoned claim has already waited, so a write of 4 with 13 under it does not stamp a new
  // wait.
  reserva_->EsperaCumprida = true;
  RecarregarNotaAberta(ID);
  return true;
}

// Gives back a row that a stopped monitor took but never sent (still at 1). The stamp is cleared
// so the next tick takes it, and history is written on success. This till's own claim is not
// touched.
bool TDMPrincipal::DevolverReservaAbandonadaSemEnvio(int ID) {
  const bool devolveu = dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    // An invoice waiting for its substitute rests at 3, every other row goes
    // back to the queue.
    cur_aux.SetSQL(std::string("update NFCE set STATUS_ENVIO = iif(STATUS_NFCE = 14, 3, 0), "
                               "HORARIO_ULTIMA_CONSULTA_NFCE = null where ID = :IDNF and ") +
                   dm::kReservaAbandonada + " and STATUS_ENVIO = 1");
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.ExecSQL();
    return cur_aux.RowsAffected() > 0;
  });
  if (devolveu) GravaHistorico(ID, HistoricoReservaSemEnvio, 2, {}, {});
  return devolveu;
}

bool TDMPrincipal::GravaAguardandoRetorno(int ID, const std::string& ChaveNFCe,
                                          const std::string& Xml_original) {
  // Acts only under this till's claim on the row. It moves the row to STATUS_ENVIO 2, with the key
  // and original document when they are given; an empty argument leaves its column as it is.
  if (!reserva_ || reserva_->ID != ID) return false;
  TColunas c = {{"STATUS_ENVIO", Inteiro(2)}};
  if (!ChaveNFCe.empty()) c.emplace_back("CHAVE_NFCE", Texto(ChaveNFCe));
  if (!Xml_original.empty()) c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  estadoAlheio_ = false;
  // Guarded by the claim's states: a row changed meanwhile gives false, and a database error is
  // passed on. The stamp is then renewed separately, at the claim's new state.
  if (ExecutarAtualizacao("", c, ID, true) == 0) return false;
  reserva_->STATUS_ENVIO = 2;
  RenovarReserva();
  RecarregarNotaAberta(ID);
  return true;
}

// Hands the row back at the claim's STATUS_ENVIO_LIVRE. The stamp is set to now when
// AguardarEspera is given, kept for a follow-up claim, and cleared otherwise.
bool TDMPrincipal::LiberarNFCe(int ID, bool AguardarEspera) {
  if (!reserva_ || reserva_->ID != ID) return false;
  const int envio = reserva_->STATUS_ENVIO_LIVRE;
  // The follow-up's own stamp stays: the row is looked at after the wait.
  const char* carimbo = AguardarEspera       ? "CAST('NOW' AS TIMESTAMP)"
                        : reserva_->Consulta ? "HORARIO_ULTIMA_CONSULTA_NFCE"
                                             : "null";
  const bool liberou = dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    cur_aux.SetSQL(std::string("update NFCE set STATUS_ENVIO = :ENVIO, "
                               "HORARIO_ULTIMA_CONSULTA_NFCE = ") +
                   carimbo +
                   " where ID = :IDNF and STATUS_NFCE = :NFCE and STATUS_ENVIO = :RES_ENVIO");
    cur_aux.ParamByName("ENVIO").SetInt64(envio);
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    cur_aux.ParamByName("NFCE").SetInt64(reserva_->STATUS_NFCE);
    cur_aux.ParamByName("RES_ENVIO").SetInt64(reserva_->STATUS_ENVIO);
    cur_aux.ExecSQL();
    return cur_aux.RowsAffected() > 0;
  });
  // The claim is dropped whether or not the row still matched; false then means the row had
  // changed or the update failed.
  reserva_.reset();
  RecarregarNotaAberta(ID);
  return liberou;
}

// Keeps a live claim from looking abandoned. It acts only at 1 or 2, and only while the row still
// holds the claim's states; a failure or no match is ignored.
void TDMPrincipal::RenovarReserva() {
  if (!reserva_ || (reserva_->STATUS_ENVIO != 1 && reserva_->STATUS_ENVIO != 2)) return;
  dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    cur_aux.SetSQL(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = CAST('NOW' AS TIMESTAMP) where ID = "
        ":IDNF and STATUS_NFCE = :NFCE and STATUS_ENVIO = :ENVIO");
    cur_aux.ParamByName("IDNF").SetInt64(reserva_->ID);
    cur_aux.ParamByName("NFCE").SetInt64(reserva_->STATUS_NFCE);
    cur_aux.ParamByName("ENVIO").SetInt64(reserva_->STATUS_ENVIO);
    cur_aux.ExecSQL();
    return true;
  });
}

// ---------------------------------------------------------------------------
// Result writers

bool TDMPrincipal::GravarNaNota(std::optional<int> id, const TColunas& colunas) {
  // An empty list writes nothing and counts as done.
  if (colunas.empty()) return true;
  estadoAlheio_ = false;
  std::optional<int> alvo = id;
  // With no id, the target is the open row, if there is one.
  if (!alvo && NotaAbertaE(std::nullopt)) alvo = qryNFCe.FieldByName("ID").AsInteger();
  const bool escreveEstado = std::any_of(colunas.begin(), colunas.end(),
                                         [](const auto& c) { return EhColunaDeEstado(c.first); });
  // A state change to the row this till claims goes through the claim. Its outcome is reported
  // through estadoAlheio_, not through the result, which is true here.
  if (alvo && escreveEstado && reserva_ && reserva_->ID == *alvo) {
    GravarSobReserva(*alvo, colunas);
    return true;
  }
  // Otherwise, when the target is the open row (or any open row, when id is absent), it is written
  // through qryNFCe itself; the result is true when Post reports a row.
  if (NotaAbertaE(id)) {
    qryNFCe.Edit();
    for (const auto& [coluna, valor] : colunas) {
      TFbField& f = qryNFCe.FieldByName(coluna);
      f.Valor = valor;
      f.Modificado = true;
    }
    return qryNFCe.Post() > 0;
  }
  if (!id) return false;  // nothing open to write to
  // The invoice is not the open row: write it by its identifier.
  return ExecutarAtualizacao("", colunas, *id, false) > 0;
}

// Empty strings leave their columns as they were, and ApagaMsgErro sets the last error to null.
// FINALIZADA follows Finalizada: for example, ST_ENVIO 3 with ST_NFCE 6 gives 1.
bool TDMPrincipal::GravaRetornoSEFAZ_OK(const std::string& NumRecibo,
                                        const std::string& NumProtocolo,
                                        const std::string& ChaveNFCe, const std::string& qrCode,
                                        int ID_NFCE, int ST_NFCE, int ST_ENVIO,
                                        const std::string& Xml, const std::string& Xml_original,
                                        bool ApagaMsgErro) {
  TColunas c;
  if (ApagaMsgErro) c.emplace_back("ULTIMA_MSGERRO", TFbValue{});
  if (!qrCode.empty()) c.emplace_back("QRCODE_NORMAL", Texto(qrCode));
  if (!NumRecibo.empty()) c.emplace_back("NUMERO_RECIBO", Texto(NumRecibo));
  if (!NumProtocolo.empty()) c.emplace_back("NUMERO_PROTOCOLO", Texto(NumProtocolo));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  if (!ChaveNFCe.empty()) c.emplace_back("CHAVE_NFCE", Texto(ChaveNFCe));
  if (!Xml.empty()) c.emplace_back("XML_SEFAZ_OK", Bytes(Xml));
  if (!Xml_original.empty()) c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  c.emplace_back("FINALIZADA", Inteiro(Finalizada(ST_ENVIO, ST_NFCE)));
  return GravarNaNota(ID_NFCE, c);
}

// Writes to the open row only, so with none open the result is false. XML_ORIGINAL is written even
// when it is empty.
bool TDMPrincipal::GravaRetornoSEFAZ_OK_Contingencia(const std::string& NumProtocolo,
                                                     int StatusSefaz, int ST_NFCE, int ST_ENVIO,
                                                     const std::string& Xml_original) {
  TColunas c;
  if (!NumProtocolo.empty()) c.emplace_back("NUMERO_PROTOCOLO", Texto(NumProtocolo));
  c.emplace_back("ULTIMO_STATUS_SEFAZ", Inteiro(StatusSefaz));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  c.emplace_back("FINALIZADA", Inteiro(Finalizada(ST_ENVIO, ST_NFCE)));
  return GravarNaNota(std::nullopt, c);
}

bool TDMPrincipal::GravaRetornoSEFAZ_ERRO(const std::string& NumERRO, const std::string& MsgERRO,
                                          int ID_NFCE, int ST_NFCE, int ST_ENVIO,
                                          const std::string& Xml, const std::string& Xml_original) {
  TColunas c;
  // The message is "(" NumERRO ") " MsgERRO, passed through PrimeirosCaracteres with 249, and is
  // written only when either part is non-empty. For example, "7" and "x" give "(7) x".
  if (!NumERRO.empty() || !MsgERRO.empty())
    c.emplace_back("ULTIMA_MSGERRO",
                   Texto(PrimeirosCaracteres("(" + NumERRO + ") " + MsgERRO, 249)));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  if (!Xml.empty()) c.emplace_back("XML_SEFAZ_OK", Bytes(Xml));
  if (!Xml_original.empty()) c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  // A failed answer always marks FINALIZADA as 2, whatever the states passed.
  c.emplace_back("FINALIZADA", Inteiro(2));
  return GravarNaNota(ID_NFCE, c);
}

bool TDMPrincipal::GravaNrRecibo(const std::string& NrRecibo) {
  // A blank number counts as done; a non-blank one is written as given, spaces included.
  if (Trim(NrRecibo).empty()) return true;
  return GravarNaNota(std::nullopt, {{"NUMERO_RECIBO", Texto(NrRecibo)}});
}

bool TDMPrincipal::GravaUltimoCodigoProcessamentoSEFAZ(int Codigo) {
  // Writes to the open row only, so the result is false when none is open.
  return GravarNaNota(std::nullopt, {{"ULTIMO_STATUS_SEFAZ", Inteiro(Codigo)}});
}

bool TDMPrincipal::GravaXML_Contingencia(const std::string& Xml_Contingencia,
                                         const std::string& qrCode) {
  TColunas c;
  if (!qrCode.empty()) c.emplace_back("QRCODE_CONTINGENCIA", Texto(qrCode));
  // Written even when it is empty, unlike the QR code.
  c.emplace_back("CONTINGENCIA_XML", Bytes(Xml_Contingencia));
  return GravarNaNota(std::nullopt, c);
}

bool TDMPrincipal::GravaCancelamentoOK(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO,
                                       int STATUS_NFCE, int FINALIZADA, int ULTIMO_STATUS_SEFAZ,
                                       TDateTime DATAHORA, const std::string& PROTOCOLO,
                                       const std::string& CANCELAMENTO_MOTIVO,
                                       const std::string& CANCELAMENTO_XML,
                                       const std::string& RETORNO_XML) {
  TColunas c = ColunasDoCancelamento(TIPO_EMISSAO, STATUS_ENVIO, STATUS_NFCE, FINALIZADA,
                                     ULTIMO_STATUS_SEFAZ, DATAHORA, PROTOCOLO, CANCELAMENTO_MOTIVO,
                                     CANCELAMENTO_XML);
  // Only the success path also keeps the document the authority returned.
  c.emplace_back("ARQUIVO_XML", Bytes(RETORNO_XML));
  return GravarNaNota(IDNFCE, c);
}

bool TDMPrincipal::GravaCancelamentoERRO(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO,
                                         int STATUS_NFCE, int FINALIZADA, int ULTIMO_STATUS_SEFAZ,
                                         TDateTime DATAHORA, const std::string& PROTOCOLO,
                                         const std::string& CANCELAMENTO_MOTIVO,
                                         const std::string& CANCELAMENTO_XML,
                                         const std::string& ULTIMA_MSG_ERRO) {
  TColunas c = ColunasDoCancelamento(TIPO_EMISSAO, STATUS_ENVIO, STATUS_NFCE, FINALIZADA,
                                     ULTIMO_STATUS_SEFAZ, DATAHORA, PROTOCOLO, CANCELAMENTO_MOTIVO,
                                     CANCELAMENTO_XML);
  // The error path keeps the message, cut through PrimeirosCaracteres with 249, and leaves
  // ARQUIVO_XML as it is.
  if (!ULTIMA_MSG_ERRO.empty())
    c.emplace_back("ULTIMA_MSGERRO", Texto(PrimeirosCaracteres(ULTIMA_MSG_ERRO, 249)));
  return GravarNaNota(IDNFCE, c);
}

bool TDMPrincipal::GravaInutilizacaoOK(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                                       const std::string& Motivo, const std::string& PROTOCOLO) {
  // A fixed final state: STATUS_ENVIO 3, STATUS_NFCE 12, FINALIZADA 3 and emission type 1. The
  // voiding's protocol replaces NUMERO_PROTOCOLO.
  return GravarNaNota(IDNFCE, {{"ULTIMO_STATUS_SEFAZ", Inteiro(STATUS_SEFAZ)},
                               {"INUTILIZACAO_DATA", DataHora(DataRec)},
                               {"INUTILIZACAO_MOTIVO", Texto(PrimeirosCaracteres(Motivo, 255))},
                               {"NUMERO_PROTOCOLO", Texto(PROTOCOLO)},
                               {"TIPO_EMISSAO", Inteiro(1)},
                               {"STATUS_ENVIO", Inteiro(3)},
                               {"STATUS_NFCE", Inteiro(12)},
                               {"FINALIZADA", Inteiro(3)}});
}

bool TDMPrincipal::GravaInutilizacaoERRO(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                                         const std::string& Motivo) {
  // A failed voiding goes to STATUS_ENVIO 4 and STATUS_NFCE 4 with FINALIZADA 2; the message is
  // written only when one is given.
  TColunas c = {{"ULTIMO_STATUS_SEFAZ", Inteiro(STATUS_SEFAZ)},
                {"INUTILIZACAO_DATA", DataHora(DataRec)}};
  if (!Motivo.empty()) c.emplace_back("ULTIMA_MSGERRO", Texto(PrimeirosCaracteres(Motivo, 249)));
  c.emplace_back("TIPO_EMISSAO", Inteiro(1));
  c.emplace_back("STATUS_ENVIO", Inteiro(4));
  c.emplace_back("STATUS_NFCE", Inteiro(4));
  c.emplace_back("FINALIZADA", Inteiro(2));
  return GravarNaNota(IDNFCE, c);
}

// ---------------------------------------------------------------------------
// Writers by identifier

bool TDMPrincipal::GravaLoteAtual(int IDNFCE, int LOTE) {
  // No transaction is started or committed here. The result is true when a row changed, and false
  // when none did or the update failed.
  return dm::ResultadoDoPasso(cur_aux, nullptr, false, [&] {
    cur_aux.SetSQL("update NFCE set LOTE_NF = :LOTE where (ID = :IDNF)");
    cur_aux.ParamByName("LOTE").SetInt64(LOTE);
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.ExecSQL();
    return cur_aux.RowsAffected() > 0;
  });
}

bool TDMPrincipal::GravaHorarioRetornoConsulta(int IDNFCE) {
  // Runs qry_Insert_Ultima_Consulta's own statement for this invoice, committed with
  // IB_Transaction1. The result is true unless it fails.
  return dm::ResultadoDoPasso(qry_Insert_Ultima_Consulta, &IB_Transaction1, false, [&] {
    qry_Insert_Ultima_Consulta.ParamByName("ID_NFCE").SetInt64(IDNFCE);
    qry_Insert_Ultima_Consulta.ExecSQL();
    return true;
  });
}

}  // namespace nfe
