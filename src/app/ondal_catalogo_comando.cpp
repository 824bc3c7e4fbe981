#include "app/ondal_catalogo_comando.h"

#include "app/estados.h"
#include "ondal/catalogo_descarga.h"

namespace rk::app {

CuerpoAsincrono ondal_catalogo_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> std::variant<Contestacion, CuerpoBloqueante> {
    std::shared_ptr<EstadoApp> estado = a.app_compartido();
    shell::Canal canal = a.canal("onProgress");
    return CuerpoBloqueante([estado, canal] {
      comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
      auto r = ondal::ondal_catalogo(*estado, estado->carpeta_cache, progreso);
      if (!r) return Contestacion::fallo(r.error());
      // Written once by our writer; no JSON tree of the whole catalogue is built.
      Contestacion c;
      c.texto = std::move(*r);
      return c;
    });
  };
}

}  // namespace rk::app
