#pragma once
#include <stdexcept>
#include <string>

namespace nfe {

// Base error of the component family: an ordinary error carrying a message.
class EVEVuException : public std::runtime_error {
 public:
  explicit EVEVuException(const std::string& msg) : std::runtime_error(msg) {}
  std::string Message() const { return what(); }
};

// A silent abort: the operation ends here, the operator has already been told
// (or need not be), and callers show nothing.
class EAbort : public EVEVuException {
 public:
  EAbort() : EVEVuException("Operation aborted") {}
};

// Error of the fiscal component family (certificates, signing, services).
class RUROdUZiZarivadev : public EVEVuException {
 public:
  using EVEVuException::EVEVuException;
  // The older form with a number that tells nothing; the error is the
  // message alone, as with the plain constructor.
  RUROdUZiZarivadev(const std::string& msg, int /*Dummy*/) : EVEVuException(msg) {}
  static RUROdUZiZarivadev CreateDef(const std::string& msg, int Dummy) {
    return RUROdUZiZarivadev(msg, Dummy);
  }
};

// A certificate was loaded but holds no private key.
class RUROdUZiZarivadevNoPrivateKey : public RUROdUZiZarivadev {
 public:
  using RUROdUZiZarivadev::RUROdUZiZarivadev;
};

// Error of the NF-e component.
class EVEVuNFeException : public RUROdUZiZarivadev {
 public:
  using RUROdUZiZarivadev::RUROdUZiZarivadev;
};

}  // namespace nfe
