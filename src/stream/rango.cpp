#include "stream/rango.h"
#include "comun/utf8.h"

#include <limits>

#include "stream/texto_http.h"

namespace rk::stream {
namespace {

// Unsigned decimal with one optional leading '+'; no sign alone, no other character, no overflow.
std::optional<std::uint64_t> numero(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (n > (max - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

std::optional<Rango> rango_interpretar(std::string_view tramo, std::uint64_t tamano) {
  tramo = comun::recortar_unicode(tramo);
  tramo = comun::recortar_unicode(tramo.substr(0, tramo.find(',')));
  size_t guion = tramo.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  std::string_view primera = tramo.substr(0, guion);
  std::string_view segunda = comun::recortar_unicode(tramo.substr(guion + 1));
  if (tamano == 0) return std::nullopt;
  if (!primera.empty()) {
    auto inicio = numero(comun::recortar_unicode(primera));
    if (!inicio || *inicio >= tamano) return std::nullopt;
    std::uint64_t fin = tamano - 1;
    if (!segunda.empty()) {
      auto n = numero(segunda);
      if (!n) return std::nullopt;
      if (*n < fin) fin = *n;
    }
    if (fin < *inicio) return std::nullopt;
    return Rango{*inicio, fin};
  }
  if (segunda.empty()) return std::nullopt;
  auto n = numero(segunda);
  if (!n || *n == 0) return std::nullopt;
  std::uint64_t inicio = *n >= tamano ? 0 : tamano - *n;
  return Rango{inicio, tamano - 1};
}

std::string_view rango_sin_unidad(std::string_view valor) {
  valor = comun::recortar_unicode(valor);
  if (valor.starts_with("bytes=")) valor.remove_prefix(6);
  return valor;
}

}  // namespace rk::stream
