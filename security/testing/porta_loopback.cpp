#include "security/testing/porta_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nfe::testing {

int SocketNoLoopback(int& porta) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so sin_port is 0 and bind takes a free port that the kernel chooses;
  // getsockname then reads that port back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  porta = ntohs(a.sin_port);
  return fd;
}

// porta is declared before fd, so it is already 0 when fd's initialiser runs and fills it in.
TPortaFechada::TPortaFechada() : fd(SocketNoLoopback(porta)) {}

TPortaFechada::~TPortaFechada() { close(fd); }

std::string TPortaFechada::Url() const {
  return "https://127.0.0.1:" + std::to_string(porta) + "/ws";
}

}  // namespace nfe::testing
