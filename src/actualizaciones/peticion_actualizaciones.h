#pragma once
// The update agent: the HTTP settings of the version check and of the package download, a
// fresh request for each. No token, no identity headers, no proxy; redirects are handed back
// as the reply, never followed.
#include <string>

#include "actualizaciones/estado_actualizador.h"
#include "comun/http_cliente.h"

namespace rk::actualizaciones {

inline comun::PeticionHttp peticion_actualizaciones(const OpcionesActualizador& opciones, std::string url) {
  comun::PeticionHttp p;
  p.url = std::move(url);
  p.agente = std::string(kAgenteActualizaciones);
  p.tiempo_conexion = kConexionActualizaciones;
  p.tiempo_inactivo = kLecturaActualizaciones;
  p.tiempo_total = kTotalDescarga;
  p.seguir_redirecciones = false;
  p.limite_error = 0;  // a failure's body is never read
  opciones.desvios.aplicar(p);
  return p;
}

}  // namespace rk::actualizaciones
