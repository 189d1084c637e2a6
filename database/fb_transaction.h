#pragma once
// A read-committed transaction of one connection, started on first use and
// rolled back when it goes away uncommitted. With AutoCommit, every statement
// run through it is committed retaining right after it runs.
#include "database/fb_attachment.h"

namespace Firebird {
class ITransaction;
}

namespace nfe {

class TFbTransaction : public TFbDependente {
 public:
  explicit TFbTransaction(TFbAttachment& conexao, bool autoCommit = false);
  ~TFbTransaction();
  TFbTransaction(const TFbTransaction&) = delete;
  TFbTransaction& operator=(const TFbTransaction&) = delete;

  bool AutoCommit;
  TFbAttachment& Conexao() const { return conexao_; }

  void StartTransaction();  // nothing when already started
  bool InTransaction() const { return handle_ != nullptr; }
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  // After a statement: commit retaining when AutoCommit is set.
  void ConcluirComando();

  Firebird::ITransaction* Handle();  // starts the transaction when needed
  void LiberarRecursos() noexcept override;

 private:
  TFbAttachment& conexao_;
  Firebird::ITransaction* handle_ = nullptr;
};

}  // namespace nfe
