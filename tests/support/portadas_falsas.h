#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/desvios_red.h"
#include "support/proceso_falso.h"

namespace rk::pruebas {

// A private fake of the cover services (tests/fakes/servidor_portadas.mjs) for one test or
// fixture: Wikidata, Commons and its file host, MusicBrainz, the Cover Art Archive and the
// Internet Archive, on loopback under their real host names. desvios() is what a client
// needs to reach it with the real addresses (CONNECT_TO routes and the fake's CA): hand it to
// the cover service's options. Knobs, seeds and the request log: tests/fakes/README.md.
//
//   rk::pruebas::PortadasFalsas falsas;
//   falsas.regla({{"anfitrion", "coverartarchive.org"}, {"estado", 503}, {"cabeceras", {{"Retry-After", "45"}}}});
//   portadas::ServicioPortadas servicio({.desvios = falsas.desvios()});
//   ... falsas.registro("musicbrainz.org")
class PortadasFalsas {
 public:
  explicit PortadasFalsas(const std::vector<std::string>& opciones = {});

  const comun::DesviosRed& desvios() const { return desvios_; }
  int puerto_https() const { return proceso_.anuncio().at("https").get<int>(); }
  // The service hosts the fake answers for.
  std::vector<std::string> anfitriones() const;

  nlohmann::json control(const std::string& metodo, const std::string& ruta,
                         const nlohmann::json& cuerpo = nullptr) const {
    return proceso_.control(metodo, ruta, cuerpo);
  }
  void reiniciar() const { control("POST", "/reiniciar"); }
  // Adds or replaces entities, Commons files and release groups.
  void sembrar(const nlohmann::json& datos) const { control("POST", "/sembrar", datos); }
  // A scenario rule (answers it with its id).
  nlohmann::json regla(const nlohmann::json& regla) const { return control("POST", "/reglas", regla); }
  // The request log, optionally only requests to that host (and paths that begin with `ruta`).
  nlohmann::json registro(const std::string& anfitrion = "", const std::string& ruta = "") const;

 private:
  ProcesoFalso proceso_;
  comun::DesviosRed desvios_;
};

}  // namespace rk::pruebas
