// The program a desktop starts: the small parent that runs the jukebox's window (the program
// beside it, rukcantarel_ventana) and starts it again when it dies of a fault
// (comun/supervisor.h). It loads none of the window's libraries, so it adds nothing to the start.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "comun/descriptor.h"
#include "comun/supervisor.h"

int main() {
  rk::comun::descriptores_estandar_abrir();
  // Its log goes where the window's does; a reader gone must not end it.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  std::error_code ec;
  const auto propio = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto carpeta = ec ? std::filesystem::path(".") : propio.parent_path();
  rk::comun::supervisor_ejecutar((carpeta / "rukcantarel_ventana").string());
}
