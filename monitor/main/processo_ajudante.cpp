// A small program for the tests of the program's process handling: run as
// "esperar" it waits until it is ended; run as "encerrar <name>" it asks the
// other copies of itself with that name to end and prints how many it asked.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "monitor/processo.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "esperar") == 0) {
    std::puts("pronto");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (argc >= 3 && std::strcmp(argv[1], "encerrar") == 0) {
    std::printf("%d\n", nfe::KillTask(argv[2]));
    return 0;
  }
  return 2;
}
