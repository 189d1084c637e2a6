#pragma once
// Sets an environment variable for a test's lifetime and puts back the value
// it had (or removes it) on every way out.
#include <cstdlib>
#include <optional>
#include <string>

namespace nfe::testing {

class TVariavelDeAmbiente {
 public:
  TVariavelDeAmbiente(std::string nome, const std::string& valor) : nome_(std::move(nome)) {
    if (const char* atual = std::getenv(nome_.c_str())) anterior_ = atual;
    ::setenv(nome_.c_str(), valor.c_str(), 1);
  }
  ~TVariavelDeAmbiente() {
    if (anterior_)
      ::setenv(nome_.c_str(), anterior_->c_str(), 1);
    else
      ::unsetenv(nome_.c_str());
  }
  TVariavelDeAmbiente(const TVariavelDeAmbiente&) = delete;
  TVariavelDeAmbiente& operator=(const TVariavelDeAmbiente&) = delete;

 private:
  std::string nome_;
  std::optional<std::string> anterior_;
};

}  // namespace nfe::testing
