/*
 * Measures the online cover folder in one flat pass, adding up entry sizes and counting image
 * names; espera_segundos stays 0 here.
 */
#include "portadas/portadas_estado.h"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "portadas/cache_leer.h"

namespace rk::portadas {

EstadoPortadas portadas_contar(const std::filesystem::path& carpeta_cache) {
  EstadoPortadas e;
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta_portadas(carpeta_cache), ec), fin;
  if (ec) return e;
  for (; it != fin; it.increment(ec)) {
    if (ec) break;
    struct stat st{};
    // An entry gone since the listing is skipped; lstat gives a link's own size, not its target's.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    e.bytes += static_cast<std::uint64_t>(st.st_size);
    std::string nombre = it->path().filename().string();
    auto punto = nombre.rfind('.');
    // A name like ".jpg" has no extension here: its bytes count, but not as an image.
    if (punto == std::string::npos || punto == 0) continue;
    std::string ext = nombre.substr(punto + 1);
    if (ext == "jpg" || ext == "png" || ext == "webp") ++e.imagenes;
  }
  return e;
}

}  // namespace rk::portadas
