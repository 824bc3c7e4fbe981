#include "portadas/cache_leer.h"

#include "comun/archivo_leer.h"

namespace rk::portadas {
namespace {

// Nine texts of at most a few kilobytes each; anything far larger is not a record.
constexpr std::uint64_t kRegistroMaximo = 1024 * 1024;

}  // namespace

std::filesystem::path carpeta_portadas(const std::filesystem::path& carpeta_cache) {
  return carpeta_cache / kCarpetaPortadas;
}

std::filesystem::path registro_ruta(const std::filesystem::path& carpeta, std::string_view clave) {
  return carpeta / (std::string(clave) + ".json");
}

std::optional<Cache> cache_portada_leer(const std::filesystem::path& carpeta, std::string_view clave) {
  auto texto = comun::archivo_leer(registro_ruta(carpeta, clave), kRegistroMaximo);
  if (!texto) return std::nullopt;
  auto cache = cache_leer(*texto);
  if (!cache) return std::nullopt;
  return std::move(*cache);
}

}  // namespace rk::portadas
