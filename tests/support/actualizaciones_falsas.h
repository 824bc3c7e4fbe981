#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actualizaciones/estado_actualizador.h"
#include "support/proceso_falso.h"

namespace rk::pruebas {

// A private fake update server (tests/fakes/servidor_actualizaciones.mjs) for one test or
// fixture, on loopback under the program's real update host, signing its records with a key
// made at its start. opciones() is what the updater needs to reach it and to trust those
// records: the CONNECT_TO route, the fake's CA and its public key. Knobs and the request log:
// tests/fakes/README.md.
//
//   rk::pruebas::ActualizacionesFalsas falsa;
//   falsa.oferta({{"version", "1.3.0"}, {"cambiar", {{"sha256", std::string(64, 'a')}}}});
//   actualizaciones::EstadoActualizador estado(falsa.opciones());
class ActualizacionesFalsas {
 public:
  ActualizacionesFalsas();

  actualizaciones::OpcionesActualizador opciones() const;
  std::string anfitrion() const { return proceso_.anuncio().at("anfitrion").get<std::string>(); }
  std::string contexto() const { return proceso_.anuncio().at("contexto").get<std::string>(); }
  std::string clave_publica() const { return proceso_.anuncio().at("clave_publica").get<std::string>(); }

  nlohmann::json control(const std::string& metodo, const std::string& ruta,
                         const nlohmann::json& cuerpo = nullptr) const {
    return proceso_.control(metodo, ruta, cuerpo);
  }
  void reiniciar() const { control("POST", "/reiniciar"); }
  // Sets the offer (and makes its package); answers {oferta, paquetes}.
  nlohmann::json oferta(const nlohmann::json& datos) const { return control("POST", "/oferta", datos); }
  nlohmann::json regla(const nlohmann::json& regla) const { return control("POST", "/reglas", regla); }
  // The request log, optionally only paths that begin with `ruta`.
  nlohmann::json registro(const std::string& ruta = "") const;

 private:
  ProcesoFalso proceso_;
};

}  // namespace rk::pruebas
