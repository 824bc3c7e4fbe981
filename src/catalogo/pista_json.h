#pragma once
// JSON forms of the catalogue records: the compact reply of the local catalogue and
// the strict reader of a track handed back by the page (export).

#include <string>
#include <string_view>

#include "catalogo/pista.h"
#include "comun/json_registro.h"

namespace rk::catalogo {

inline auto descripcion_json(std::type_identity<Pista>) {
  using namespace rk::comun;
  return registro_json<Pista>("Pista",
                              campo("id", &Pista::id).requerido(),
                              campo("titulo", &Pista::titulo).requerido(),
                              campo("artista", &Pista::artista).requerido(),
                              campo("album", &Pista::album),
                              campo("genero", &Pista::genero),
                              campo("duracion", &Pista::duracion),
                              campo("tipo", &Pista::tipo),
                              campo("origen", &Pista::origen).requerido(),
                              campo("ruta", &Pista::ruta).requerido(),
                              campo("portada", &Pista::portada),
                              campo("cdg", &Pista::cdg),
                              campo("tamano", &Pista::tamano),
                              campo("karaoke", &Pista::karaoke),
                              campo("categoria", &Pista::categoria));
}

inline auto descripcion_json(std::type_identity<Categoria>) {
  using namespace rk::comun;
  return registro_json<Categoria>("Categoria",
                                  campo("nombre", &Categoria::nombre).requerido(),
                                  campo("portada", &Categoria::portada),
                                  campo("total", &Categoria::total).requerido());
}

inline auto descripcion_json(std::type_identity<Catalogo>) {
  using namespace rk::comun;
  return registro_json<Catalogo>("Catalogo",
                                 campo("pistas", &Catalogo::pistas).requerido(),
                                 campo("categorias", &Catalogo::categorias).requerido());
}

// Compact form: {"pistas":[...],"categorias":[...]}, members in declared order.
std::string catalogo_a_json(const Catalogo& catalogo);
std::string pista_a_json(const Pista& pista);

// A track as the page sends it back: an object (or the array of the fourteen values)
// with id, titulo, artista, origen and ruta required, the rest defaulted, other keys
// ignored, a key given twice refused.
comun::Resultado<Pista> pista_leer(std::string_view texto);
comun::Resultado<Pista> pista_leer_valor(const nlohmann::json& valor);

}  // namespace rk::catalogo
