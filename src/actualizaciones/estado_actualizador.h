#pragma once
// The updater's state: registered by the start-up step, shared by the version_ commands and
// their background work. Never written to disk: after a restart it starts empty.
//
// Locks: `cerrojo_comprobada` only while an offer is copied in or out, `cerrojo_descargada`
// only while the finished download is copied in or out; never both, never across network or
// disk work. `descargando` is the download's try-lock, `cancelar` its stop request.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actualizaciones/servidor_actualizaciones.h"
#include "comun/desvios_red.h"

namespace rk::actualizaciones {

// An update offer (`Version` record; reader and writer in version_registro.h).
struct Version {
  std::string version;
  std::vector<std::string> notas;
  std::string fecha;
  std::string url;
  std::string sha256;
  std::optional<std::uint64_t> tamano;
  std::string formato;
  std::string firma;

  bool operator==(const Version&) const = default;
};

// What the shipped program never changes: tests and the test variant of the program reach a
// fake update server under the real host name and hand the key its records are signed with.
struct OpcionesActualizador {
  comun::DesviosRed desvios;
  std::string clave_publicador{kClavePublicador};  // Base64 text, trimmed before decoding
  // The application's per-user cache folder, or none when it cannot be determined (the
  // start-up step gives the directory resolver; none here: downloads have nowhere to go).
  std::function<std::optional<std::filesystem::path>()> carpeta_cache;
};

struct DescargaLista {
  std::filesystem::path ruta;
  Version version;
};

struct EstadoActualizador {
  EstadoActualizador() = default;
  explicit EstadoActualizador(OpcionesActualizador o) : opciones(std::move(o)) {}

  const OpcionesActualizador opciones;

  std::mutex cerrojo_comprobada;
  std::optional<Version> comprobada;

  std::mutex cerrojo_descargada;
  std::optional<DescargaLista> descargada;

  std::atomic<bool> descargando{false};
  std::atomic<bool> cancelar{false};
};

// Asks a running update download to stop; the flag stays set until a download starts.
inline void version_cancelar(EstadoActualizador& estado) { estado.cancelar.exchange(true); }

}  // namespace rk::actualizaciones
