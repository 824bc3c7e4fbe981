#pragma once
// The Wikidata step of the cover search: the artist's entity (a music word in its
// description), then, when an album is given, the album's entity among those whose performer
// (P175) is that artist; images in this order: the album's own (P18 on Commons), its release
// group in the Cover Art Archive (P436), the artist's photo (P18). At most nine requests.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comun/resultado.h"
#include "portadas/busqueda.h"

namespace rk::portadas {

Hallazgo paso_wikidata(const Busqueda& b);

// A search hit that is the artist: its label or its `match` `text` equals the artist in the
// comparable form, and its description holds one of the music words ("mus", "cant", "band",
// "grupo", "singer", "rapper", "compositor", "duo", "vocal").
bool entidad_artista_coincide(const nlohmann::json& hit, std::string_view artista_comparable);

// The hit's id when its label equals the album in the comparable form and the id is "Q" and
// digits; none otherwise.
std::optional<std::string> entidad_album_coincide(const nlohmann::json& hit, std::string_view album);

// The entities named by "Q1|Q2..." (labels and claims, Spanish and English).
comun::Resultado<nlohmann::json> entidades_pedir(const Busqueda& b, std::string_view ids);

// The first valued claim of the property decides: its text, or none for any other value.
std::optional<std::string> declaracion_texto_leer(const nlohmann::json& entidad, std::string_view propiedad);

// "Q" followed by one or more ASCII digits.
bool id_entidad_valido(std::string_view id);

}  // namespace rk::portadas
