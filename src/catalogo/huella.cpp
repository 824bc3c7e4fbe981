/*
 * Names a file's state by path, size and modification time, so that a change of size or second
 * gives another text, and hashes texts to a fixed length.
 */
#include "catalogo/huella.h"

#include <sys/stat.h>

#include "catalogo/ruta_texto.h"
#include "comun/hashes.h"

namespace rk::catalogo {

std::optional<std::string> huella_archivo(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
  return huella_texto(ruta_texto(ruta), st);
}

std::string huella_texto(std::string_view ruta, const struct stat& st) {
  const long long segundos = st.st_mtim.tv_sec < 0 ? 0 : static_cast<long long>(st.st_mtim.tv_sec);
  // 1500 bytes at "/m/a.mp3", modified at second 90.7, give "/m/a.mp3-1500-90".
  return std::string(ruta) + "-" + std::to_string(static_cast<unsigned long long>(st.st_size)) + "-" +
         std::to_string(segundos);
}

std::string huella_hash(std::string_view texto) { return comun::siphash13_texto_hex(texto); }

}  // namespace rk::catalogo
