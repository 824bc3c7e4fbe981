#include "app/panel_comandos.h"

#include "app/estados.h"
#include "ondal/bloqueadas.h"

namespace rk::app {
namespace {

Contestacion ondal_desbloquear(const Argumentos& a, const shell::Llamada&) {
  auto r = ondal::ondal_desbloquear(a.app(), a.entero("id"));
  if (!r) return Contestacion::fallo(r.error());
  return Contestacion::registro(*r);
}

}  // namespace

std::vector<Comando> panel_comandos(const Proveedores&) {
  return {
      fila_red("ondal_control", {arg::app()}),
      fila_red("ondal_guardar_control", {arg::app(), arg::texto("anuncio"), arg::booleano("anuncioActivo"),
                                         arg::booleano("mantenimiento"), arg::entero("umbralBajo")}),
      fila_red("ondal_historial", {arg::app(), arg::texto("periodo"), arg::texto("orden")}),
      fila_red("ondal_bloquear", {arg::app(), arg::texto("title")}),
      fila_red("ondal_desbloquear", {arg::app(), arg::entero("id")}, ondal_desbloquear),
      fila_red("ondal_comando", {arg::app(), arg::texto("command"), arg::entero("value"), arg::texto_op("sesion")}),
      fila_red("ondal_favorito", {arg::app(), arg::texto("path")}),
      fila_tarea("ondal_equipos", {arg::app()}),
  };
}

}  // namespace rk::app
