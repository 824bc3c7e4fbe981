#pragma once
// Online covers: portadas_estado (what the cover cache holds), portada_buscar,
// portada_guardada and portadas_limpiar.
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> portadas_comandos(const Proveedores& proveedores);

}  // namespace rk::app
