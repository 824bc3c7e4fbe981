/*
 * Answers every location request with the same fixed failure.
 */
#include "equipo/ubicacion.h"

namespace rk::equipo {

comun::Resultado<nlohmann::json> ubicacion_obtener() { return comun::Fallo{kTextoSinUbicacion}; }

}  // namespace rk::equipo
