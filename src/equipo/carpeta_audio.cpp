#include "equipo/carpeta_audio.h"

#include <atomic>

namespace rk::equipo {
namespace {
// Never freed: it lives to the end of the process and readers hold no lock.
std::atomic<const std::filesystem::path*> g_carpeta{nullptr};
}  // namespace

bool carpeta_audio_fijar(std::filesystem::path ruta) {
  auto* nueva = new std::filesystem::path(std::move(ruta));
  const std::filesystem::path* esperado = nullptr;
  if (g_carpeta.compare_exchange_strong(esperado, nueva, std::memory_order_acq_rel)) return true;
  delete nueva;
  return false;
}

std::optional<std::filesystem::path> carpeta_audio() {
  const auto* p = g_carpeta.load(std::memory_order_acquire);
  if (!p) return std::nullopt;
  return *p;
}

}  // namespace rk::equipo
