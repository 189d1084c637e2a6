/*
 * Runs SQL through the Firebird OO API for TFbQuery and keeps the whole result in memory. SetSQL
 * turns named parameters into positional ones and parks up to kPreparadasGuardadas earlier
 * prepared statements for reuse. Executar prepares on demand and builds an input message from the
 * parameter values with MontarEntrada. It then either fetches every row into linhas_ or executes
 * once and reads one output row. Navigation copies the row at atual_ into campos_, whose setters
 * flag changes that Post writes back with an update keyed on the buffered key value; engine errors
 * are routed to the connection's Falhar.
 */
#include "database/fb_query.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "database/fb_api.h"
#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe {

using namespace Firebird;

namespace {

// Character set id declared on each text parameter sent as SQL_VARYING; TFbValue text is held as
// ANSI bytes, since SetString converts from UTF-8.
constexpr unsigned kCharsetWin1252 = 53;
// Size of each blob segment read or written; LerBlob keeps one buffer of this size on the stack.
constexpr unsigned kSegmentoBlob = 32 * 1024;

std::string Maiusculas(std::string s) { return UpperCase(s); }

// Converts to the engine's timestamp; encodeTime takes fractions in ten-thousandths of a second,
// so 250 ms becomes 2500.
ISC_TIMESTAMP ParaTimestamp(TDateTime v) {
  const TDateTimeParts p = DecodeDateTime(v);
  ISC_TIMESTAMP ts;
  ts.timestamp_date = fb::Util()->encodeDate(static_cast<unsigned>(p.Year),
                                             static_cast<unsigned>(p.Month),
                                             static_cast<unsigned>(p.Day));
  ts.timestamp_time = fb::Util()->encodeTime(static_cast<unsigned>(p.Hour),
                                             static_cast<unsigned>(p.Minute),
                                             static_cast<unsigned>(p.Second),
                                             static_cast<unsigned>(p.MilliSecond) * 10);
  return ts;
}

TDateTime DeData(ISC_DATE d) {
  unsigned a = 0, m = 0, dia = 0;
  fb::Util()->decodeDate(d, &a, &m, &dia);
  return EncodeDate(static_cast<int>(a), static_cast<int>(m), static_cast<int>(dia));
}

// The reverse of ParaTimestamp's time part: a fraction of 2505 becomes 250 ms, the last digit
// dropped.
TDateTime DeHora(ISC_TIME t) {
  unsigned h = 0, m = 0, s = 0, frac = 0;
  fb::Util()->decodeTime(t, &h, &m, &s, &frac);
  return EncodeTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s),
                    static_cast<int>(frac / 10));
}

// Reads a blob by id, segment by segment, until the engine reports no more data; the result holds
// the raw bytes with no character conversion.
std::string LerBlob(fb::Status& st, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
  fb::Ref<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
  std::string texto;
  char buffer[kSegmentoBlob];
  for (;;) {
    unsigned lidos = 0;
    const int r = blob->getSegment(&st, sizeof buffer, buffer, &lidos);
    if (r == IStatus::RESULT_NO_DATA) break;
    texto.append(buffer, lidos);
  }
  blob->close(&st);
  fb::Liberado(blob);
  return texto;
}

// Creates a new blob in the transaction and writes the bytes in segments of at most kSegmentoBlob,
// so 70000 bytes go as 32768, 32768 and 4464. Empty input creates an empty blob. The returned id
// is what the parameter slot receives.
ISC_QUAD GravarBlob(fb::Status& st, IAttachment* att, ITransaction* tra, const std::string& bytes) {
  ISC_QUAD id{};
  fb::Ref<IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
  for (size_t i = 0; i < bytes.size(); i += kSegmentoBlob) {
    const size_t n = std::min<size_t>(kSegmentoBlob, bytes.size() - i);
    blob->putSegment(&st, static_cast<unsigned>(n), bytes.data() + i);
  }
  blob->close(&st);
  fb::Liberado(blob);
  return id;
}

// Decodes column i of a fetched row buffer into a TFbValue, using the output metadata's offsets; a
// non-zero null indicator gives a null value, and types not listed also stay null.
TFbValue LerColuna(fb::Status& st, IMessageMetadata* meta, unsigned i, const unsigned char* buf,
                   IAttachment* att, ITransaction* tra) {
  TFbValue v;
  if (*reinterpret_cast<const short*>(buf + meta->getNullOffset(&st, i)) != 0) return v;
  const unsigned char* p = buf + meta->getOffset(&st, i);
  const int escala = meta->getScale(&st, i);
  switch (meta->getType(&st, i)) {
    // Fixed-length text keeps its full declared length, padding included.
    case SQL_TEXT: v.SetBytes(std::string(reinterpret_cast<const char*>(p), meta->getLength(&st, i))); break;
    // A varying field starts with a 2-byte length followed by that many bytes.
    case SQL_VARYING: {
      uint16_t n = 0;
      std::memcpy(&n, p, sizeof n);
      v.SetBytes(std::string(reinterpret_cast<const char*>(p + 2), n));
      break;
    }
    // Exact numerics keep their raw integer and the column scale, so a NUMERIC(9,2) holding 123.45
    // is stored as 12345 with scale -2.
    case SQL_SHORT: { int16_t x; std::memcpy(&x, p, sizeof x); v.SetScaled(x, escala); break; }
    case SQL_LONG: { int32_t x; std::memcpy(&x, p, sizeof x); v.SetScaled(x, escala); break; }
    case SQL_INT64: { int64_t x; std::memcpy(&x, p, sizeof x); v.SetScaled(x, escala); break; }
    case SQL_FLOAT: { float x; std::memcpy(&x, p, sizeof x); v.SetFloat(x); break; }
    case SQL_DOUBLE: { double x; std::memcpy(&x, p, sizeof x); v.SetFloat(x); break; }
    case SQL_BOOLEAN: v.SetInt64(*p ? 1 : 0); break;
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, sizeof d); v.SetDateTime(DeData(d)); break; }
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, p, sizeof t); v.SetDateTime(DeHora(t)); break; }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, p, sizeof ts);
      // The date part gives a whole day count and the time part a day fraction, so adding them
      // joins the two.
      v.SetDateTime(DeData(ts.timestamp_date) + DeHora(ts.timestamp_time));
      break;
    }
    // Blobs are read in full while the row is being fetched, on the same attachment and
    // transaction.
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, p, sizeof id);
      v.SetBytes(LerBlob(st, att, tra, id));
      break;
    }
    default: break;
  }
  return v;
}

// The input message for the values given, each typed after its value; text
// into a blob parameter goes through a new blob.
struct MensagemEntrada {
  // Input layout with types taken from the values; left empty when the statement has no
  // parameters, and passed as it is to execute or openCursor.
  fb::Ref<IMessageMetadata> meta;
  // The message bytes laid out as meta describes, null indicators included.
  std::vector<unsigned char> buffer;
};

// Builds an input message whose slots are typed after the given values instead of the statement's
// declared types, and the engine converts between them. valores must hold at least one entry per
// statement parameter, in order. Null values keep the declared type. Text for a blob parameter
// keeps the blob type and is written as a new blob.
MensagemEntrada MontarEntrada(fb::Status& st, IStatement* stmt, IAttachment* att, ITransaction* tra,
                              const std::vector<const TFbValue*>& valores) {
  MensagemEntrada m;
  fb::Ref<IMessageMetadata> original(stmt->getInputMetadata(&st));
  const unsigned n = original->getCount(&st);
  // No parameters: empty metadata and an empty buffer.
  if (n == 0) return m;
  fb::Ref<IMetadataBuilder> b(original->getBuilder(&st));
  for (unsigned i = 0; i < n; ++i) {
    const TFbValue& v = *valores[i];
    const unsigned tipo = original->getType(&st, i);
    switch (v.Tipo()) {
      case TFbTipoValor::Nulo: break;
      case TFbTipoValor::Inteiro:
        // Integers go as 64-bit with their own scale, so 12345 at scale -2 reaches the engine as
        // 123.45.
        b->setType(&st, i, SQL_INT64);
        b->setLength(&st, i, sizeof(int64_t));
        b->setScale(&st, i, v.Escala());
        break;
      case TFbTipoValor::Real:
        b->setType(&st, i, SQL_DOUBLE);
        b->setLength(&st, i, sizeof(double));
        b->setScale(&st, i, 0);
        break;
      case TFbTipoValor::DataHora:
        b->setType(&st, i, SQL_TIMESTAMP);
        b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
        b->setScale(&st, i, 0);
        break;
      case TFbTipoValor::Texto:
        if (tipo != SQL_BLOB) {
          b->setType(&st, i, SQL_VARYING);
          // The declared length is this value's byte count and is never zero: an empty string
          // declares 1.
          b->setLength(&st, i, static_cast<unsigned>(std::max<size_t>(1, v.AsBytes().size())));
          b->setCharSet(&st, i, kCharsetWin1252);
          b->setScale(&st, i, 0);
        }
        break;
    }
  }
  // The finished layout fixes the offsets and total message length, so values are written only
  // after it is built.
  m.meta.reset(b->getMetadata(&st));
  m.buffer.assign(m.meta->getMessageLength(&st), 0);
  unsigned char* buf = m.buffer.data();
  for (unsigned i = 0; i < n; ++i) {
    const TFbValue& v = *valores[i];
    // The null indicator is -1 for null and 0 otherwise; a null slot gets no data.
    short nulo = v.IsNull() ? -1 : 0;
    std::memcpy(buf + m.meta->getNullOffset(&st, i), &nulo, sizeof nulo);
    if (v.IsNull()) continue;
    unsigned char* p = buf + m.meta->getOffset(&st, i);
    switch (v.Tipo()) {
      case TFbTipoValor::Inteiro: { int64_t x = v.ValorEscalado(); std::memcpy(p, &x, sizeof x); break; }
      case TFbTipoValor::Real: { double x = v.AsFloat(); std::memcpy(p, &x, sizeof x); break; }
      case TFbTipoValor::DataHora: {
        ISC_TIMESTAMP ts = ParaTimestamp(v.AsDateTime());
        std::memcpy(p, &ts, sizeof ts);
        break;
      }
      case TFbTipoValor::Texto:
        // The built type is still SQL_BLOB exactly when the declared type was, because the first
        // pass left blob text untouched.
        if (m.meta->getType(&st, i) == SQL_BLOB) {
          ISC_QUAD id = GravarBlob(st, att, tra, v.AsBytes());
          std::memcpy(p, &id, sizeof id);
        } else {
          // Written as a 2-byte length followed by the bytes, the same SQL_VARYING layout
          // LerColuna reads back.
          const uint16_t tam = static_cast<uint16_t>(v.AsBytes().size());
          std::memcpy(p, &tam, sizeof tam);
          std::memcpy(p + 2, v.AsBytes().data(), tam);
        }
        break;
      case TFbTipoValor::Nulo: break;
    }
  }
  return m;
}

}  // namespace

// Registers with the connection first; SetSQL then parses the parameters of the initial text.
TFbQuery::TFbQuery(TFbAttachment& conexao, TFbTransaction& transacao, std::string sql)
    : conexao_(conexao), transacao_(transacao) {
  conexao_.Registrar(this);
  SetSQL(std::move(sql));
}

// Frees every prepared statement before leaving the connection's list.
TFbQuery::~TFbQuery() {
  LiberarRecursos();
  conexao_.Desregistrar(this);
}

// Closes first, so no buffered rows outlive the old statement. When the text changes, the current
// statement is parked at the back of guardadas_ (the oldest freed once 16 are held). A parked
// statement for the new text, if any, becomes current again. Example: with A current and nothing
// parked, SetSQL(B) parks A; SetSQL(A) then parks B and takes A back without preparing.
void TFbQuery::SetSQL(std::string sql) {
  Close();
  if (sql != sql_) {
    if (stmt_) {
      if (guardadas_.size() == kPreparadasGuardadas) {
        LiberarDeclaracao(guardadas_.front().stmt);
        guardadas_.erase(guardadas_.begin());
      }
      guardadas_.push_back({std::move(sql_), std::exchange(stmt_, nullptr)});
    }
    auto it = std::find_if(guardadas_.begin(), guardadas_.end(),
                           [&](const TPreparada& p) { return p.sql == sql; });
    if (it != guardadas_.end()) {
      stmt_ = it->stmt;
      guardadas_.erase(it);
    }
  }
  sql_ = std::move(sql);
  // Parameter values are reset: each name from the translated statement gets a null entry, and a
  // name used twice shares one entry.
  posicional_ = TraduzirParametrosNomeados(sql_);
  parametros_.clear();
  for (const std::string& nome : posicional_.Nomes) parametros_[nome];
}

TFbValue& TFbQuery::ParamByName(const std::string& nome) {
  // The name is upper-cased before lookup; an unknown name throws instead of adding an entry.
  auto it = parametros_.find(Maiusculas(nome));
  if (it == parametros_.end()) throw EVEVuException("Parameter '" + nome + "' not found");
  return it->second;
}

bool TFbQuery::TemParametro(const std::string& nome) const {
  return parametros_.count(Maiusculas(nome)) != 0;
}

const TFbValue& TFbQuery::ValorParametro(const std::string& nome) const {
  // Looks the name up as given, without upper-casing; Executar calls it with names from
  // posicional_.Nomes, the same list the map's keys came from.
  return parametros_.at(nome);
}

// Prepares only when no statement is current, so a statement taken back by SetSQL is not prepared
// again. The positional SQL is converted from UTF-8 to ANSI before it reaches the engine.
void TFbQuery::Preparar() {
  if (stmt_) return;
  if (!conexao_.Connected()) conexao_.Falhar(EFbError({}, "Database not connected", ""));
  try {
    fb::Status st;
    const std::string sql = Utf8ParaAnsi(posicional_.Sql);
    stmt_ = conexao_.Handle()->prepare(&st, transacao_.Handle(), 0, sql.c_str(), 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

// Shared body of Open and ExecSQL. A statement the engine reports as a select is fetched to the
// end into linhas_. Any other statement runs once, keeps its single output row when it has output
// columns, and then goes through the transaction's ConcluirComando. RowsAffected is 0 after a
// select.
void TFbQuery::Executar() {
  Close();
  Preparar();
  try {
    fb::Status st;
    IAttachment* att = conexao_.Handle();
    ITransaction* tra = transacao_.Handle();
    std::vector<const TFbValue*> valores;
    valores.reserve(posicional_.Nomes.size());
    // Values follow the positional order, so a name that appears twice in the SQL supplies the
    // same value to both placeholders.
    for (const std::string& nome : posicional_.Nomes) valores.push_back(&ValorParametro(nome));
    MensagemEntrada entrada = MontarEntrada(st, stmt_, att, tra, valores);
    fb::Ref<IMessageMetadata> saida(stmt_->getOutputMetadata(&st));
    const unsigned colunas = saida->getCount(&st);
    nomesColunas_.clear();
    // Column aliases become the field names that FieldByName matches.
    for (unsigned i = 0; i < colunas; ++i) nomesColunas_.push_back(saida->getAlias(&st, i));
    std::vector<unsigned char> buffer(saida->getMessageLength(&st));
    const unsigned tipo = stmt_->getType(&st);
    const bool selecao = tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd;
    if (selecao) {
      fb::Ref<IResultSet> rs(
          stmt_->openCursor(&st, tra, entrada.meta.get(), entrada.buffer.data(), saida.get(), 0));
      while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
        std::vector<TFbValue> linha;
        linha.reserve(colunas);
        for (unsigned i = 0; i < colunas; ++i)
          linha.push_back(LerColuna(st, saida.get(), i, buffer.data(), att, tra));
        linhas_.push_back(std::move(linha));
      }
      rs->close(&st);
      fb::Liberado(rs);
      linhasAfetadas_ = 0;
    } else {
      stmt_->execute(&st, tra, entrada.meta.get(), entrada.buffer.data(),
                     colunas ? saida.get() : nullptr, colunas ? buffer.data() : nullptr);
      linhasAfetadas_ = static_cast<int64_t>(stmt_->getAffectedRecords(&st));
      if (colunas) {
        std::vector<TFbValue> linha;
        for (unsigned i = 0; i < colunas; ++i)
          linha.push_back(LerColuna(st, saida.get(), i, buffer.data(), att, tra));
        linhas_.push_back(std::move(linha));
      }
      transacao_.ConcluirComando();
    }
  } catch (const FbException& e) {
    // Rows fetched before the error are discarded.
    linhas_.clear();
    conexao_.Falhar(e);
  }
  // Fields are rebuilt from this run's column names, then First loads row 0, or nulls when there
  // are no rows.
  campos_.clear();
  for (const std::string& nome : nomesColunas_) campos_.emplace_back(nome);
  ativo_ = true;
  First();
}

void TFbQuery::Open() { Executar(); }

void TFbQuery::ExecSQL() { Executar(); }

// Keeps the field list but empties values and change flags, so a closed dataset reads as Eof with
// null fields.
void TFbQuery::Close() {
  ativo_ = false;
  editando_ = false;
  linhas_.clear();
  for (TFbField& c : campos_) {
    c.Valor.Clear();
    c.Modificado = false;
  }
  atual_ = 0;
}

// Copies the row at atual_ into the fields and drops any unposted edits; at Eof every field is
// cleared.
void TFbQuery::CarregarLinhaAtual() {
  editando_ = false;
  for (size_t i = 0; i < campos_.size(); ++i) {
    campos_[i].Modificado = false;
    if (atual_ < linhas_.size())
      campos_[i].Valor = linhas_[atual_][i];
    else
      campos_[i].Valor.Clear();
  }
}

void TFbQuery::First() {
  atual_ = 0;
  CarregarLinhaAtual();
}

void TFbQuery::Next() {
  // Stops one past the last row, which is the Eof position.
  if (atual_ < linhas_.size()) ++atual_;
  CarregarLinhaAtual();
}

bool TFbQuery::Locate(const std::string& campo, int64_t valor) {
  const TFbField& f = FieldByName(campo);
  // The column index is the field's position in campos_, which matches its position in each
  // buffered row.
  const size_t col = static_cast<size_t>(&f - campos_.data());
  for (size_t i = 0; i < linhas_.size(); ++i) {
    // Nulls never match; values are compared through AsInt64, so a scaled or text column is
    // converted first.
    if (!linhas_[i][col].IsNull() && linhas_[i][col].AsInt64() == valor) {
      atual_ = i;
      CarregarLinhaAtual();
      return true;
    }
  }
  return false;
}

TFbField* TFbQuery::FindField(const std::string& nome) {
  for (TFbField& c : campos_)
    if (SameText(c.FieldName(), nome)) return &c;
  return nullptr;
}

TFbField& TFbQuery::FieldByName(const std::string& nome) {
  TFbField* f = FindField(nome);
  if (!f) throw EVEVuException("Field '" + nome + "' not found");
  return *f;
}

void TFbQuery::SetTabelaAtualizacao(std::string tabela, std::string chave) {
  tabela_ = std::move(tabela);
  chave_ = std::move(chave);
}

void TFbQuery::Edit() {
  // Editing needs an open dataset positioned on a row and a table set through
  // SetTabelaAtualizacao.
  if (!ativo_ || Eof()) throw EVEVuException("Dataset has no current row to edit");
  if (tabela_.empty()) throw EVEVuException("Dataset is read-only");
  editando_ = true;
}

void TFbQuery::Cancel() { CarregarLinhaAtual(); }

// Writes only the fields whose setters ran since the row was loaded; when none did, editing ends
// and 1 is returned with no statement run. Otherwise placeholders go in field order with the key
// last: changes to NOME and VALOR with key ID give update T set NOME = ?, VALOR = ? where ID = ?.
int64_t TFbQuery::Post() {
  if (!editando_) return 0;
  std::string sql = "update " + tabela_ + " set ";
  std::vector<const TFbField*> alterados;
  for (const TFbField& c : campos_)
    if (c.Modificado) alterados.push_back(&c);
  if (alterados.empty()) {
    editando_ = false;
    return 1;
  }
  // Column names come from the statement's own result, never from outside.
  for (size_t i = 0; i < alterados.size(); ++i)
    sql += (i ? ", " : "") + alterados[i]->FieldName() + " = ?";
  sql += " where " + chave_ + " = ?";
  // The key value comes from the buffered row, not the field, so an edited key still targets the
  // row as it was read.
  const TFbValue& chaveAntiga = linhas_[atual_][static_cast<size_t>(&FieldByName(chave_) - campos_.data())];
  int64_t afetadas = 0;
  try {
    fb::Status st;
    IAttachment* att = conexao_.Handle();
    ITransaction* tra = transacao_.Handle();
    // Prepared for this one update and freed after it; the statements parked by SetSQL are not
    // used.
    fb::Ref<IStatement> stmt(att->prepare(&st, tra, 0, sql.c_str(), 3, 0));
    std::vector<const TFbValue*> valores;
    for (const TFbField* c : alterados) valores.push_back(&c->Valor);
    valores.push_back(&chaveAntiga);
    MensagemEntrada entrada = MontarEntrada(st, stmt.get(), att, tra, valores);
    stmt->execute(&st, tra, entrada.meta.get(), entrada.buffer.data(), nullptr, nullptr);
    afetadas = static_cast<int64_t>(stmt->getAffectedRecords(&st));
    stmt->free(&st);
    fb::Liberado(stmt);
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
  // The update counts as a command for the transaction's AutoCommit.
  transacao_.ConcluirComando();
  // The buffered row takes the posted values, so moving away and back shows them.
  for (size_t i = 0; i < campos_.size(); ++i) {
    linhas_[atual_][i] = campos_[i].Valor;
    campos_[i].Modificado = false;
  }
  editando_ = false;
  return afetadas;
}

// Takes ownership of the statement; errors while freeing are swallowed so this can run from
// destructors and teardown.
void TFbQuery::LiberarDeclaracao(IStatement* declaracao) noexcept {
  fb::Ref<IStatement> stmt(declaracao);
  try {
    fb::Status st;
    stmt->free(&st);
    fb::Liberado(stmt);
  } catch (...) {
    // The connection is gone: the statement is dropped.
  }
}

// Frees the parked statements and the current one; stmt_ is null afterwards, so the next run
// prepares again.
void TFbQuery::LiberarRecursos() noexcept {
  for (TPreparada& p : guardadas_) LiberarDeclaracao(p.stmt);
  guardadas_.clear();
  if (stmt_) LiberarDeclaracao(std::exchange(stmt_, nullptr));
}

}  // namespace nfe
