#include "catalogo/ruta_texto.h"

#include <cstddef>
#include <cstdint>

namespace rk::catalogo {
namespace {

// Length of the well-formed sequence at i, or 0 with `malos` set to the length of the
// maximal ill-formed subpart to replace by one U+FFFD.
std::size_t secuencia(std::string_view s, std::size_t i, std::size_t& malos) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  malos = 1;
  if (c < 0x80) return 1;
  std::size_t largo;
  std::uint8_t min2 = 0x80, max2 = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < largo; ++k) {
    if (i + k >= s.size()) {
      malos = k;
      return 0;
    }
    const std::uint8_t d = b(i + k);
    const bool ok = k == 1 ? (d >= min2 && d <= max2) : (d >= 0x80 && d <= 0xBF);
    if (!ok) {
      malos = k;
      return 0;
    }
  }
  return largo;
}

}  // namespace

bool es_utf8_valido(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t malos;
    const std::size_t n = secuencia(bytes, i, malos);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string texto_utf8_reparado(std::string_view bytes) {
  std::string salida;
  salida.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t malos;
    const std::size_t n = secuencia(bytes, i, malos);
    if (n == 0) {
      salida += "\xEF\xBF\xBD";
      i += malos;
    } else {
      salida.append(bytes.substr(i, n));
      i += n;
    }
  }
  return salida;
}

std::string ruta_texto(const std::filesystem::path& ruta) { return texto_utf8_reparado(ruta.native()); }

}  // namespace rk::catalogo
