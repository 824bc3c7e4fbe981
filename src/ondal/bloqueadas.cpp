/*
 * Sends the two changes to an account's blocked songs and answers the list the server returns.
 * Both commands take address and token from the session, then share one POST.
 */
#include "ondal/bloqueadas.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<std::vector<Bloqueada>> bloqueadas_enviar(std::string url, const nlohmann::json& cuerpo,
                                                           const OpcionesCliente& opciones, Reenvio reenvio) {
  // `true` marks the reply as a write's: if it does not read, the outcome stays unknown, since the
  // server may have applied the change.
  auto leida = registro_de<RespuestaBloqueadas>(
      servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones, reenvio), true);
  if (!leida) return leida.fallo();
  return std::move(leida->bloqueadas);
}

comun::Resultado<std::vector<Bloqueada>> ondal_bloquear(comun::AjustesVivos& estado, const std::string& title,
                                                        const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  nlohmann::json cuerpo = {{"title", title}, {"token", sesion->token}};
  return bloqueadas_enviar(url_api(sesion->servidor, "bloquear"), cuerpo, opciones, Reenvio::si_nunca_salio);
}

comun::Resultado<std::vector<Bloqueada>> ondal_desbloquear(comun::AjustesVivos& estado, std::int64_t id,
                                                           const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  nlohmann::json cuerpo = {{"id", id}, {"token", sesion->token}};
  // The default Reenvio::siempre repeats this even when an earlier attempt may have arrived; each
  // one names the same id.
  return bloqueadas_enviar(url_api(sesion->servidor, "desbloquear"), cuerpo, opciones);
}

}  // namespace rk::ondal
