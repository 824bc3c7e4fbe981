#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "equipo/disco.h"

namespace rk::shell {
class Shell;
}

namespace rk::equipo {

// The process-wide device identity. Every read or change of `disco` takes `cerrojo`;
// `conexion` lets one heartbeat talk to the server at a time.
struct EstadoEquipo {
  shell::Shell* app = nullptr;  // to emit events to every web view; null in tests
  std::filesystem::path ruta;   // equipo.json
  std::chrono::steady_clock::time_point inicio;
  std::mutex cerrojo;
  Disco disco;
  std::mutex conexion;
};

// Writes the record to `ruta` (folder made when missing) through a unique temporary file
// created with mode 0600 and renamed over it. Error text on failure; the previous file
// then stays as it was. Holds the identity lock for the whole write.
std::optional<std::string> disco_guardar(EstadoEquipo& estado);

// Set-once process-wide identity: the first call wins, later ones change nothing.
bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado);
// The identity, or null before the start-up step has set it.
std::shared_ptr<EstadoEquipo> estado_equipo();

}  // namespace rk::equipo
