#pragma once
// The account's music catalogue as it crosses the back end: the server's reply, its tracks,
// and the record answered to the page, which is also the offline copy on disk. Entries pass
// through unchanged; turning them into the page's tracks is the page's business.
//
//   auto r = respuesta_catalogo_leer(cuerpo);          // strict; errors end " at line L column C"
//   if (!r) return texto_ilegible(r.error());
//   CatalogoServidor c = catalogo_de_respuesta(std::move(*r));
//   std::string texto = catalogo_servidor_a_json(c);  // the answer and the copy, same bytes
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/perfil.h"

namespace rk::ondal {

// One track of the server's catalogue; every member may be missing.
struct PistaServidor {
  std::string title;
  std::string artist;
  std::string album;
  double duration = 0.0;  // seconds; written with a fraction (215.0), null when not finite
  std::string path;       // the media path on the server; identifies the track
  std::optional<std::string> cover;  // null and missing are the same; "" counts as present
  std::string type;
  std::string source;

  bool operator==(const PistaServidor&) const = default;
};

inline auto descripcion_json(std::type_identity<PistaServidor>) {
  using namespace rk::comun;
  using P = PistaServidor;
  return registro_json<P>("PistaServidor", campo("title", &P::title), campo("artist", &P::artist),
                          campo("album", &P::album), campo("duration", &P::duration), campo("path", &P::path),
                          campo("cover", &P::cover), campo("type", &P::type), campo("source", &P::source));
}

// The reply of GET /api/cantarel/catalogo. Only these snake-case keys are known here: a
// camel-case costoCredito in a reply is skipped like any unknown key.
struct RespuestaCatalogo {
  Perfil perfil;
  std::vector<PistaServidor> media;
  std::vector<std::string> favoritos;  // track paths
  std::int64_t costo_credito = 0;
  std::int64_t valor_moneda = 0;
};

inline auto descripcion_json(std::type_identity<RespuestaCatalogo>) {
  using namespace rk::comun;
  using R = RespuestaCatalogo;
  return registro_json<R>("RespuestaCatalogo", campo("perfil", &R::perfil).requerido(),
                          campo("media", &R::media).requerido(), campo("favoritos", &R::favoritos),
                          campo("costo_credito", &R::costo_credito), campo("valor_moneda", &R::valor_moneda));
}

// What ondal_catalogo answers and what the offline copy holds (always with sinConexion
// false on disk; the command sets it when it answers from the copy). The copy reader also
// takes the reply's snake-case spellings of the two numbers.
struct CatalogoServidor {
  Perfil perfil;
  std::vector<PistaServidor> media;
  std::vector<std::string> favoritos;
  std::int64_t costoCredito = 0;
  std::int64_t valorMoneda = 0;
  bool sinConexion = false;
};

inline auto descripcion_json(std::type_identity<CatalogoServidor>) {
  using namespace rk::comun;
  using C = CatalogoServidor;
  return registro_json<C>("CatalogoServidor", campo("perfil", &C::perfil), campo("media", &C::media),
                          campo("favoritos", &C::favoritos),
                          campo("costoCredito", &C::costoCredito).alias("costo_credito"),
                          campo("valorMoneda", &C::valorMoneda).alias("valor_moneda"),
                          campo("sinConexion", &C::sinConexion));
}

// The reply body, whole, as one record (nothing but white space around it).
comun::Resultado<RespuestaCatalogo> respuesta_catalogo_leer(std::string_view cuerpo);
// The copy file's bytes; a caller treats any failure as "no copy".
comun::Resultado<CatalogoServidor> catalogo_copia_leer(std::string_view contenido);
// Compact JSON, members in declared order: the command's answer and the copy's content.
std::string catalogo_servidor_a_json(const CatalogoServidor& catalogo);

// The record answered for a reply, member for member, sinConexion false.
CatalogoServidor catalogo_de_respuesta(RespuestaCatalogo respuesta);

}  // namespace rk::ondal
