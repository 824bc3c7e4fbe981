// Runs one media server with the program's limits and prints "port token"; serves until
// SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <string>

#include "stream/servidor_medios.h"
#include "stream/token_hex.h"

int main() {
  sigset_t fin;
  sigemptyset(&fin);
  sigaddset(&fin, SIGTERM);
  sigaddset(&fin, SIGINT);
  pthread_sigmask(SIG_BLOCK, &fin, nullptr);  // before any thread exists, so all inherit it
  std::string error;
  auto servidor =
      rk::stream::ServidorHttpMedios::abrir({}, rk::stream::token_hex_generar(), &error);
  if (!servidor) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%u %s\n", servidor->estado().puerto, servidor->estado().token.c_str());
  std::fflush(stdout);
  int senal;
  sigwait(&fin, &senal);
  return 0;
}
