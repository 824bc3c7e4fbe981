// Runs one media server with the program's limits over the folders given and prints
// "port token"; serves until SIGTERM or SIGINT.
//
//   bench_servidor_medios <folder>...
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stream/servidor_medios.h"
#include "stream/token_hex.h"

int main(int argc, char** argv) {
  sigset_t fin;
  sigemptyset(&fin);
  sigaddset(&fin, SIGTERM);
  sigaddset(&fin, SIGINT);
  pthread_sigmask(SIG_BLOCK, &fin, nullptr);  // before any thread exists, so all inherit it
  rk::stream::OpcionesServidorMedios opciones;
  opciones.carpetas = std::vector<std::string>(argv + 1, argv + argc);
  auto servidor =
      rk::stream::ServidorHttpMedios::abrir(std::move(opciones), rk::stream::token_hex_generar());
  if (!servidor) {
    std::fprintf(stderr, "%s\n", servidor.error().c_str());
    return 1;
  }
  std::printf("%u %s\n", (*servidor)->estado().puerto, (*servidor)->estado().token.c_str());
  std::fflush(stdout);
  int senal;
  sigwait(&fin, &senal);
  return 0;
}
