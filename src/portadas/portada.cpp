/*
 * Turns the cover records into JSON text and back through the shared writer and reader, with the
 * members that the descripcion_json functions beside the records list.
 */
#include "portadas/portada.h"

namespace rk::portadas {

std::string portada_a_json(const std::optional<Portada>& portada) { return comun::json_escribir(portada); }

comun::Resultado<std::optional<Portada>> portada_leer(std::string_view texto) {
  return comun::json_leer<std::optional<Portada>>(texto);
}

std::string cache_a_json(const Cache& cache) { return comun::json_escribir(cache); }

comun::Resultado<Cache> cache_leer(std::string_view texto) { return comun::json_leer<Cache>(texto); }

}  // namespace rk::portadas
