#pragma once
// JSON forms of the catalogue records: the compact reply of the local catalogue, the strict
// reader of a track handed back by the page (export), and a track of the player's queue.

#include <string>
#include <string_view>
#include <tuple>

#include "catalogo/pista.h"
#include "comun/json_registro.h"

namespace rk::catalogo {

namespace detalle {

// One field of a track, read into Pista or a record built on it (R).
template <class R, class M>
comun::CampoJson<R, M> campo_pista(std::string_view nombre, M Pista::*miembro, bool requerido) {
  comun::CampoJson<R, M> c{nombre, miembro};
  c.obligatorio = requerido;
  return c;
}

// The fourteen fields of a track, in their order: id, titulo, artista, origen and ruta always
// required, the others too when `todos`.
template <class R>
auto campos_pista(bool todos) {
  return std::tuple(campo_pista<R>("id", &Pista::id, true), campo_pista<R>("titulo", &Pista::titulo, true),
                    campo_pista<R>("artista", &Pista::artista, true), campo_pista<R>("album", &Pista::album, todos),
                    campo_pista<R>("genero", &Pista::genero, todos), campo_pista<R>("duracion", &Pista::duracion, todos),
                    campo_pista<R>("tipo", &Pista::tipo, todos), campo_pista<R>("origen", &Pista::origen, true),
                    campo_pista<R>("ruta", &Pista::ruta, true), campo_pista<R>("portada", &Pista::portada, todos),
                    campo_pista<R>("cdg", &Pista::cdg, todos), campo_pista<R>("tamano", &Pista::tamano, todos),
                    campo_pista<R>("karaoke", &Pista::karaoke, todos),
                    campo_pista<R>("categoria", &Pista::categoria, todos));
}

}  // namespace detalle

inline auto descripcion_json(std::type_identity<Pista>) {
  return std::apply([](auto... c) { return comun::registro_json<Pista>("Pista", c...); },
                    detalle::campos_pista<Pista>(false));
}

// A queue's track as the page writes it: every field of the track (the page always writes them
// all), and a guest's request's two of its own.
inline auto descripcion_json(std::type_identity<PistaDeCola>) {
  return std::apply(
      [](auto... c) {
        return comun::registro_json<PistaDeCola>("PistaDeCola", c..., comun::campo("sinCobro", &PistaDeCola::sinCobro),
                                                 comun::campo("pedidoId", &PistaDeCola::pedidoId));
      },
      detalle::campos_pista<PistaDeCola>(true));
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
