#include "app/cuenta_comandos.h"

#include "app/ajustes_comandos.h"
#include "app/estados.h"
#include "ondal/catalogo_descarga.h"
#include "ondal/estado_cuenta.h"
#include "ondal/sesion_cuenta.h"
#include "ondal/videollamada.h"

namespace rk::app {
namespace {

Contestacion vc_api(const Argumentos& a, const shell::Llamada&) {
  auto r = ondal::vc_api(a.app(), a.texto("metodo"), a.texto("ruta"), a.json_opcional("cuerpo"));
  if (!r) return Contestacion::fallo(r.fallo());
  return Contestacion::ok(std::move(*r));
}

Contestacion ondal_entrar(const Argumentos& a) {
  return Contestacion::de_registro(ondal::ondal_entrar(a.app(), a.texto("usuario"), a.texto("clave")));
}

Contestacion ondal_probar(const Argumentos& a) {
  return Contestacion::de_registro(ondal::ondal_probar(a.app(), a.texto("servidor"), a.texto("token")));
}

Contestacion ondal_estado(const Argumentos& a) {
  return Contestacion::de_registro(ondal::ondal_estado(a.app()));
}

// ondal_catalogo {onProgress}: the download, the copy and the settings update on the
// blocking pool; the reply is the catalogue's JSON text exactly as the copy holds it.
PasoAsincrono ondal_catalogo(const Argumentos& a, const shell::Llamada&) {
  std::shared_ptr<EstadoApp> estado = a.app_compartido();
  shell::Canal canal = a.canal("onProgress");
  return CuerpoBloqueante([estado, canal] {
    comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
    auto r = ondal::ondal_catalogo(*estado, estado->carpeta_cache, progreso);
    if (!r) return Contestacion::fallo(r.fallo());
    // Written once by our writer; no JSON tree of the whole catalogue is built.
    Contestacion c;
    c.texto = std::move(*r);
    return c;
  });
}

}  // namespace

std::vector<Comando> cuenta_comandos(const Proveedores&) {
  return {
      // The ones that reach the server wait on the blocking pool; logging out writes the
      // settings, which waits on the disk.
      fila_tarea("ondal_entrar", {arg::app(), arg::texto("usuario"), arg::texto("clave")}, en_bloqueo(ondal_entrar)),
      fila_tarea("ondal_probar", {arg::app(), arg::texto("servidor"), arg::texto("token")}, en_bloqueo(ondal_probar)),
      fila_tarea("ondal_estado", {arg::app()}, en_bloqueo(ondal_estado)),
      fila_tarea("ondal_catalogo", {arg::app(), arg::canal("onProgress")}, ondal_catalogo),
      fila_bloqueante("ondal_salir", {arg::app()},
                      [](const Argumentos& a, const shell::Llamada&) {
                        return ajustes_responder(ondal::ondal_salir(a.app()));
                      }),
      fila_bloqueante("vc_api", {arg::app(), arg::texto("metodo"), arg::texto("ruta"), arg::json_op("cuerpo")}, vc_api),
  };
}

}  // namespace rk::app
