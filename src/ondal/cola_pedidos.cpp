/*
 * Exchanges song-request data with the account server and keeps the PedidosEntregados list in step
 * with what was reported. Reporting a state touches the list twice, once before the send and once
 * after a success, and the JSON function reads the same list back for one server.
 */
#include "ondal/cola_pedidos.h"

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

// The sending functions below don't call this: they note and send the word they are given, so the
// check belongs to their caller.
bool estado_pedido_valido(const std::string& nuevo) {
  return nuevo == "sonando" || nuevo == "tocada" || nuevo == "omitida";
}

comun::Resultado<nlohmann::json> cola_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  return servidor_get_json(url_api_con_token(sesion.servidor, "cola", sesion.token), opciones);
}

comun::Resultado<void> pedido_estado_enviar(const SesionServidor& sesion, std::int64_t id, const std::string& nuevo,
                                            const OpcionesCliente& opciones) {
  const nlohmann::json cuerpo = {{"estado", nuevo}, {"token", sesion.token}};
  auto r = servidor_post_json(url_api(sesion.servidor, "cola/" + std::to_string(id) + "/estado"), cuerpo, opciones,
                              Reenvio::si_nunca_salio);
  if (!r) return r.fallo();
  return {};
}

comun::Resultado<void> pedido_estado_informar(PedidosEntregados& pedidos, const SesionServidor& sesion,
                                              std::int64_t id, const std::string& nuevo,
                                              const OpcionesCliente& opciones) {
  // pedidos_entregados_json normalizes its address the same way, so both use one spelling for the
  // same server.
  const std::string base = servidor_normalizar(sesion.servidor);
  // Noted before the blocking send, so that a failed send still leaves the report in the list as
  // owed.
  pedidos.anotar(base, id, nuevo);
  auto r = pedido_estado_enviar(sesion, id, nuevo, opciones);
  if (r) pedidos.aceptado(base, id, nuevo);
  return r;
}

nlohmann::json pedidos_entregados_json(PedidosEntregados& pedidos, const std::string& servidor) {
  // Made an array explicitly: a default json is null, and a server without entries must give [].
  nlohmann::json lista = nlohmann::json::array();
  for (const auto& p : pedidos.de_servidor(servidor_normalizar(servidor)))
    lista.push_back({{"estado", p.estado}, {"id", p.id}, {"informado", p.informado}});
  return lista;
}

}  // namespace rk::ondal
