#pragma once
// A statement with named parameters on one connection and transaction, and
// the rows it returns, buffered: the query, cursor and edit-and-post row
// buffer the data module's datasets are made of.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/fb_transaction.h"
#include "database/fb_value.h"
#include "database/named_parameters.h"

namespace Firebird {
class IStatement;
}

namespace nfe {

class TFbField {
 public:
  explicit TFbField(std::string nome) : nome_(std::move(nome)) {}
  const std::string& FieldName() const { return nome_; }
  TFbValue Valor;
  bool Modificado = false;

  bool IsNull() const { return Valor.IsNull(); }
  int64_t AsInt64() const { return Valor.AsInt64(); }
  int32_t AsInteger() const { return Valor.AsInteger(); }
  double AsFloat() const { return Valor.AsFloat(); }
  Currency AsCurrency() const { return Valor.AsCurrency(); }
  TDateTime AsDateTime() const { return Valor.AsDateTime(); }
  std::string AsString() const { return Valor.AsString(); }
  const std::string& AsBytes() const { return Valor.AsBytes(); }

  // Setters mark the field for the next Post.
  void SetInt64(int64_t v) { Valor.SetInt64(v); Modificado = true; }
  void SetInteger(int32_t v) { SetInt64(v); }
  void SetFloat(double v) { Valor.SetFloat(v); Modificado = true; }
  void SetCurrency(Currency v) { Valor.SetCurrency(v); Modificado = true; }
  void SetDateTime(TDateTime v) { Valor.SetDateTime(v); Modificado = true; }
  void SetString(std::string_view utf8) { Valor.SetString(utf8); Modificado = true; }
  void SetBytes(std::string_view bytes) { Valor.SetBytes(bytes); Modificado = true; }
  void Clear() { Valor.Clear(); Modificado = true; }

 private:
  std::string nome_;
};

class TFbQuery : public TFbDependente {
 public:
  TFbQuery(TFbAttachment& conexao, TFbTransaction& transacao, std::string sql = "");
  ~TFbQuery();
  TFbQuery(const TFbQuery&) = delete;
  TFbQuery& operator=(const TFbQuery&) = delete;

  TFbAttachment& Conexao() const { return conexao_; }
  TFbTransaction& Transacao() const { return transacao_; }

  // Replacing the statement closes the dataset and forgets parameter values.
  // The statements this query ran last stay prepared (kPreparadasGuardadas of
  // them, the least recently used dropped first), so that a query object the
  // program points at a few statements in turn prepares each once per
  // connection.
  void SetSQL(std::string sql);
  const std::string& SQL() const { return sql_; }
  TFbValue& ParamByName(const std::string& nome);
  bool TemParametro(const std::string& nome) const;

  // Runs the statement and keeps every row it returns.
  void Open();
  // Runs a statement that returns no rows (or the one row of a procedure).
  void ExecSQL();
  void Close();
  bool Active() const { return ativo_; }
  int64_t RowsAffected() const { return linhasAfetadas_; }

  int RecordCount() const { return static_cast<int>(linhas_.size()); }
  bool IsEmpty() const { return linhas_.empty(); }
  bool Eof() const { return atual_ >= linhas_.size(); }
  void First();
  void Next();
  // Moves to the first row whose field holds the value; false (and stays) when none.
  bool Locate(const std::string& campo, int64_t valor);

  int FieldCount() const { return static_cast<int>(campos_.size()); }
  TFbField& FieldByName(const std::string& nome);
  TFbField* FindField(const std::string& nome);
  TFbField& Fields(int i) { return campos_.at(static_cast<size_t>(i)); }

  // Editing the current row: Post writes the changed columns through
  // "update <table> set ... where <key> = :OLD_<key>" and returns the rows
  // changed (0 when the row is gone).
  void SetTabelaAtualizacao(std::string tabela, std::string chave);
  void Edit();
  bool Editing() const { return editando_; }
  int64_t Post();
  void Cancel();

  void LiberarRecursos() noexcept override;

  static constexpr size_t kPreparadasGuardadas = 16;
  // How many statements this query holds prepared besides the current one.
  size_t PreparadasGuardadas() const { return guardadas_.size(); }

 private:
  struct TPreparada {
    std::string sql;
    Firebird::IStatement* stmt;
  };
  void Preparar();
  static void LiberarDeclaracao(Firebird::IStatement* stmt) noexcept;
  void Executar();
  void CarregarLinhaAtual();
  const TFbValue& ValorParametro(const std::string& nome) const;

  TFbAttachment& conexao_;
  TFbTransaction& transacao_;
  std::string sql_;
  TSqlPosicional posicional_;
  std::map<std::string, TFbValue> parametros_;
  Firebird::IStatement* stmt_ = nullptr;
  std::vector<TPreparada> guardadas_;  // the most recently used last
  std::vector<std::string> nomesColunas_;
  std::vector<std::vector<TFbValue>> linhas_;
  std::vector<TFbField> campos_;
  size_t atual_ = 0;
  bool ativo_ = false;
  int64_t linhasAfetadas_ = 0;
  std::string tabela_, chave_;
  bool editando_ = false;
};

}  // namespace nfe
