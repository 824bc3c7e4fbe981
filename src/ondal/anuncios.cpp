/*
 * Asks the session's server for "anuncios", with the session's token in the URL, and returns the
 * outcome unchanged.
 */
#include "ondal/anuncios.h"

#include <string>

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

comun::Resultado<nlohmann::json> anuncios_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  return servidor_get_json(url_api_con_token(sesion.servidor, "anuncios", sesion.token), opciones);
}

}  // namespace rk::ondal
