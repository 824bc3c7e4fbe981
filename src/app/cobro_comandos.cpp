#include "app/cobro_comandos.h"

#include "app/estados.h"
#include "ondal/cola_pedidos.h"
#include "ondal/sesion_servidor.h"

namespace rk::app {
namespace {

// Guests' requests: the session is taken on the worker, the request waits on the blocking pool.
PasoAsincrono ondal_cola(const Argumentos& a, const shell::Llamada&) {
  auto s = ondal::sesion_servidor_obtener(a.app());
  if (!s) return Contestacion::fallo(s.error());
  return CuerpoBloqueante([s = std::move(*s)] {
    auto r = ondal::cola_consultar(s);
    return r ? Contestacion::ok(std::move(*r)) : Contestacion::fallo(r.error());
  });
}

// The state is checked before the session, so a bad one needs no account.
PasoAsincrono ondal_cola_estado(const Argumentos& a, const shell::Llamada&) {
  const std::string& nuevo = a.texto("nuevo");
  if (!ondal::estado_pedido_valido(nuevo)) return Contestacion::fallo(ondal::kTextoEstadoPedidoInvalido);
  auto s = ondal::sesion_servidor_obtener(a.app());
  if (!s) return Contestacion::fallo(s.error());
  return CuerpoBloqueante([s = std::move(*s), id = a.entero("id"), nuevo] {
    auto r = ondal::pedido_estado_enviar(s, id, nuevo);
    return r ? Contestacion::ok(nullptr) : Contestacion::fallo(r.error());
  });
}

}  // namespace

std::vector<Comando> cobro_comandos(const Proveedores&) {
  return {
      fila_tarea("ondal_credito", {arg::app(), arg::texto("t"), arg::texto("solicitud")}),
      fila_tarea("ondal_reiniciar_creditos", {arg::app(), arg::texto("solicitud")}),
      fila_red("ondal_monedas", {arg::app()}),
      fila_red("ondal_folio", {arg::app(), arg::texto("code")}),
      fila_tarea("ondal_moneda_teclado", {arg::app(), arg::byte("canal"), arg::texto("solicitud")}),
      fila_tarea("ondal_tarifas", {arg::app()}),
      fila_tarea("ondal_guardar_tarifas", {arg::app(), arg::registro_pendiente("tarifas")}),
      fila_tarea("ondal_cola", {arg::app()}, ondal_cola),
      fila_tarea("ondal_cola_estado", {arg::app(), arg::entero("id"), arg::texto("nuevo")}, ondal_cola_estado),
      fila_tarea("ondal_anuncios", {arg::app()}),
  };
}

}  // namespace rk::app
