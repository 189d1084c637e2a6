/*
 * Counts CoInitialize calls per thread: the first answers S_OK_ and nested ones S_FALSE_.
 * TEscopoCOM balances each start that answered either with one CoUninitialize.
 */
#include "security/com.h"

namespace nfe {

namespace {
thread_local int nivel = 0;
}

long CoInitialize() { return nivel++ == 0 ? S_OK_ : S_FALSE_; }

void CoUninitialize() {
  if (nivel > 0) --nivel;
}

int NivelCOM() { return nivel; }

TEscopoCOM::TEscopoCOM(bool testarFalha) {
  const long r = CoInitialize();
  if (testarFalha && r == E_FAIL_) throw RUROdUZiZarivadev("Erro ao inicializar biblioteca COM");
  balancear_ = r == S_OK_ || r == S_FALSE_;
}

TEscopoCOM::~TEscopoCOM() {
  if (balancear_) CoUninitialize();
}

}  // namespace nfe
