/*
 * Routes SIGTERM, SIGINT and SIGHUP into the Qt event loop: the handler writes the signal number
 * as one byte to a non-blocking pipe, a QSocketNotifier on the read end calls Ler, and Ler hands
 * each byte to the callback. A positive deadline makes the first signal arm an alarm whose default
 * action ends the process. File-scope state allows one live instance; the destructor restores the
 * earlier actions.
 */
#include "monitor/sinais_encerramento.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace nfe {

namespace {

constexpr std::array<int, 3> kSinais = {SIGTERM, SIGINT, SIGHUP};

// What the handler may touch: plain values, set before it is installed.
int tubo[2] = {-1, -1};
volatile sig_atomic_t prazo = 0;
volatile sig_atomic_t prazoIniciado = 0;
struct sigaction anteriores[kSinais.size()];

extern "C" void AoSinal(int sinal) {
  // write can change errno under the interrupted code, so it is put back.
  const int erroAnterior = errno;
  if (prazo > 0 && !prazoIniciado) {
    prazoIniciado = 1;
    alarm(static_cast<unsigned>(prazo));
  }
  const unsigned char byte = static_cast<unsigned char>(sinal);
  // A full pipe already holds a signal the loop has still to read.
  [[maybe_unused]] const ssize_t n = write(tubo[1], &byte, 1);
  errno = erroAnterior;
}

}  // namespace

TSinaisEncerramento::TSinaisEncerramento(std::function<void(int sinal)> aoReceber,
                                         int prazoSegundos, QObject* pai)
    : QObject(pai), aoReceber_(std::move(aoReceber)) {
  // tubo doubles as the installed flag, so a second live instance is refused.
  if (tubo[0] >= 0) throw std::logic_error("Sinais de encerramento já instalados.");
  if (pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("Não foi possível preparar o tratamento dos sinais de encerramento.");
  prazo = prazoSegundos;
  prazoIniciado = 0;
  if (prazoSegundos > 0) {
    // The deadline ends the process the ordinary way, whatever was set before.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    sigaction(SIGALRM, &padrao, nullptr);
  }
  notificador_ = new QSocketNotifier(tubo[0], QSocketNotifier::Read, this);
  connect(notificador_, &QSocketNotifier::activated, this, [this] { Ler(); });
  // The prior actions are saved before Retomar replaces them, for the destructor to restore.
  for (size_t i = 0; i < kSinais.size(); ++i) sigaction(kSinais[i], nullptr, &anteriores[i]);
  Retomar();
}

void TSinaisEncerramento::Retomar() {
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  // Interrupted system calls resume rather than fail with EINTR.
  acao.sa_flags = SA_RESTART;
  for (int sinal : kSinais) sigaction(sinal, &acao, nullptr);
}

TSinaisEncerramento::~TSinaisEncerramento() {
  for (size_t i = 0; i < kSinais.size(); ++i) sigaction(kSinais[i], &anteriores[i], nullptr);
  delete notificador_;
  close(tubo[0]);
  close(tubo[1]);
  tubo[0] = tubo[1] = -1;
}

const char* TSinaisEncerramento::NomeDoSinal(int sinal) {
  switch (sinal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "?";
  }
}

void TSinaisEncerramento::Ler() {
  unsigned char byte = 0;
  // Drains every queued byte; once the pipe is empty the non-blocking read fails instead of
  // stalling the loop.
  while (read(tubo[0], &byte, 1) == 1)
    if (aoReceber_) aoReceber_(byte);
}

}  // namespace nfe
