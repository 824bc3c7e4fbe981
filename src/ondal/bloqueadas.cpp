#include "ondal/bloqueadas.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<std::vector<Bloqueada>> bloqueadas_enviar(std::string url, const nlohmann::json& cuerpo,
                                                           const OpcionesCliente& opciones) {
  comun::PeticionHttp p = peticion_servidor("POST", std::move(url), opciones);
  p.cabeceras.emplace_back("Content-Type", "application/json");
  p.cuerpo = cuerpo_json(cuerpo);
  auto r = servidor_enviar(p, opciones);
  if (!r) return comun::Fallo{r.error()};
  auto leida = comun::json_leer<RespuestaBloqueadas>(r->cuerpo);
  if (!leida) return comun::Fallo{texto_ilegible(leida.error())};
  return std::move(leida->bloqueadas);
}

comun::Resultado<std::vector<Bloqueada>> ondal_desbloquear(comun::AjustesVivos& estado, std::int64_t id,
                                                           const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  nlohmann::json cuerpo = {{"id", id}, {"token", sesion->token}};
  return bloqueadas_enviar(servidor_normalizar(sesion->servidor) + "/api/cantarel/desbloquear", cuerpo, opciones);
}

}  // namespace rk::ondal
