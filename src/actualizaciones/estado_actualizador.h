#pragma once
// The updater's state: registered by the start-up step, shared by the version_ commands and
// their background work.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rk::actualizaciones {

// An update offer.
struct Version {
  std::string version;
  std::vector<std::string> notas;
  std::string fecha;
  std::string url;
  std::string sha256;
  std::optional<std::uint64_t> tamano;
  std::string formato;
  std::string firma;
};

struct EstadoActualizador {
  std::mutex cerrojo_comprobada;
  std::optional<Version> comprobada;

  std::mutex cerrojo_descargada;
  std::optional<std::pair<std::filesystem::path, Version>> descargada;

  std::atomic<bool> descargando{false};
  std::atomic<bool> cancelar{false};
};

// Asks a running update download to stop; the flag stays set until a download starts.
inline void version_cancelar(EstadoActualizador& estado) { estado.cancelar.store(true, std::memory_order_release); }

}  // namespace rk::actualizaciones
