#include "app/cobro_comandos.h"

namespace rk::app {

std::vector<Comando> cobro_comandos(const Proveedores&) {
  return {
      fila_tarea("ondal_credito", {arg::app(), arg::texto("t"), arg::texto("solicitud")}),
      fila_tarea("ondal_reiniciar_creditos", {arg::app(), arg::texto("solicitud")}),
      fila_red("ondal_monedas", {arg::app()}),
      fila_red("ondal_folio", {arg::app(), arg::texto("code")}),
      fila_tarea("ondal_moneda_teclado", {arg::app(), arg::byte("canal"), arg::texto("solicitud")}),
      fila_tarea("ondal_tarifas", {arg::app()}),
      fila_tarea("ondal_guardar_tarifas", {arg::app(), arg::registro_pendiente("tarifas")}),
      fila_tarea("ondal_cola", {arg::app()}),
      fila_tarea("ondal_cola_estado", {arg::app(), arg::entero("id"), arg::texto("nuevo")}),
      fila_tarea("ondal_anuncios", {arg::app()}),
  };
}

}  // namespace rk::app
