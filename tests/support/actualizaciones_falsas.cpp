/*
 * Starts the fake update server as a child process and builds the updater's options from the
 * values it announces.
 */
#include "support/actualizaciones_falsas.h"

#include "comun/porcentaje.h"

namespace rk::pruebas {

ActualizacionesFalsas::ActualizacionesFalsas() : proceso_(RK_ACTUALIZACIONES_FALSAS, {}) {}

actualizaciones::OpcionesActualizador ActualizacionesFalsas::opciones() const {
  actualizaciones::OpcionesActualizador o;
  o.desvios.ca_archivo = proceso_.anuncio().at("ca").get<std::string>();
  o.desvios.conectar_a = proceso_.anuncio().at("conectar_a").get<std::vector<std::string>>();
  o.clave_publicador = clave_publica();
  return o;
}

nlohmann::json ActualizacionesFalsas::registro(const std::string& ruta) const {
  // The path travels inside a query value, so it is percent-encoded to keep characters such as '&'
  // from splitting it.
  return control("GET", "/registro?ruta=" + comun::porcentaje_codificar(ruta, true));
}

}  // namespace rk::pruebas
