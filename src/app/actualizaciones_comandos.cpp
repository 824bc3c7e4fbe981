#include "app/actualizaciones_comandos.h"

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/estado_actualizador.h"

namespace rk::app {
namespace {

// The command's own sentence when a shutdown drops its body before it ran.
Comando con_texto_cancelado(Comando c, const char* texto) {
  c.texto_cancelado = texto;
  return c;
}

// Refused at once while a download runs; the request and the checks wait on the pool.
PasoAsincrono version_comprobar(const Argumentos& a, const shell::Llamada&) {
  auto estado = a.actualizador();
  if (auto permitida = actualizaciones::comprobacion_permitida(*estado); !permitida)
    return Contestacion::fallo(permitida.error());
  return CuerpoBloqueante([estado] {
    auto r = actualizaciones::version_comprobar(*estado);
    return r ? Contestacion::registro(*r) : Contestacion::fallo(r.error());
  });
}

}  // namespace

std::vector<Comando> actualizaciones_comandos(const Proveedores&) {
  Comando descargar = con_texto_cancelado(
      fila_tarea("version_descargar", {arg::manejador(), arg::upd(), arg::canal("onProgress")}),
      "La descarga no pudo completarse");
  descargar.al_cancelar = [](const Argumentos& a) { a.actualizador()->descargando.store(false); };
  return {
      con_texto_cancelado(fila_tarea("version_comprobar", {arg::upd()}, version_comprobar),
                          "No se pudo completar la comprobación"),
      std::move(descargar),
      con_texto_cancelado(fila_tarea("version_instalar", {arg::manejador(), arg::upd(), arg::booleano_op("silenciosa")}),
                          "No se pudo abrir la actualización"),
      fila_ui("version_cancelar", {arg::upd()},
              [](const Argumentos& a, const shell::Llamada&) {
                actualizaciones::version_cancelar(*a.actualizador());
                return Contestacion::ok(nullptr);
              }),
  };
}

}  // namespace rk::app
