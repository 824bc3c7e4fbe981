#include "app/ajustes_comandos.h"

#include <mutex>

namespace rk::app {

Contestacion ajustes_responder(const comun::Resultado<comun::Ajustes>& resultado) {
  if (!resultado) return Contestacion::fallo(resultado.error());
  return Contestacion::registro(*resultado);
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
    if (auto hecho = comun::ajustes_escribir(estado.ruta_ajustes, nuevo); !hecho)
      return ajustes_responder(hecho.fallo());
    estado.ajustes = nuevo;
    // Under the settings lock, so two saves cannot leave the older folders served.
    if (carpetas_cambiaron && estado.al_cambiar_carpetas) estado.al_cambiar_carpetas(nuevo.carpetas);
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

comun::Resultado<void> descarga_rol_comprobar(EstadoApp& estado) {
  std::string rol;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    rol = estado.ajustes.rol;
  }
  if (rol == "bar" || rol == "admin") return {};
  return comun::Fallo{kTextoRolDescarga};
}

}  // namespace rk::app
