#include "app/catalogo_comandos.h"

#include "app/estados.h"
#include "catalogo/carpetas_revisar.h"
#include "catalogo/catalogo_compacto.h"
#include "catalogo/catalogo_local.h"
#include "catalogo/pista_json.h"

namespace rk::app {
namespace {

catalogo::EntornoCatalogoLocal entorno_de(EstadoApp& estado) {
  return {estado.carpeta_cache,
          [&estado] {
            std::lock_guard bloqueo(estado.cerrojo_ajustes);
            return estado.ajustes.carpetas;
          },
          estado.cerrojo_catalogo, estado.catalogo, estado.generacion_carpetas};
}

// The catalogue as text straight from our writer: no JSON tree of a whole library. The
// page's own load asks for the columns form (same tracks, a third of the bytes to cross),
// which is how the catalogue is kept.
Contestacion en_texto(std::string columnas, bool compacto) {
  Contestacion r;
  r.texto = compacto ? std::move(columnas) : catalogo::catalogo_plano(columnas);
  return r;
}

// catalogo_local {recargar, onProgress, compacto?}: the cached catalogue, or the scan handed
// to the blocking pool; the reply is the catalogue's JSON text, in columns when compacto is
// true (the page's own load; see catalogo/catalogo_compacto.h).
PasoAsincrono catalogo_local(const Argumentos& a, const shell::Llamada&) {
  std::shared_ptr<EstadoApp> estado = a.app_compartido();
  auto paso = catalogo::catalogo_local_preparar(entorno_de(*estado), a.booleano("recargar"));
  bool compacto = a.booleano_opcional("compacto").value_or(false);
  // Even the cached answer is written on the blocking pool: a large library's text takes
  // a while and the workers stay free for other commands.
  if (auto* listo = std::get_if<catalogo::CatalogoGuardado>(&paso))
    return CuerpoBloqueante(
        [c = std::move(*listo), compacto] { return en_texto(catalogo::catalogo_columnas(*c), compacto); });
  shell::Canal canal = a.canal("onProgress");
  return CuerpoBloqueante([estado, canal, compacto,
                           pendiente = std::get<catalogo::EscaneoPendiente>(std::move(paso))]() mutable {
    comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
    return en_texto(catalogo::catalogo_local_escanear(entorno_de(*estado), std::move(pendiente), progreso), compacto);
  });
}

// carpetas_revisar (catalogo/carpetas_revisar.h): on the blocking pool, since a dead disk
// can make a look slow.
PasoAsincrono carpetas_revisar(const Argumentos& a, const shell::Llamada&) {
  std::vector<std::string> carpetas;
  {
    EstadoApp& estado = a.app();
    std::lock_guard bloqueo(estado.cerrojo_ajustes);
    carpetas = estado.ajustes.carpetas;
  }
  return CuerpoBloqueante([carpetas = std::move(carpetas)] {
    Contestacion r = Contestacion::ok(nullptr);
    r.texto = catalogo::carpetas_con_problema_json(catalogo::carpetas_revisar(carpetas));
    return r;
  });
}

}  // namespace

std::vector<Comando> catalogo_comandos(const Proveedores&) {
  return {
      fila_tarea("catalogo_local",
                 {arg::app(), arg::booleano("recargar"), arg::canal("onProgress"), arg::booleano_op("compacto")},
                 catalogo_local),
      // The folders a scan could not walk, and why.
      fila_tarea("carpetas_revisar", {arg::app()}, carpetas_revisar),
  };
}

}  // namespace rk::app
