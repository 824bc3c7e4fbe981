// The program a desktop starts: the small parent that runs the jukebox's window (the program
// beside it, rukcantarel_ventana) and starts it again when it dies of a fault
// (comun/supervisor.h). It loads none of the window's libraries, so it adds nothing to the start.
//
// It holds the settings folder (comun/instancia.h) for its whole run and hands its hold to the
// window, so nothing takes the folder while the window is started again. When another program
// holds it, the window's program finds that one, brings its window forward and ends; when the
// folder cannot be taken at all, the window's program says why and ends without a jukebox. This
// one ends with it either way.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/directorios.h"
#include "comun/descriptor.h"
#include "comun/instancia.h"
#include "comun/supervisor.h"

int main() {
  rk::comun::descriptores_estandar_abrir();
  // Its log goes where the window's does; a reader gone must not end it.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  std::error_code ec;
  const auto propio = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto carpeta = ec ? std::filesystem::path(".") : propio.parent_path();
  const auto ajustes = rk::app::carpeta_config_resolver(rk::app::EntornoDirectorios::del_proceso());
  auto cerrojo = rk::comun::Cerrojo::abrir(ajustes);
  rk::comun::supervisor_ejecutar((carpeta / "rukcantarel_ventana").string(), &cerrojo);
}
