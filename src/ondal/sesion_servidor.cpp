/*
 * Copies address and token under one lock, so the pair comes from the same state of the settings,
 * then refuses a blank token.
 */
#include "ondal/sesion_servidor.h"

#include <mutex>

#include "comun/utf8.h"

namespace rk::ondal {

comun::Resultado<SesionServidor> sesion_servidor_obtener(comun::AjustesVivos& estado) {
  SesionServidor s;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    s.servidor = estado.ajustes.servidor;
    s.token = estado.ajustes.token;
  }
  if (comun::recortar_unicode(s.token).empty()) return comun::Fallo{kTextoSinCuenta};
  return s;
}

}  // namespace rk::ondal
