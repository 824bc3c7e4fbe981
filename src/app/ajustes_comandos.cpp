#include "app/ajustes_comandos.h"

#include <mutex>

namespace rk::app {

Contestacion ajustes_responder(const std::variant<comun::Ajustes, std::string>& resultado) {
  if (const auto* error = std::get_if<std::string>(&resultado)) return Contestacion::fallo(*error);
  return Contestacion::registro(std::get<comun::Ajustes>(resultado));
}

Contestacion ajustes_leer(EstadoApp& estado) {
  comun::Ajustes copia;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    copia = estado.ajustes;
  }
  return ajustes_responder(copia);
}

Contestacion ajustes_guardar(EstadoApp& estado, const comun::Ajustes& nuevo) {
  bool carpetas_cambiaron;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    carpetas_cambiaron = estado.ajustes.carpetas != nuevo.carpetas;
    if (auto error = comun::ajustes_escribir(estado.ruta_ajustes, nuevo)) return ajustes_responder(*error);
    estado.ajustes = nuevo;
  }
  if (carpetas_cambiaron) {
    std::shared_ptr<const catalogo::Catalogo> soltado;
    {
      std::lock_guard<std::mutex> l(estado.cerrojo_catalogo);
      soltado.swap(estado.catalogo);
      ++estado.generacion_carpetas;
    }
    // Released outside the lock: a big catalogue takes a while to free.
  }
  return ajustes_responder(nuevo);
}

std::optional<std::string> descarga_rol_comprobar(EstadoApp& estado) {
  std::string rol;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    rol = estado.ajustes.rol;
  }
  if (rol == "bar" || rol == "admin") return std::nullopt;
  return std::string(kTextoRolDescarga);
}

}  // namespace rk::app
