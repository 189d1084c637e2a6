#include "database/fb_transaction.h"

#include "database/fb_api.h"

namespace nfe {

using namespace Firebird;

TFbTransaction::TFbTransaction(TFbAttachment& conexao, bool autoCommit)
    : AutoCommit(autoCommit), conexao_(conexao) {
  conexao_.Registrar(this);
}

TFbTransaction::~TFbTransaction() {
  LiberarRecursos();
  conexao_.Desregistrar(this);
}

void TFbTransaction::StartTransaction() {
  if (handle_) return;
  if (!conexao_.Connected())
    conexao_.Falhar(EFbError({}, "Database not connected", ""));
  try {
    fb::Status st;
    IXpbBuilder* tpb = fb::Util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    try {
      tpb->insertTag(&st, isc_tpb_read_committed);
      tpb->insertTag(&st, isc_tpb_rec_version);
      tpb->insertTag(&st, isc_tpb_write);
      tpb->insertTag(&st, isc_tpb_wait);
      tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
      handle_ = conexao_.Handle()->startTransaction(&st, tpb->getBufferLength(&st),
                                                    tpb->getBuffer(&st));
    } catch (...) {
      tpb->dispose();
      throw;
    }
    tpb->dispose();
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

ITransaction* TFbTransaction::Handle() {
  StartTransaction();
  return handle_;
}

void TFbTransaction::Commit() {
  if (!handle_) return;
  try {
    fb::Status st;
    handle_->commit(&st);
    handle_ = nullptr;
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

void TFbTransaction::CommitRetaining() {
  if (!handle_) return;
  try {
    fb::Status st;
    handle_->commitRetaining(&st);
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

void TFbTransaction::Rollback() {
  if (!handle_) return;
  try {
    fb::Status st;
    handle_->rollback(&st);
    handle_ = nullptr;
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

void TFbTransaction::RollbackRetaining() {
  if (!handle_) return;
  try {
    fb::Status st;
    handle_->rollbackRetaining(&st);
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

void TFbTransaction::ConcluirComando() {
  if (AutoCommit) CommitRetaining();
}

void TFbTransaction::LiberarRecursos() noexcept {
  if (!handle_) return;
  try {
    fb::Status st;
    handle_->rollback(&st);
  } catch (...) {
    handle_->release();
  }
  handle_ = nullptr;
}

}  // namespace nfe
