#pragma once
// The operator panel: control settings (ondal_control, ondal_guardar_control), history
// (ondal_historial), blocked songs (ondal_bloquear, ondal_desbloquear), favourites
// (ondal_favorito), remote commands (ondal_comando) and the account's devices (ondal_equipos).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> panel_comandos(const Proveedores& proveedores);

}  // namespace rk::app
