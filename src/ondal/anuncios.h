#pragma once
// The account's server advertisements: the list and its rhythm, passed to the page as the
// server wrote them (the page picks what it shows).
#include <nlohmann/json.hpp>

#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

// ondal_anuncios: GET {base}/api/cantarel/anuncios?token={}, the reply unchanged. Blocks.
comun::Resultado<nlohmann::json> anuncios_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
