#include "app/equipo_comandos.h"

namespace rk::app {

std::vector<Comando> equipo_comandos(const Proveedores&) {
  return {
      fila_ui("equipo_estado", {}),
      fila_tarea("equipo_latido", {arg::app(), arg::json("metricas"), arg::json_op("ubicacion")}),
      fila_tarea("equipo_ubicacion", {arg::app()}),
  };
}

}  // namespace rk::app
