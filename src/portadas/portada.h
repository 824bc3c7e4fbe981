#pragma once
// The two records of the online covers and their JSON forms: `Portada`, one image found for
// an artist or an album with its credits, and `Cache`, the stored outcome of one lookup
// (cache_leer.h reads it from the cover folder). Both are written compact, members in the
// order below.
//
//   std::string t = portada_a_json(p);            // "null" for no image
//   auto c = cache_leer(texto);                   // object or array form; refusals as the reader's text
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::portadas {

struct Portada {
  std::string ruta;    // absolute path of the image in the cover folder
  std::string titulo;
  std::string artista;
  std::string tipo;    // "album" or "artista"
  std::string fuente;
  std::string pagina;
  std::string autor;
  std::string licencia;
  std::string licenciaUrl;
};

inline auto descripcion_json(std::type_identity<Portada>) {
  using namespace rk::comun;
  return registro_json<Portada>("Portada", campo("ruta", &Portada::ruta).requerido(),
                                campo("titulo", &Portada::titulo).requerido(),
                                campo("artista", &Portada::artista).requerido(),
                                campo("tipo", &Portada::tipo).requerido(),
                                campo("fuente", &Portada::fuente).requerido(),
                                campo("pagina", &Portada::pagina).requerido(),
                                campo("autor", &Portada::autor).requerido(),
                                campo("licencia", &Portada::licencia).requerido(),
                                campo("licenciaUrl", &Portada::licenciaUrl).requerido());
}

struct Cache {
  std::uint64_t consultado = 0;      // seconds since the Unix epoch when it was written
  std::optional<Portada> resultado;  // none: the lookup found nothing (a miss)
};

// `consultado` takes the strict u64 reader (no fraction, no sign, no wrap); a missing
// `resultado` reads as a miss.
inline auto descripcion_json(std::type_identity<Cache>) {
  using namespace rk::comun;
  return registro_json<Cache>("Cache", campo("consultado", &Cache::consultado).requerido(),
                              campo("resultado", &Cache::resultado));
}

// Compact JSON of an image, or the literal null for none.
std::string portada_a_json(const std::optional<Portada>& portada);
// null reads as none; otherwise an object with the nine texts or an array of them in order.
comun::Resultado<std::optional<Portada>> portada_leer(std::string_view texto);

std::string cache_a_json(const Cache& cache);
comun::Resultado<Cache> cache_leer(std::string_view texto);

}  // namespace rk::portadas
