#include "ondal/bloqueadas.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<std::vector<Bloqueada>> bloqueadas_enviar(std::string url, const nlohmann::json& cuerpo,
                                                           const OpcionesCliente& opciones, Reenvio reenvio) {
  auto r = servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones, reenvio);
  if (!r) return comun::Fallo{r.error()};
  auto leida = respuesta_leer<RespuestaBloqueadas>(*r);
  if (!leida) return comun::Fallo{leida.error()};
  return std::move(leida->bloqueadas);
}

comun::Resultado<std::vector<Bloqueada>> ondal_bloquear(comun::AjustesVivos& estado, const std::string& title,
                                                        const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  nlohmann::json cuerpo = {{"title", title}, {"token", sesion->token}};
  return bloqueadas_enviar(servidor_normalizar(sesion->servidor) + "/api/cantarel/bloquear", cuerpo, opciones,
                           Reenvio::si_nunca_salio);
}

comun::Resultado<std::vector<Bloqueada>> ondal_desbloquear(comun::AjustesVivos& estado, std::int64_t id,
                                                           const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  nlohmann::json cuerpo = {{"id", id}, {"token", sesion->token}};
  return bloqueadas_enviar(servidor_normalizar(sesion->servidor) + "/api/cantarel/desbloquear", cuerpo, opciones);
}

}  // namespace rk::ondal
