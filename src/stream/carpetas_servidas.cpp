#include "stream/carpetas_servidas.h"

#include <mutex>

namespace rk::stream {
namespace {

struct Carpetas {
  std::mutex cerrojo;
  std::vector<std::string> musica, programa;
  std::shared_ptr<const std::vector<std::string>> juntas =
      std::make_shared<const std::vector<std::string>>();

  void juntar() {
    auto v = std::make_shared<std::vector<std::string>>(musica);
    v->insert(v->end(), programa.begin(), programa.end());
    juntas = std::move(v);
  }
};

Carpetas& carpetas() {
  static Carpetas* c = new Carpetas;  // read by server threads until the process ends
  return *c;
}

}  // namespace

void carpetas_musica_fijar(std::vector<std::string> nuevas) {
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  c.musica = std::move(nuevas);
  c.juntar();
}

void carpetas_programa_fijar(std::vector<std::string> nuevas) {
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  c.programa = std::move(nuevas);
  c.juntar();
}

std::shared_ptr<const std::vector<std::string>> carpetas_servidas() {
  auto& c = carpetas();
  std::lock_guard bloqueo(c.cerrojo);
  return c.juntas;
}

}  // namespace rk::stream
