#include "app/pulsaciones_cedidas.h"

#include <algorithm>

namespace rk::app {

void PulsacionesCedidas::cedida(int canal, Reloj::time_point cuando) {
  std::lock_guard<std::mutex> l(m_);
  cedidas_.push_back({canal, cuando});
  if (cedidas_.size() > kMaximo) cedidas_.pop_front();
}

std::optional<PulsacionesCedidas::Reloj::time_point> PulsacionesCedidas::reclamar(int canal, Reloj::time_point ahora) {
  std::lock_guard<std::mutex> l(m_);
  // The page handles its keys in order, so the oldest still in time is the one it hands back.
  std::erase_if(cedidas_, [&](const Cedida& c) { return ahora - c.cuando > kVigencia; });
  auto it = std::find_if(cedidas_.begin(), cedidas_.end(), [&](const Cedida& c) { return c.canal == canal; });
  if (it == cedidas_.end())
    it = std::find_if(cedidas_.begin(), cedidas_.end(), [](const Cedida& c) { return c.canal == kCanalSinNombre; });
  if (it == cedidas_.end()) return std::nullopt;
  const Reloj::time_point cuando = it->cuando;
  cedidas_.erase(it);
  return cuando;
}

void PulsacionesCedidas::olvidar() {
  std::lock_guard<std::mutex> l(m_);
  cedidas_.clear();
}

}  // namespace rk::app
