/*
 * Each split answer waits in a map under a fresh id: guardar files it and sweeps out stale ones,
 * and tomar cuts parts from it on request, in whatever order they are asked for.
 */
#include "shell/sobres_en_partes.h"

#include <iterator>

namespace rk::shell {

std::uint64_t SobresEnPartes::guardar(std::string ventana, std::shared_ptr<const SobreTexto> sobre,
                                      Reloj::time_point ahora) {
  for (auto it = pendientes_.begin(); it != pendientes_.end();)
    it = ahora - it->second.desde > kPlazo ? pendientes_.erase(it) : std::next(it);
  // Counted before sobre is moved from below; it must be at least 1, as tomadas[0] is written
  // unchecked.
  const std::size_t partes = sobre->cortes.size();
  std::uint64_t id = siguiente_++;
  std::vector<bool> tomadas(partes, false);
  tomadas[0] = true;  // the first went with the answer
  pendientes_[id] = Pendiente{std::move(ventana), std::move(sobre), std::move(tomadas), partes - 1, ahora};
  return id;
}

std::optional<std::string> SobresEnPartes::tomar(std::string_view ventana, std::uint64_t id, std::size_t indice) {
  auto it = pendientes_.find(id);
  if (it == pendientes_.end() || it->second.ventana != ventana) return std::nullopt;
  Pendiente& p = it->second;
  if (indice == 0 || indice >= p.tomadas.size()) return std::nullopt;
  // Built before the erase below, which destroys the entry p refers to.
  std::string parte = puente_parte(*p.sobre, indice, kMarcaParte);
  // A part asked for again is served again but not counted twice: with 3 parts, faltan starts at 2
  // and only parts 1 and 2 lower it.
  if (!p.tomadas[indice]) {
    p.tomadas[indice] = true;
    if (--p.faltan == 0) pendientes_.erase(it);
  }
  return parte;
}

}  // namespace rk::shell
