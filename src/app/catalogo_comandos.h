#pragma once
// The local catalogue: catalogo_local (the scan, or the cached catalogue) and
// carpetas_revisar (the configured music folders a scan cannot walk, and why).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> catalogo_comandos(const Proveedores& proveedores);

}  // namespace rk::app
