#include "app/portadas_comandos.h"

#include "app/estados.h"
#include "portadas/portadas_estado.h"

namespace rk::app {

std::vector<Comando> portadas_comandos(const Proveedores& prov) {
  return {
      fila_ui("portadas_estado", {arg::app()},
              [espera = prov.portadas_espera](const Argumentos& a, const shell::Llamada& l) {
                portadas::EstadoPortadas e = portadas::portadas_contar(a.app().carpeta_cache);
                // The folder is read first; the pause table's lock is taken only for its own walk.
                e.espera_segundos = espera ? espera(l) : 0;
                return Contestacion::ok(portadas::portadas_estado_json(e));
              }),
      fila_tarea("portada_buscar", {arg::app(), arg::texto("artista"), arg::texto("album")}),
      fila_ui("portada_guardada", {arg::app(), arg::texto("artista"), arg::texto("album")}),
      fila_tarea("portadas_limpiar", {arg::app()}),
  };
}

}  // namespace rk::app
