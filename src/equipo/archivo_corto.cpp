#include "equipo/archivo_corto.h"

#include <cstdint>

#include "comun/archivo_leer.h"
#include "comun/utf8.h"

namespace rk::equipo {
namespace {

// /proc and /sys report a size of 0 or one page whatever they hold, so the bound is what
// keeps a file put in the place of an attribute from being read whole.
constexpr std::uint64_t kArchivoCortoMaximo = 64 * 1024;

}  // namespace

std::optional<std::string> archivo_corto_leer(const std::filesystem::path& ruta) {
  auto datos = comun::archivo_leer(ruta, kArchivoCortoMaximo);
  if (!datos || !comun::utf8_valido(*datos)) return std::nullopt;
  std::string_view texto = comun::recortar_unicode(*datos);
  if (texto.empty()) return std::nullopt;
  return std::string(texto);
}

}  // namespace rk::equipo
