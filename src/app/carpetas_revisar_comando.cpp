/*
 * Lists the configured folders that have a problem, in two steps: the outer body copies the list
 * from the settings, and the returned one checks that copy.
 */
#include "app/carpetas_revisar_comando.h"

#include "app/estados.h"
#include "catalogo/carpetas_revisar.h"

namespace rk::app {

CuerpoAsincrono carpetas_revisar_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> std::variant<Contestacion, CuerpoBloqueante> {
    std::vector<std::string> carpetas;
    {
      EstadoApp& estado = a.app();
      // Held only for the copy, so slow disks do not keep the settings locked.
      std::lock_guard bloqueo(estado.cerrojo_ajustes);
      carpetas = estado.ajustes.carpetas;
    }
    return CuerpoBloqueante([carpetas = std::move(carpetas)] {
      Contestacion r = Contestacion::ok(nullptr);
      r.texto = catalogo::carpetas_con_problema_json(catalogo::carpetas_revisar(carpetas));
      return r;
    });
  };
}

}  // namespace rk::app
