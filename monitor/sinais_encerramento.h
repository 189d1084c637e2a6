#pragma once
// The termination signals a desktop session sends (SIGTERM at logout or
// shutdown, SIGINT from a terminal, SIGHUP when the terminal goes), handed to
// the event loop through a pipe: the handler itself only writes one byte.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace nfe {

class TSinaisEncerramento : public QObject {
 public:
  // Takes SIGTERM, SIGINT and SIGHUP over from whoever had them (the embedded
  // database engine sets its own when it loads: Retomar after it has).
  // aoReceber runs in the event loop, once per signal received. With
  // prazoSegundos > 0, the first signal also starts that deadline, counted by
  // the system whatever the program is doing: when it runs out the process
  // ends (SIGALRM), so a send blocked on the network cannot hold it.
  explicit TSinaisEncerramento(std::function<void(int sinal)> aoReceber, int prazoSegundos = 0,
                               QObject* pai = nullptr);
  // Gives the signals back to their previous handlers.
  ~TSinaisEncerramento() override;
  // Takes the signals back from a library that set its own handlers after
  // these were installed (the embedded database engine does when it loads,
  // on the first connection attempt).
  void Retomar();
  TSinaisEncerramento(const TSinaisEncerramento&) = delete;
  TSinaisEncerramento& operator=(const TSinaisEncerramento&) = delete;

  // The name the log shows: "SIGTERM", "SIGINT", "SIGHUP".
  static const char* NomeDoSinal(int sinal);

 private:
  void Ler();

  std::function<void(int)> aoReceber_;
  QSocketNotifier* notificador_ = nullptr;
};

}  // namespace nfe
