#pragma once
// The fiscal integrator played by a thread of the test, on real folders.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/date_time.h"
#include "security/integrador.h"

namespace nfe::testing {

// A fresh folder below the system's temporary folder, removed with its
// contents at the end.
class TPastaTemporaria {
 public:
  TPastaTemporaria();
  ~TPastaTemporaria();
  TPastaTemporaria(const TPastaTemporaria&) = delete;
  TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;
  const std::string& Caminho() const { return caminho_; }  // with a trailing "/"
  // Names of the regular files it holds directly, sorted.
  std::vector<std::string> Arquivos() const;

 private:
  std::string caminho_;
};

// Plays the integrator: every time the exchange pauses, the test clock moves
// on by the pause and the integrator takes one turn, looking at the command
// files of the input folder. So a test runs through a time-out of any length
// at once, never sleeping, and the order of events is always the same.
class TIntegradorSimulado {
 public:
  // The reply to one command (both as UTF-8 text); nothing leaves the command
  // in the input folder unanswered.
  using TResponder = std::function<std::optional<std::string>(const std::string& comando)>;

  TIntegradorSimulado(TComandoIntegrador& comando, TResponder responder, TDateTime inicio);
  ~TIntegradorSimulado();
  TIntegradorSimulado(const TIntegradorSimulado&) = delete;
  TIntegradorSimulado& operator=(const TIntegradorSimulado&) = delete;

  // Names (without folder) of the command files it found, each once, in order.
  std::vector<std::string> ComandosVistos() const;
  // The commands it answered, as their files held them (code page).
  std::vector<std::string> ComandosRespondidos() const;
  // Milliseconds the test clock has moved on since the start.
  int64_t Decorrido() const { return decorrido_.load(); }

 private:
  void Turno();
  void Executar();

  TComandoIntegrador& comando_;
  TResponder responder_;
  std::function<void(int)> pausaAnterior_;
  std::string pastaInput_;
  std::string pastaOutput_;
  TDateTime inicio_;
  std::atomic<int64_t> decorrido_{0};

  mutable std::mutex mutex_;
  std::condition_variable sinal_;
  uint64_t pedidos_ = 0;
  uint64_t atendidos_ = 0;
  bool parar_ = false;
  std::vector<std::string> vistos_;
  std::vector<std::string> respondidos_;
  int respostasGravadas_ = 0;
  std::thread thread_;
};

// A reply of the integrator: the header with the session and the code, then
// `conteudo` as it is.
std::string RespostaDoIntegrador(int sessao, std::string_view codigo, std::string_view conteudo);
// The session number a command carries.
int SessaoDoComando(const std::string& comando);

}  // namespace nfe::testing
