/*
 * Takes the unit off a range value, and turns the first range of a list into inclusive offsets
 * that lie within the file.
 */
#include "stream/rango.h"

#include "comun/decimal.h"
#include "comun/utf8.h"

namespace rk::stream {

std::optional<Rango> rango_interpretar(std::string_view tramo, std::uint64_t tamano) {
  tramo = comun::recortar_unicode(tramo);
  tramo = comun::recortar_unicode(tramo.substr(0, tramo.find(',')));
  size_t guion = tramo.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  std::string_view primera = tramo.substr(0, guion);
  std::string_view segunda = comun::recortar_unicode(tramo.substr(guion + 1));
  // Without this, tamano - 1 would wrap around for an empty file.
  if (tamano == 0) return std::nullopt;
  if (!primera.empty()) {
    auto inicio = comun::decimal_leer(comun::recortar_unicode(primera));
    if (!inicio || *inicio >= tamano) return std::nullopt;
    std::uint64_t fin = tamano - 1;
    if (!segunda.empty()) {
      auto n = comun::decimal_leer(segunda);
      if (!n) return std::nullopt;
      // An end past the file is cut: "990-5000" of 1000 bytes gives 990 to 999.
      if (*n < fin) fin = *n;
    }
    if (fin < *inicio) return std::nullopt;
    return Rango{*inicio, fin};
  }
  if (segunda.empty()) return std::nullopt;
  auto n = comun::decimal_leer(segunda);
  if (!n || *n == 0) return std::nullopt;
  // Of 1000 bytes, "-300" gives 700 to 999; "-5000" gives the whole file, where the subtraction
  // would wrap.
  std::uint64_t inicio = *n >= tamano ? 0 : tamano - *n;
  return Rango{inicio, tamano - 1};
}

std::string_view rango_sin_unidad(std::string_view valor) {
  valor = comun::recortar_unicode(valor);
  if (valor.starts_with("bytes=")) valor.remove_prefix(6);
  return valor;
}

}  // namespace rk::stream
