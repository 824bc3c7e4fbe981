#include "app/vigilante.h"

#include <signal.h>

#include <cstdlib>

#include "app/directorios.h"
#include "comun/descriptor.h"
#include "comun/instancia.h"

namespace rk::app {

void vigilante_ejecutar(const std::filesystem::path& ventana, const comun::LimitesSilencio& limites) {
  comun::descriptores_estandar_abrir();
  // Its log goes where the window's does; a reader gone must not end it.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  const auto ajustes = carpeta_config_resolver(EntornoDirectorios::del_proceso());
  auto cerrojo = comun::Cerrojo::abrir(ajustes);
  comun::supervisor_ejecutar(ventana.string(), &cerrojo, limites);
}

}  // namespace rk::app
