#pragma once
// The process-wide state of the online covers, shared by the search, its requests and the
// cover commands. It holds no cover data (that is on disk, cache_leer.h):
//
// - `turno`, the service lock: a search holds it for its whole run (network waits included),
//   the cleanup while it deletes the folder; so they run one at a time.
// - `generacion`: a search or cleanup adds one before waiting for `turno`; a search keeps the
//   new value as its number N and gives up at its next checkpoint once the counter moved on
//   (`vigente`), so the newest one wins. Atomic increments only; read without a lock.
// - the pauses that services asked for, per host, and the instant of the last request (the
//   1.1 s spacing), each behind a lock of its own, held briefly and never together.
//
// Lock order: the settings lock alone and released, then `turno`, then one of the two inner
// locks at a time. Nobody takes `turno` while holding another of them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "comun/desvios_red.h"
#include "comun/http_cliente.h"
#include "comun/resultado.h"

namespace rk::portadas {

using RelojPortadas = std::chrono::steady_clock;

// What tests replace; the program uses the defaults (and the shipped one no desvios).
struct OpcionesPortadas {
  comun::DesviosRed desvios;
  std::chrono::milliseconds tiempo_conexion{5000};
  std::chrono::milliseconds tiempo_total{16000};
  // The monotonic clock of pauses and spacing; empty: steady_clock.
  std::function<RelojPortadas::time_point()> ahora;
  // The spacing's sleep; empty: the calling thread sleeps.
  std::function<void(RelojPortadas::duration)> dormir;
};

inline constexpr std::chrono::milliseconds kEspaciado{1100};
inline constexpr std::uint64_t kPausaSinRetryAfter = 120;
inline constexpr std::uint64_t kPausaMinima = 30;
inline constexpr std::uint64_t kPausaMaxima = 3600;

inline constexpr const char* kTextoReemplazada = "Búsqueda reemplazada por otra selección.";
inline constexpr const char* kTextoEnPausa = "El servicio de imágenes está temporalmente en pausa.";
inline constexpr const char* kTextoSinConexion =
    "No hay conexión con el servicio de imágenes. Se conservan las portadas guardadas.";
inline constexpr const char* kTextoPausaPedida = "El servicio de imágenes pidió una pausa. Se reintentará más tarde.";
inline constexpr const char* kTextoOcupado = "Servicio de portadas ocupado";

class ServicioPortadas {
 public:
  explicit ServicioPortadas(OpcionesPortadas opciones = {});
  ServicioPortadas(const ServicioPortadas&) = delete;
  ServicioPortadas& operator=(const ServicioPortadas&) = delete;

  const OpcionesPortadas& opciones() const { return opciones_; }
  RelojPortadas::time_point ahora() const;

  std::mutex turno;
  std::atomic<std::uint64_t> generacion{0};

  // A checkpoint: none while `n` is still the newest number, else kTextoReemplazada.
  comun::Resultado<void> vigente(std::uint64_t n) const;

  // Before a request to `url`: kTextoEnPausa, at once, when its host is paused; otherwise
  // waits until 1.1 s have passed since the last request let through (holding the spacing
  // lock, so requests leave one at a time) and records this one.
  comun::Resultado<void> pausa_comprobar(std::string_view url);

  // After a request to `url` got no reply or a status of 400 or more: the text for it. 429
  // and 503 pause the host for Retry-After seconds (an optional "+" and digits; anything
  // else 120), raised to 30 and lowered to 3,600, replacing any earlier pause of that host.
  std::string pausa_registrar(std::string_view url, const comun::ResultadoHttp& fallida);

  // Whole seconds left of the longest pause; 0 when none runs.
  std::uint64_t espera_segundos() const;

 private:
  OpcionesPortadas opciones_;
  mutable std::mutex cerrojo_pausas_;
  std::map<std::string, RelojPortadas::time_point, std::less<>> pausas_;
  std::mutex cerrojo_ultima_;
  std::optional<RelojPortadas::time_point> ultima_peticion_;
};

// The host of an address as the pauses and the image rule see it: the text after a leading
// "https://" up to the first "/" (or the end), unchanged (port, user part and capitals
// stay); the empty text when the address does not begin with "https://".
std::string_view anfitrion_de(std::string_view url);

}  // namespace rk::portadas
