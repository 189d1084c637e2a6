#pragma once
// A byte string that is wiped when it goes away (passwords, PINs, keys).
#include <string>
#include <utility>

namespace nfe {

class TBytesSeguros {
 public:
  TBytesSeguros() = default;
  explicit TBytesSeguros(std::string v) : valor_(std::move(v)) {}
  TBytesSeguros(const TBytesSeguros&) = default;
  TBytesSeguros& operator=(const TBytesSeguros& o) {
    if (this != &o) {
      Limpar();
      valor_ = o.valor_;
    }
    return *this;
  }
  ~TBytesSeguros() { Limpar(); }
  const std::string& str() const { return valor_; }
  std::string& str() { return valor_; }
  bool empty() const { return valor_.empty(); }
  void Limpar();

 private:
  std::string valor_;
};

}  // namespace nfe
