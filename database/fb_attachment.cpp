/*
 * Opens, closes, creates and drops Firebird databases through the engine's dispatcher. Each call
 * builds a DPB from the parameters with WIN1252, dialect 3 and a provider chosen by protocol;
 * creation adds charset, page size and forced writes. A failed Connect passes its error through
 * Falhar, which calls OnError and then throws. Disconnect first asks every registered dependent to
 * release its handles, and only then detaches.
 */
#include "database/fb_attachment.h"

#include <algorithm>
#include <utility>

#include "database/fb_api.h"

namespace nfe {

using namespace Firebird;

namespace {

using fb::XpbPtr;

std::string NomeCompleto(const TFbParametrosConexao& p) {
  // Server "srv" and path "/db/x.fdb" give "srv:/db/x.fdb"; a local connection uses the path
  // alone.
  if (p.Protocolo == TFbProtocolo::TcpIp) return p.Servidor + ":" + p.Caminho;
  return p.Caminho;
}

XpbPtr MontarDpb(fb::Status& st, const TFbParametrosConexao& p, bool criar, bool forcedWrites) {
  XpbPtr dpb(fb::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
  dpb->insertString(&st, isc_dpb_user_name, p.Usuario.c_str());
  dpb->insertString(&st, isc_dpb_password, p.Senha.c_str());
  dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
  dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
  // A local path is served by the embedded engine, never by a server that
  // happens to listen on this machine; TCP goes only to the named server.
  dpb->insertString(&st, isc_dpb_config,
                    p.Protocolo == TFbProtocolo::TcpIp ? "Providers=Remote" : "Providers=Engine12");
  // Only a new database takes these settings; on attach the forcedWrites argument has no effect.
  if (criar) {
    dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
    dpb->insertInt(&st, isc_dpb_page_size, 8192);
    dpb->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
  }
  return dpb;
}

}  // namespace

TFbAttachment::TFbAttachment(std::string nome) : nome_(std::move(nome)) {}

TFbAttachment::~TFbAttachment() { Disconnect(); }

void TFbAttachment::Connect() {
  // Reconnecting first drops the old attachment and its dependents' handles, so none is left
  // behind.
  Disconnect();
  try {
    fb::Status st;
    XpbPtr dpb = MontarDpb(st, Parametros, false, true);
    // The provider reference is released when the block ends, whether by success or by a throw.
    fb::Ref<IProvider> prov(fb::Master()->getDispatcher());
    handle_ = prov->attachDatabase(&st, NomeCompleto(Parametros).c_str(),
                                   dpb->getBufferLength(&st), dpb->getBuffer(&st));
  } catch (const FbException& e) {
    Falhar(e);
  }
}

void TFbAttachment::Disconnect() noexcept {
  // Dependents are asked even with no handle, and always before detach, since their handles belong
  // to this attachment.
  for (TFbDependente* d : dependentes_) d->LiberarRecursos();
  if (!handle_) return;
  // handle_ is cleared before detaching, so Connected() is false even if detach throws.
  fb::Ref<IAttachment> att(std::exchange(handle_, nullptr));
  try {
    fb::Status st;
    att->detach(&st);
    fb::Liberado(att);
  } catch (...) {
    // A dead connection cannot be detached politely: the handle is dropped.
  }
}

std::string TFbAttachment::DatabaseName() const { return NomeCompleto(Parametros); }

// Being static, it has no OnError to call: the error is thrown directly.
void TFbAttachment::CriarBancoDeDados(const TFbParametrosConexao& parametros, bool forcedWrites) {
  try {
    fb::Status st;
    XpbPtr dpb = MontarDpb(st, parametros, true, forcedWrites);
    fb::Ref<IProvider> prov(fb::Master()->getDispatcher());
    fb::Ref<IAttachment> att(prov->createDatabase(&st, NomeCompleto(parametros).c_str(),
                                                  dpb->getBufferLength(&st), dpb->getBuffer(&st)));
    // The new database is detached at once; using it takes a separate Connect.
    att->detach(&st);
    fb::Liberado(att);
  } catch (const FbException& e) {
    throw fb::ErroDoStatus(e.getStatus());
  }
}

void TFbAttachment::ApagarBancoDeDados(const TFbParametrosConexao& parametros) noexcept {
  try {
    fb::Status st;
    XpbPtr dpb = MontarDpb(st, parametros, false, true);
    fb::Ref<IProvider> prov(fb::Master()->getDispatcher());
    fb::Ref<IAttachment> att(prov->attachDatabase(&st, NomeCompleto(parametros).c_str(),
                                                  dpb->getBufferLength(&st), dpb->getBuffer(&st)));
    // Any failure, whether of attach or drop, ends in the empty catch below.
    att->dropDatabase(&st);
    fb::Liberado(att);
  } catch (...) {
  }
}

void TFbAttachment::Falhar(const FbException& e) { Falhar(fb::ErroDoStatus(e.getStatus())); }

void TFbAttachment::Falhar(const EFbError& erro) {
  if (OnError) OnError(erro);
  throw erro;
}

void TFbAttachment::Registrar(TFbDependente* d) { dependentes_.push_back(d); }

// Erase-remove drops every occurrence of d, so a double registration is fully undone.
void TFbAttachment::Desregistrar(TFbDependente* d) noexcept {
  dependentes_.erase(std::remove(dependentes_.begin(), dependentes_.end(), d), dependentes_.end());
}

}  // namespace nfe
