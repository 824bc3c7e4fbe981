#pragma once
// The device's location for the heartbeat. Linux offers the program no location provider it
// may use, so asking always fails with the sentence the page shows under the location switch.
#include <nlohmann/json.hpp>

#include "comun/resultado.h"

namespace rk::equipo {

inline constexpr const char* kTextoSinUbicacion =
    "La ubicación debe estar disponible y autorizada en el sistema. Este equipo no ofrece un proveedor de "
    "ubicación compatible.";

// A fix {latitud, longitud, precision, fuente}; on this platform always kTextoSinUbicacion.
comun::Resultado<nlohmann::json> ubicacion_obtener();

}  // namespace rk::equipo
