#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/proceso_falso.h"

namespace rk::pruebas {

// A private fake account server (tests/fakes/servidor_cuenta.mjs) for one test or fixture:
// started on construction with ephemeral ports, stopped on destruction. The service speaks
// http on base() and https on base_https() (certificate signed by the CA in ca(), which only
// a test hands to the client); control() drives the control port (README in tests/fakes).
class CuentaFalsa {
 public:
  explicit CuentaFalsa(const std::vector<std::string>& opciones = {});

  int puerto_http() const { return puerto_http_; }
  int puerto_https() const { return puerto_https_; }
  int puerto_control() const { return puerto_control_; }
  std::string base() const;        // "http://127.0.0.1:<puerto>"
  std::string base_https() const;  // "https://127.0.0.1:<puerto>"
  const std::filesystem::path& ca() const { return ca_; }

  // One request to the control port; answers its JSON and throws std::runtime_error on a
  // status other than 200. Example: control("POST", "/reglas", {{"ruta", "/api/cantarel/estado"},
  // {"estado", 500}, {"cuerpo", "{}"}}).
  nlohmann::json control(const std::string& metodo, const std::string& ruta,
                         const nlohmann::json& cuerpo = nullptr) const {
    return proceso_.control(metodo, ruta, cuerpo);
  }
  void reiniciar() const { control("POST", "/reiniciar"); }
  // The request log, optionally only paths that begin with `ruta`.
  nlohmann::json registro(const std::string& ruta = "") const;

 private:
  ProcesoFalso proceso_;
  int puerto_http_ = 0;
  int puerto_https_ = 0;
  int puerto_control_ = 0;
  std::filesystem::path ca_;
};

}  // namespace rk::pruebas
