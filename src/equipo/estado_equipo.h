#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/http_cliente.h"
#include "comun/resultado.h"
#include "equipo/disco.h"

namespace rk::equipo {

// The process-wide device identity. Every read or change of `disco` takes `cerrojo`;
// `conexion` lets one heartbeat talk to the server at a time.
struct EstadoEquipo {
  // Emits an event to every web view, from any thread; empty in tests that do not listen.
  std::function<void(const std::string& evento, const nlohmann::json& datos)> emitir;
  std::filesystem::path ruta;   // equipo.json
  std::chrono::steady_clock::time_point inicio;
  std::mutex cerrojo;
  Disco disco;
  std::mutex conexion;
  // Held by disco_guardar across its write (taken before `cerrojo`, never after): writes of
  // equipo.json go one at a time.
  std::mutex cerrojo_archivo;
};

// Writes the record to `ruta` (folder made when missing) through a unique temporary file
// created with mode 0600 and renamed over it. On failure the previous file stays as it
// was. The identity lock is held only to copy the record, never across the disk (every
// request's identity headers and equipo_estado take it); writes go one at a time, each with
// the record as it was when its turn came, so the file never goes back to an older one.
comun::Resultado<void> disco_guardar(EstadoEquipo& estado);

// Whether the device is blocked, read under the identity's lock; false before the identity
// exists (a null `estado`). The second form reads the process-wide identity.
bool equipo_bloqueado_consultar(const std::shared_ptr<EstadoEquipo>& estado);
bool equipo_bloqueado_consultar();

// The identity headers for a request to `url`: X-Ruk-Device, X-Ruk-Session, X-Ruk-Key, in
// this order, only when the device is registered (non-empty sesion) and the URL begins with
// the registered server (its trailing '/' removed) followed by one '/'. Empty otherwise,
// and also when a value holds a control character (it came from a server; it would split
// the header).
std::vector<std::pair<std::string, std::string>> cabeceras_equipo(std::string_view url);
std::vector<std::pair<std::string, std::string>> cabeceras_equipo(EstadoEquipo& estado, std::string_view url);

// Gives a request the identity headers by the rule above, decided again for every hop of
// it, so a redirect to another server never carries them. Nothing when `estado` is null.
void cabeceras_equipo_agregar(comun::PeticionHttp& peticion, std::shared_ptr<EstadoEquipo> estado);
// The same with the process-wide identity.
void cabeceras_equipo_agregar(comun::PeticionHttp& peticion);

// The server ordered a block: baneado and motivo set under the lock, equipo.json written
// (a failure is ignored: the block holds in memory), then "equipo:bloqueado" emitted to
// every web view with the device state.
void equipo_bloquear(EstadoEquipo& estado, std::string motivo);

// The device state for the page: the stored reply (when an object) with id, nombre, so,
// tipoId, registrado, baneado, motivo and uptime (whole seconds since `inicio`) set over it.
nlohmann::json informe_equipo_construir(EstadoEquipo& estado);

// Whole seconds since `inicio`; 0 when the clock reads earlier.
std::uint64_t equipo_uptime(const EstadoEquipo& estado);

// The answer of equipo_estado: the device state without `comando` and `comandoId` (a remote
// command reaches the page only with the heartbeat that brought it), or {baneado: false,
// registrado: false} before the identity exists (a null `estado`). Never waits for a
// heartbeat in flight.
nlohmann::json equipo_estado_consultar(const std::shared_ptr<EstadoEquipo>& estado);

// Set-once process-wide identity: the first call wins, later ones change nothing.
bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado);
// The identity, or null before the start-up step has set it.
std::shared_ptr<EstadoEquipo> estado_equipo();

}  // namespace rk::equipo
