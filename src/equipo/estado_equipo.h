#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/resultado.h"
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
// created with mode 0600 and renamed over it. On failure the previous file stays as it
// was. Holds the identity lock for the whole write.
comun::Resultado<void> disco_guardar(EstadoEquipo& estado);

// Whether the device is blocked; false before the identity exists.
bool equipo_bloqueado_consultar();

// The identity headers for a request to `url`: X-Ruk-Device, X-Ruk-Session, X-Ruk-Key, in
// this order, only when the device is registered (non-empty sesion) and the URL begins with
// the registered server (its trailing '/' removed) followed by one '/'. Empty otherwise.
std::vector<std::pair<std::string, std::string>> cabeceras_equipo(std::string_view url);
std::vector<std::pair<std::string, std::string>> cabeceras_equipo(EstadoEquipo& estado, std::string_view url);

// The device state for the page: the stored reply (when an object) with id, nombre, so,
// tipoId, registrado, baneado, motivo and uptime (whole seconds since `inicio`) set over it.
nlohmann::json informe_equipo_construir(EstadoEquipo& estado);

// Set-once process-wide identity: the first call wins, later ones change nothing.
bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado);
// The identity, or null before the start-up step has set it.
std::shared_ptr<EstadoEquipo> estado_equipo();

}  // namespace rk::equipo
