#include "ondal/cola_pedidos.h"

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

bool estado_pedido_valido(const std::string& nuevo) {
  return nuevo == "sonando" || nuevo == "tocada" || nuevo == "omitida";
}

comun::Resultado<nlohmann::json> cola_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  return servidor_get_json(
      servidor_normalizar(sesion.servidor) + "/api/cantarel/cola?token=" + url_componente_codificar(sesion.token),
      opciones);
}

comun::Resultado<void> pedido_estado_enviar(const SesionServidor& sesion, std::int64_t id, const std::string& nuevo,
                                            const OpcionesCliente& opciones) {
  const nlohmann::json cuerpo = {{"estado", nuevo}, {"token", sesion.token}};
  auto r = servidor_post_json(
      servidor_normalizar(sesion.servidor) + "/api/cantarel/cola/" + std::to_string(id) + "/estado", cuerpo,
      opciones, Reenvio::si_nunca_salio);
  if (!r) return comun::Fallo{r.error()};
  return {};
}

}  // namespace rk::ondal
