/*
 * Sends one track path with the stored session's token, in a POST body rather than the query, and
 * hands back the list the server answers.
 */
#include "ondal/favoritos.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<std::vector<std::string>> ondal_favorito(comun::AjustesVivos& estado, const std::string& path,
                                                          const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  // Without a session nothing is sent, and the session's own error goes to the caller.
  if (!sesion) return comun::Fallo{sesion.error()};
  const nlohmann::json cuerpo = {{"path", path}, {"token", sesion->token}};
  auto leida = registro_de<RespuestaFavoritos>(servidor_enviar(
      peticion_post_json(url_api(sesion->servidor, "favorito"), cuerpo, opciones), opciones, Reenvio::si_nunca_salio),
      true);
  if (!leida) return leida.fallo();
  return std::move(leida->favoritos);
}

}  // namespace rk::ondal
