#pragma once
// Entry points of Firebird's own interface shared by the access layer.
#include <firebird/Interface.h>

#include <memory>

#include "database/fb_error.h"

namespace nfe::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// A status object for one call; the wrapper throws Firebird::FbException.
class Status {
 public:
  Status() : status_(Master()->getStatus()), wrapper_(status_) {}
  ~Status() { status_->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

 private:
  Firebird::IStatus* status_;
  Firebird::ThrowStatusWrapper wrapper_;
};

// The engine's status turned into our error, with its codes and text.
EFbError ErroDoStatus(const Firebird::IStatus* status);

// Releases a reference-counted interface on every way out.
template <class T>
struct Release {
  void operator()(T* p) const noexcept {
    if (p) p->release();
  }
};
template <class T>
using Ref = std::unique_ptr<T, Release<T>>;

// The engine's closing calls (close, free, commit, rollback, detach, drop)
// release the interface themselves when they succeed: the holder then lets
// go of it. When the call throws, the holder still releases it.
template <class T>
void Liberado(Ref<T>& ref) noexcept {
  static_cast<void>(ref.release());
}

// Builders and other disposable objects: dispose() on every way out.
template <class T>
struct Dispose {
  void operator()(T* p) const noexcept {
    if (p) p->dispose();
  }
};
using XpbPtr = std::unique_ptr<Firebird::IXpbBuilder, Dispose<Firebird::IXpbBuilder>>;

}  // namespace nfe::fb
