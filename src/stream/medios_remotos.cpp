/*
 * Pairs a map of entries with a queue of ids in registration order, both under one lock, so that
 * the oldest ids leave once the capacity is passed.
 */
#include "stream/medios_remotos.h"

namespace rk::stream {

void RegistroMediosRemotos::registrar(const std::string& id, MedioRemoto medio) {
  std::lock_guard bloqueo(cerrojo_);
  medios_.insert_or_assign(id, std::move(medio));
  orden_.push_back(id);
  while (orden_.size() > capacidad_) {
    // An id registered twice leaves with its newer registration only.
    std::string viejo = std::move(orden_.front());
    orden_.pop_front();
    bool sigue = false;
    for (const auto& otro : orden_) sigue = sigue || otro == viejo;
    // With a capacity of 2, registering a, a, b takes out the first a, yet its entry stays.
    if (!sigue) medios_.erase(viejo);
  }
}

std::optional<MedioRemoto> RegistroMediosRemotos::buscar(std::string_view id) const {
  std::lock_guard bloqueo(cerrojo_);
  auto it = medios_.find(std::string(id));
  if (it == medios_.end()) return std::nullopt;
  return it->second;
}

RegistroMediosRemotos& medios_remotos() {
  static RegistroMediosRemotos registro;
  return registro;
}

}  // namespace rk::stream
