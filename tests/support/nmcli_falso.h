#pragma once
// The fake nmcli (tests/fakes/nmcli.py) in a folder of its own, first on PATH for the life of
// the object: it replays the scenario a test writes and records every call.
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/medios_temporal.h"
#include "support/path_falso.h"

namespace rk::pruebas {

class NmcliFalso {
 public:
  NmcliFalso();

  // What the next calls answer (tests/fakes/nmcli.py says how); forgets earlier state.
  void escenario(const nlohmann::json& e) const;
  // Every call so far, oldest first: {"args", "lc_all", "stdin", "fds", "credencial"}.
  std::vector<nlohmann::json> registro() const;
  // Only the argument vectors.
  std::vector<std::vector<std::string>> llamadas() const;
  // What the calls changed: {"radio", "actual", "perfiles": [{"nombre", "ssid", ...}]}.
  nlohmann::json estado() const;
  void olvidar_registro() const;
  // Takes the fake off PATH (nothing named nmcli is left to find).
  void quitar() const;
  const std::filesystem::path& carpeta() const { return bin_.ruta(); }

 private:
  CarpetaTemporal bin_{"rk-nmcli"};
  PathFalso path_;
};

}  // namespace rk::pruebas
