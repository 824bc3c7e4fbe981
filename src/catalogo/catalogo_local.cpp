#include "catalogo/catalogo_local.h"

#include "catalogo/pista_json.h"
#include "comun/fatal.h"
#include "comun/memoria.h"

namespace rk::catalogo {

std::variant<CatalogoGuardado, EscaneoPendiente> catalogo_local_preparar(const EntornoCatalogoLocal& e, bool recargar) {
  EscaneoPendiente p;
  {
    std::lock_guard bloqueo(e.cerrojo_catalogo);
    // The cached catalogue never changes once stored: sharing it is as good as a copy.
    if (!recargar && e.catalogo) return e.catalogo;
    // The generation before the folders: a save that changes them after this point raises
    // it, so a scan of folders that are already old can never pass for current.
    p.generacion = e.generacion_carpetas;
  }
  p.carpetas = e.carpetas_leer();
  return p;
}

std::string catalogo_local_escanear(const EntornoCatalogoLocal& e, EscaneoPendiente pendiente,
                                   const comun::CanalProgreso& canal) {
  std::string columnas;
  {
    const Catalogo escaneado = catalogo_escanear(pendiente.carpetas, e.carpeta_cache, canal, e.opciones);
    columnas = catalogo_a_json_compacto(escaneado);
  }
  // The records and the scan's working memory are spread over the reading threads' heaps:
  // a kiosk with little memory wants them back.
  comun::memoria_devolver(escaneo_hilos(e.opciones));
  if (e.carpetas_leer() != pendiente.carpetas) return columnas;
  CatalogoGuardado nuevo = catalogo_guardar(columnas), anterior;
  {
    std::lock_guard bloqueo(e.cerrojo_catalogo);
    // A save whose new folders the comparison above just missed shows here; one that
    // comes later empties the slot after this store.
    if (e.generacion_carpetas != pendiente.generacion) return columnas;
    anterior = std::exchange(e.catalogo, std::move(nuevo));
  }
  return columnas;  // the replaced catalogue is freed here, outside the lock
}

std::string catalogo_plano(std::string_view columnas) {
  auto c = catalogo_de_columnas(columnas);
  // Our own text, written from a catalogue a moment ago: it always reads back.
  if (!c) comun::fatal("catalogo_plano: " + c.fallo().texto);
  return catalogo_a_json(*c);
}

std::string catalogo_local(const EntornoCatalogoLocal& e, bool recargar, const comun::CanalProgreso& canal) {
  auto paso = catalogo_local_preparar(e, recargar);
  if (auto* listo = std::get_if<CatalogoGuardado>(&paso)) return catalogo_plano(catalogo_columnas(**listo));
  return catalogo_plano(catalogo_local_escanear(e, std::move(std::get<EscaneoPendiente>(paso)), canal));
}

void catalogo_soltar(CatalogoGuardado& catalogo) {
  CatalogoGuardado suelto = std::move(catalogo);
  catalogo = nullptr;
}

}  // namespace rk::catalogo
