/*
 * Both directions run through the generic record reader and writer, driven by Perfil's
 * descripcion_json table.
 */
#include "ondal/perfil.h"

namespace rk::ondal {

bool perfil_leer(comun::LectorJson& lector, Perfil& destino) { return comun::json_leer_en(lector, destino); }

void perfil_a_json(comun::EscritorJson& escritor, const Perfil& perfil) { comun::json_escribir_en(escritor, perfil); }

}  // namespace rk::ondal
