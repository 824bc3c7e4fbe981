#pragma once
// Album covers from the Cover Art Archive, found two ways: the MusicBrainz step (search the
// artist's release groups, keep the ones that really are theirs, oldest first, front image of
// the first the archive holds) and the release-group shortcut (a group id Wikidata names).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "portadas/busqueda.h"

namespace rk::portadas {

// At most this many candidates are asked of the archive; a 404 moves on to the next.
inline constexpr std::size_t kCandidatosMaximos = 3;

// The MusicBrainz step: at most one search and three image requests.
Hallazgo paso_musicbrainz(const Busqueda& b);

// The release-group shortcut: the front image of group `grupo` (nothing, without a request,
// when it is not in the identifier shape).
Hallazgo atajo_grupo(const Busqueda& b, std::string_view grupo);

// The query text of the step, before percent-encoding: the artist (and the album, when
// given) as quoted terms, backslashes doubled first, then quotes escaped.
std::string consulta_musicbrainz(std::string_view artista, std::string_view album);

// A release group of the reply that may be the album: credited to the artist (a credit's
// `name` or its `artist`'s `name`, compared in the comparable form), not Live, DJ-mix,
// Interview or Compilation, an id in the identifier shape, and the album's title when one
// is given.
bool candidato_album_valido(const nlohmann::json& grupo, std::string_view artista, std::string_view album);

}  // namespace rk::portadas
