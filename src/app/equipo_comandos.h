#pragma once
// Device registration and telemetry: equipo_estado, equipo_latido (the heartbeat: the
// account client in ondal/ with equipo/'s telemetry snapshot) and equipo_ubicacion.
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> equipo_comandos(const Proveedores& proveedores);

}  // namespace rk::app
