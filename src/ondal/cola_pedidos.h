#pragma once
// Guests' song requests: the pending list (ondal_cola), the state reports the jukebox sends
// for each request it plays (ondal_cola_estado), and the requests played here whose end the
// server has not yet taken (ondal_cola_entregados).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/pedidos_entregados.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

inline constexpr const char* kTextoEstadoPedidoInvalido = "Estado de pedido inválido";

// "sonando", "tocada" or "omitida", exactly (letter case counts).
bool estado_pedido_valido(const std::string& nuevo);

// GET "{base}/api/cantarel/cola?token=…": the reply's JSON value unchanged (the page reads
// its `items`). Blocks.
comun::Resultado<nlohmann::json> cola_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones = {});

// POST "{base}/api/cantarel/cola/{id}/estado" {estado, token}; any JSON reply is success. A
// report carries no request id, so it is sent again only when it never left. Blocks.
comun::Resultado<void> pedido_estado_enviar(const SesionServidor& sesion, std::int64_t id, const std::string& nuevo,
                                            const OpcionesCliente& opciones = {});

// ondal_cola_estado's body: the report noted in `pedidos` as owed, sent with
// pedido_estado_enviar, and marked accepted when the server took it. Blocks.
comun::Resultado<void> pedido_estado_informar(PedidosEntregados& pedidos, const SesionServidor& sesion,
                                              std::int64_t id, const std::string& nuevo,
                                              const OpcionesCliente& opciones = {});

// ondal_cola_entregados's answer: the list's entries of the server `servidor` (as stored in
// the settings) as [{id, estado, informado}]. Blocks on the first read of the file.
nlohmann::json pedidos_entregados_json(PedidosEntregados& pedidos, const std::string& servidor);

}  // namespace rk::ondal
