/*
 * Adds up the folder's entry sizes in one pass and, above the cap, hands the list to the shared
 * pruner with the total, the lower target and a deleter.
 */
#include "portadas/recortar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "comun/poda.h"

namespace rk::portadas {

void cache_portadas_recortar(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta, ec), fin;
  if (ec) return;
  std::vector<comun::ArchivoPodable> entradas;
  std::uint64_t total = 0;
  for (; it != fin; it.increment(ec)) {
    if (ec) break;
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    entradas.push_back({it->path(), static_cast<std::uint64_t>(st.st_size), st.st_mtim});
    total += static_cast<std::uint64_t>(st.st_size);
  }
  if (total <= kPortadasTope) return;
  // Stopping 30 MiB below the cap leaves room for new covers, so the next stored record need not
  // prune again.
  comun::podar_mas_viejos(std::move(entradas), total, kPortadasMeta,
                          [](const std::filesystem::path& ruta) { return unlink(ruta.c_str()) == 0; });
}

}  // namespace rk::portadas
