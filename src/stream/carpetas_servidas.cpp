/*
 * Resolves folder names to real paths and publishes them as one read-only snapshot for the request
 * handlers. Music folders and program folders are set by separate calls; each replaces its own
 * part and rebuilds the joined lists from both. Paths are resolved before the lock is taken, so a
 * slow disk does not hold up readers, and a reader that already has a snapshot keeps it unchanged.
 */
#include "stream/carpetas_servidas.h"

#include <stdlib.h>

#include <mutex>

namespace rk::stream {
namespace {

std::vector<CarpetaServida> resueltas(const std::vector<std::string>& rutas) {
  std::vector<CarpetaServida> r;
  r.reserve(rutas.size());
  for (const auto& ruta : rutas) {
    if (ruta.empty()) continue;
    CarpetaServida c{ruta, {}};
    // A null buffer makes realpath allocate the result, hence the free. A folder that cannot be
    // resolved stays listed, with `real` empty.
    if (char* real = ::realpath(ruta.c_str(), nullptr)) {
      c.real = real;
      ::free(real);
    }
    r.push_back(std::move(c));
  }
  return r;
}

struct Carpetas {
  std::mutex cerrojo;
  std::vector<CarpetaServida> musica, programa, vedadas;
  std::shared_ptr<const CarpetasServidas> juntas = std::make_shared<const CarpetasServidas>();

  // Call with `cerrojo` held. It builds a new object instead of editing `juntas`, which readers
  // may be using without the lock.
  void juntar() {
    auto v = std::make_shared<CarpetasServidas>();
    v->servidas = musica;
    v->servidas.insert(v->servidas.end(), programa.begin(), programa.end());
    v->vedadas = vedadas;
    juntas = std::move(v);
  }
};

Carpetas& carpetas() {
  static Carpetas* c = new Carpetas;  // read by server threads until the process ends
  return *c;
}

}  // namespace

CarpetasServidas CarpetasServidas::de(const std::vector<std::string>& servidas, const std::vector<std::string>& vedadas) {
  return {resueltas(servidas), resueltas(vedadas)};
}

void carpetas_musica_fijar(const std::vector<std::string>& nuevas) {
  auto r = resueltas(nuevas);
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  c.musica = std::move(r);
  c.juntar();
}

void carpetas_programa_fijar(const std::filesystem::path& cache, const std::filesystem::path& config) {
  std::vector<std::string> programa, vedadas;
  if (!cache.empty()) programa.push_back(cache.string());
  if (!config.empty()) {
    programa.push_back((config / "publicidad").string());
    programa.push_back((config / "fondos").string());
    // The whole folder is barred while two of its subfolders are served: a file in fondos/ has the
    // deeper served folder and goes out, one directly in `config` does not.
    vedadas.push_back(config.string());
  }
  auto p = resueltas(programa);
  auto v = resueltas(vedadas);
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  c.programa = std::move(p);
  c.vedadas = std::move(v);
  c.juntar();
}

std::shared_ptr<const CarpetasServidas> carpetas_servidas() {
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  return c.juntas;
}

}  // namespace rk::stream
