#include "catalogo/catalogo_local.h"

#include "catalogo/pista_json.h"

namespace rk::catalogo {

std::variant<std::shared_ptr<const Catalogo>, EscaneoPendiente> catalogo_local_preparar(const EntornoCatalogoLocal& e,
                                                                                       bool recargar) {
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

std::shared_ptr<const Catalogo> catalogo_local_escanear(const EntornoCatalogoLocal& e, EscaneoPendiente pendiente,
                                                        const comun::CanalProgreso& canal) {
  auto nuevo = std::make_shared<const Catalogo>(
      catalogo_escanear(pendiente.carpetas, e.carpeta_cache, canal, e.opciones));
  if (e.carpetas_leer() != pendiente.carpetas) return nuevo;
  std::shared_ptr<const Catalogo> anterior;
  {
    std::lock_guard bloqueo(e.cerrojo_catalogo);
    // A save whose new folders the comparison above just missed shows here; one that
    // comes later empties the slot after this store.
    if (e.generacion_carpetas != pendiente.generacion) return nuevo;
    anterior = std::exchange(e.catalogo, nuevo);
  }
  return nuevo;  // the replaced catalogue is freed here, outside the lock
}

std::string catalogo_local(const EntornoCatalogoLocal& e, bool recargar, const comun::CanalProgreso& canal) {
  auto paso = catalogo_local_preparar(e, recargar);
  std::shared_ptr<const Catalogo> c;
  if (auto* listo = std::get_if<std::shared_ptr<const Catalogo>>(&paso)) c = std::move(*listo);
  else c = catalogo_local_escanear(e, std::move(std::get<EscaneoPendiente>(paso)), canal);
  return catalogo_a_json(*c);
}

void catalogo_soltar(std::shared_ptr<const Catalogo>& catalogo) {
  std::shared_ptr<const Catalogo> suelto = std::move(catalogo);
  catalogo = nullptr;
}

}  // namespace rk::catalogo
