/*
 * Builds the commands for online covers: the state of the cache, the search, the lookup of a kept
 * cover and the clearing. The search and the lookup ask the setting portadasOnline first and
 * answer null when it is off. The search and the clearing also need the covers service, which they
 * get before they hand their work to the blocking pool. The cache folder comes from EstadoApp in
 * all four.
 */
#include "app/portadas_comandos.h"

#include <mutex>

#include "app/estados.h"
#include "portadas/consulta.h"
#include "portadas/guardadas.h"
#include "portadas/portadas_estado.h"

namespace rk::app {
namespace {

// The settings lock is held just for this read, never during a search. A search that has already
// started is not stopped by a later change of the setting.
bool portadas_activas(EstadoApp& estado) {
  std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
  return estado.ajustes.portadasOnline;
}

// The search and the lookup both answer through here, so the page gets a cover in the same form
// from either.
Contestacion portada_contestar(const std::optional<portadas::Portada>& p) { return Contestacion::registro(p); }

}  // namespace

std::vector<Comando> portadas_comandos(const Proveedores& prov) {
  // A copy of the provider, which the handlers copy again: they are called after this function
  // returns, when the reference to prov may no longer hold.
  auto servicio_de = prov.portadas_servicio;
  return {
      // The two that read the cover folder do it off the UI thread: the cache may sit on a
      // slow disk.
      fila_bloqueante("portadas_estado", {arg::app()},
                      [servicio_de](const Argumentos& a, const shell::Llamada& l) {
                        portadas::EstadoPortadas e = portadas::portadas_contar(a.app().carpeta_cache);
                        // The folder is read first; the pause table's lock is taken only for its own walk.
                        auto servicio = servicio_de ? servicio_de(l) : nullptr;
                        // Without a service the count of the folder is still answered, with a wait
                        // of 0 seconds.
                        e.espera_segundos = servicio ? servicio->espera_segundos() : 0;
                        return Contestacion::registro(e);
                      }),
      // The switch is read before the pool: off, nothing runs and no search is made stale.
      fila_tarea("portada_buscar", {arg::app(), arg::texto("artista"), arg::texto("album")},
                 [servicio_de](const Argumentos& a, const shell::Llamada& l) -> PasoAsincrono {
                   // Covers switched off is no error: the answer is a success that holds null.
                   if (!portadas_activas(a.app())) return Contestacion::ok(nullptr);
                   auto servicio = servicio_de(l);
                   if (!servicio) return Contestacion::fallo(portadas::kTextoOcupado);
                   // The body runs later on the pool, so it takes its own copies of the folder and
                   // both texts, and holds the service, instead of referring to the arguments.
                   return CuerpoBloqueante([servicio, cache = a.app().carpeta_cache, artista = a.texto("artista"),
                                            album = a.texto("album")] {
                     auto r = portadas::portada_consultar(*servicio, cache, artista, album);
                     // Two levels: r itself tells whether the query failed, and the value inside
                     // it is the optional cover that goes to the page.
                     return r ? portada_contestar(*r) : Contestacion::fallo(r.error());
                   });
                 }),
      fila_bloqueante("portada_guardada", {arg::app(), arg::texto("artista"), arg::texto("album")},
                      [](const Argumentos& a, const shell::Llamada&) {
                        // The switch covers the kept ones too: with it off, a cover that is
                        // already in the cache is not shown.
                        if (!portadas_activas(a.app())) return Contestacion::ok(nullptr);
                        return portada_contestar(
                            portadas::portada_guardada(a.app().carpeta_cache, a.texto("artista"), a.texto("album")));
                      }),
      fila_tarea("portadas_limpiar", {arg::app()},
                 [servicio_de](const Argumentos& a, const shell::Llamada& l) -> PasoAsincrono {
                   // The switch is not asked here, so the cache can be cleared while covers are
                   // off. The service is required, though: without it the command fails and the
                   // folder is left as it was.
                   auto servicio = servicio_de(l);
                   if (!servicio) return Contestacion::fallo(portadas::kTextoOcupado);
                   return CuerpoBloqueante([servicio, cache = a.app().carpeta_cache] {
                     return Contestacion::de(portadas::portadas_limpiar(*servicio, cache));
                   });
                 }),
  };
}

}  // namespace rk::app
