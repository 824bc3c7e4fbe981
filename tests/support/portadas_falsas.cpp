/*
 * Starts the fake through its process object, then copies the CA file and connect routes out of
 * its announcement, so both are ready once the constructor returns.
 */
#include "support/portadas_falsas.h"

#include "comun/porcentaje.h"

namespace rk::pruebas {

PortadasFalsas::PortadasFalsas(const std::vector<std::string>& opciones)
    : proceso_(RK_PORTADAS_FALSAS, opciones) {
  desvios_.ca_archivo = proceso_.anuncio().at("ca").get<std::string>();
  desvios_.conectar_a = proceso_.anuncio().at("conectar_a").get<std::vector<std::string>>();
}

std::vector<std::string> PortadasFalsas::anfitriones() const {
  return proceso_.anuncio().at("anfitriones").get<std::vector<std::string>>();
}

// With the defaults both filters still go out, empty: /registro?anfitrion=&ruta=.
nlohmann::json PortadasFalsas::registro(const std::string& anfitrion, const std::string& ruta) const {
  return control("GET", "/registro?anfitrion=" + comun::porcentaje_codificar(anfitrion) +
                            "&ruta=" + comun::porcentaje_codificar(ruta, true));
}

}  // namespace rk::pruebas
