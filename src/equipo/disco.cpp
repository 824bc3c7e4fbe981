/*
 * Converts a Disco record to and from JSON text, mapping a failed parse to an empty optional.
 */
#include "equipo/disco.h"

namespace rk::equipo {

std::optional<Disco> disco_leer(std::string_view texto) {
  auto r = comun::json_leer<Disco>(texto);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::string disco_texto(const Disco& disco) { return comun::json_escribir(disco, comun::FormaJson::bonita); }

}  // namespace rk::equipo
