#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "app/aplicacion.h"
#include "shell/recursos.h"

namespace {

// A closed standard descriptor would be reused by the first file the program opens.
void abrir_descriptores_estandar() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int nuevo = open("/dev/null", O_RDWR);
      if (nuevo == -1) std::abort();
      if (nuevo != fd) {
        if (dup2(nuevo, fd) == -1) std::abort();
        close(nuevo);
      }
    }
  }
}

}  // namespace

int main() {
  abrir_descriptores_estandar();
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  rk::app::aplicacion_ejecutar(tabla_recursos_web());
}
