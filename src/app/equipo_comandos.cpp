#include "app/equipo_comandos.h"

#include "app/estados.h"
#include "equipo/estado_equipo.h"
#include "equipo/ubicacion.h"
#include "ondal/latido.h"

namespace rk::app {
namespace {

// equipo_estado: the stored state, under the identity lock only (never behind a heartbeat).
Contestacion equipo_estado(const Argumentos&, const shell::Llamada&) {
  return Contestacion::ok(equipo::equipo_estado_consultar(equipo::estado_equipo()));
}

// equipo_latido {metricas, ubicacion}: the settings copied on the worker, the registration,
// snapshot and heartbeat on the blocking pool.
PasoAsincrono equipo_latido(const Argumentos& a, const shell::Llamada&) {
  return CuerpoBloqueante([ajustes = comun::ajustes_clonar(a.app()), metricas = a.json("metricas"),
                           ubicacion = a.json_opcional("ubicacion").value_or(nullptr)] {
    return Contestacion::de(ondal::latido_enviar(equipo::estado_equipo(), ajustes, metricas, ubicacion));
  });
}

// equipo_ubicacion: on the pool like any provider query would be; here it always refuses.
Contestacion equipo_ubicacion(const Argumentos&) {
  return Contestacion::de(equipo::ubicacion_obtener());
}

}  // namespace

std::vector<Comando> equipo_comandos(const Proveedores&) {
  return {
      fila_ventana("equipo_estado", {}, equipo_estado),
      fila_tarea("equipo_latido", {arg::app(), arg::json("metricas"), arg::json_op("ubicacion")}, equipo_latido),
      fila_tarea("equipo_ubicacion", {arg::app()}, en_bloqueo(equipo_ubicacion)),
  };
}

}  // namespace rk::app
