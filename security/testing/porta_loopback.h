#pragma once
// Sockets on 127.0.0.1 for tests that need a port of their own.
#include <string>

namespace nfe::testing {

// A TCP socket bound to a free port of 127.0.0.1 (not listening yet).
int SocketNoLoopback(int& porta);

// A port on which nobody listens: bound, never listening, so it stays ours
// and every connection to it is refused.
struct TPortaFechada {
  TPortaFechada();
  ~TPortaFechada();
  TPortaFechada(const TPortaFechada&) = delete;
  TPortaFechada& operator=(const TPortaFechada&) = delete;
  // "https://127.0.0.1:<porta>/ws"
  std::string Url() const;

  int porta = 0;
  int fd = -1;
};

}  // namespace nfe::testing
