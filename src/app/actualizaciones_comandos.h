#pragma once
// Self-update: version_comprobar, version_descargar, version_instalar and version_cancelar.
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> actualizaciones_comandos(const Proveedores& proveedores);

}  // namespace rk::app
