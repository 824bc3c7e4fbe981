/*
 * Starts the fake account server and turns the ports and CA path it announces into base addresses
 * and log requests.
 */
#include "support/cuenta_falsa.h"

namespace rk::pruebas {

// proceso_ is declared first in the class and so is built first; the other members read its
// announcement and must stay after it.
CuentaFalsa::CuentaFalsa(const std::vector<std::string>& opciones)
    : proceso_(RK_CUENTA_FALSA, opciones),
      puerto_http_(proceso_.anuncio().at("http").get<int>()),
      puerto_https_(proceso_.anuncio().at("https").get<int>()),
      puerto_control_(proceso_.anuncio().at("control").get<int>()),
      ca_(proceso_.anuncio().at("ca").get<std::string>()) {}

std::string CuentaFalsa::base() const { return "http://127.0.0.1:" + std::to_string(puerto_http_); }

std::string CuentaFalsa::base_https() const { return "https://127.0.0.1:" + std::to_string(puerto_https_); }

nlohmann::json CuentaFalsa::registro(const std::string& ruta) const {
  return control("GET", ruta.empty() ? "/registro" : "/registro?ruta=" + ruta);
}

}  // namespace rk::pruebas
