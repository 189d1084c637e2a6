#pragma once
// What the COM-based providers need of COM here: its initialisation on the
// calling thread (nothing to set up, but every successful start is balanced,
// and a nested one answers S_FALSE as COM does) and the exception a failing
// call raises.
#include <string>

#include "platform/exceptions.h"

namespace nfe {

constexpr long S_OK_ = 0;
constexpr long S_FALSE_ = 1;
constexpr long E_FAIL_ = static_cast<long>(0x80004005u);

long CoInitialize();
void CoUninitialize();
// How many starts of this thread are not balanced yet.
int NivelCOM();

// A failing call on a COM object.
class EOleException : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
};

// COM for the length of one operation. With testarFalha, a start that fails
// raises "Erro ao inicializar biblioteca COM".
class TEscopoCOM {
 public:
  explicit TEscopoCOM(bool testarFalha = true);
  ~TEscopoCOM();
  TEscopoCOM(const TEscopoCOM&) = delete;
  TEscopoCOM& operator=(const TEscopoCOM&) = delete;

 private:
  bool balancear_ = false;
};

}  // namespace nfe
