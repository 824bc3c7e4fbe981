/*
 * Joins the comparable texts with 0xFF, a byte UTF-8 text cannot contain, so "ab" + "c" and "a" +
 * "bc" hash different bytes.
 */
#include "portadas/clave.h"

#include "comun/hashes.h"
#include "portadas/textos.h"

namespace rk::portadas {

std::string portada_clave(std::string_view artista_normalizado, std::string_view album_normalizado) {
  std::string datos = "v2\xFF";
  datos += texto_comparable(artista_normalizado);
  datos += '\xFF';
  datos += texto_comparable(album_normalizado);
  datos += '\xFF';
  return comun::siphash13_hex(datos);
}

}  // namespace rk::portadas
