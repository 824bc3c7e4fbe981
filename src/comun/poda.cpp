/*
 * Frees space by age, working on its own copy of the list.
 */
#include "comun/poda.h"

#include <algorithm>

namespace rk::comun {

std::uint64_t podar_mas_viejos(std::vector<ArchivoPodable> entradas, std::uint64_t total, std::uint64_t meta,
                               const std::function<bool(const std::filesystem::path&)>& borrar) {
  std::stable_sort(entradas.begin(), entradas.end(), [](const ArchivoPodable& a, const ArchivoPodable& b) {
    if (a.modificado.tv_sec != b.modificado.tv_sec) return a.modificado.tv_sec < b.modificado.tv_sec;
    return a.modificado.tv_nsec < b.modificado.tv_nsec;
  });
  for (const auto& e : entradas) {
    if (total <= meta) break;
    // A file that `borrar` could not remove still counts, so newer ones go instead; std::min keeps
    // the unsigned total from wrapping below zero.
    if (borrar(e.ruta)) total -= std::min(total, e.tamano);
  }
  return total;
}

}  // namespace rk::comun
