#pragma once
// The account session: ondal_entrar, ondal_probar, ondal_estado, ondal_catalogo (the server
// catalogue with its offline copy), ondal_salir, and vc_api (the video-call relay).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> cuenta_comandos(const Proveedores& proveedores);

}  // namespace rk::app
