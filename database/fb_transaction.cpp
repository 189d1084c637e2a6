/*
 * Wraps one Firebird transaction handle of a connection. Handle starts it lazily with
 * read-committed, record-version, write and wait options and a lock timeout. Commit and Rollback
 * end it and clear the handle, while the retaining variants keep it. Errors go to the connection's
 * Falhar, and LiberarRecursos rolls back any handle still open.
 */
#include "database/fb_transaction.h"

#include <utility>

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
  // Starting an already started transaction does nothing.
  if (handle_) return;
  if (!conexao_.Connected())
    conexao_.Falhar(EFbError({}, "Database not connected", ""));
  try {
    fb::Status st;
    fb::XpbPtr tpb(fb::Util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_write);
    tpb->insertTag(&st, isc_tpb_wait);
    tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
    handle_ =
        conexao_.Handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
  } catch (const FbException& e) {
    conexao_.Falhar(e);
  }
}

ITransaction* TFbTransaction::Handle() {
  StartTransaction();
  return handle_;
}

namespace {

// One call on a started transaction (nothing when none is); engine errors go
// through the connection. Commit and rollback end it, and the engine then
// frees the handle.
template <class Chamada>
void Chamar(TFbAttachment& conexao, ITransaction*& handle, bool encerra, Chamada chamada) {
  // No handle means nothing was started, so the call is skipped.
  if (!handle) return;
  try {
    fb::Status st;
    chamada(handle, &st);
    // The handle is cleared only after the call succeeds, so a failed commit leaves it in place.
    if (encerra) handle = nullptr;
  } catch (const FbException& e) {
    conexao.Falhar(e);
  }
}

}  // namespace

void TFbTransaction::Commit() {
  Chamar(conexao_, handle_, true, [](ITransaction* t, ThrowStatusWrapper* st) { t->commit(st); });
}

void TFbTransaction::CommitRetaining() {
  Chamar(conexao_, handle_, false,
         [](ITransaction* t, ThrowStatusWrapper* st) { t->commitRetaining(st); });
}

void TFbTransaction::Rollback() {
  Chamar(conexao_, handle_, true, [](ITransaction* t, ThrowStatusWrapper* st) { t->rollback(st); });
}

void TFbTransaction::RollbackRetaining() {
  Chamar(conexao_, handle_, false,
         [](ITransaction* t, ThrowStatusWrapper* st) { t->rollbackRetaining(st); });
}

void TFbTransaction::ConcluirComando() {
  if (AutoCommit) CommitRetaining();
}

void TFbTransaction::LiberarRecursos() noexcept {
  if (!handle_) return;
  // Taken out of handle_ first, so the member is null even when the rollback fails.
  fb::Ref<ITransaction> t(std::exchange(handle_, nullptr));
  try {
    fb::Status st;
    t->rollback(&st);
    fb::Liberado(t);
  } catch (...) {
    // The connection is gone: the handle is dropped.
  }
}

}  // namespace nfe
