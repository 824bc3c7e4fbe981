#pragma once
// The remote-media registry: server tracks that stream_remoto registered, each under a
// random id that the page's address carries ("…/_ondal/{id}"), so the account token never
// appears in an address. It holds the newest 32 and lives for the process only.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rk::stream {

// One registered server track, as the session and the page gave it.
struct MedioRemoto {
  std::string servidor;  // not normalised
  std::string token;
  std::string ruta;  // begins with "/player/media?"
};

inline constexpr std::size_t kCapacidadMediosRemotos = 32;

class RegistroMediosRemotos {
 public:
  explicit RegistroMediosRemotos(std::size_t capacidad = kCapacidadMediosRemotos) : capacidad_(capacidad) {}

  // Stores the entry (replacing one under the same id) and drops the oldest ids while
  // more than the capacity are held.
  void registrar(const std::string& id, MedioRemoto medio);
  // A copy of the entry, or none; the lock is held only for the copy.
  std::optional<MedioRemoto> buscar(std::string_view id) const;

 private:
  mutable std::mutex cerrojo_;
  std::size_t capacidad_;
  std::unordered_map<std::string, MedioRemoto> medios_;
  std::deque<std::string> orden_;  // oldest first
};

// The process's registry.
RegistroMediosRemotos& medios_remotos();

}  // namespace rk::stream
