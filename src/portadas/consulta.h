#pragma once
// The cover search behind portada_buscar, on the blocking pool: a fresh stored outcome is
// answered without the network; otherwise Wikidata and Commons, then MusicBrainz and the
// Cover Art Archive when that gave no image, and the outcome (an image or a miss) stored as
// the key's record. Searches and the cleanup run one at a time under the service's `turno`;
// the newest search wins (a replaced one gives up at its next checkpoint).
//
//   auto r = portada_consultar(servicio, estado.carpeta_cache, "Ana Lucía", "");
//   if (!r) return r.error();       // one Spanish sentence
//   *r ? portada : null
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "portadas/busqueda.h"

namespace rk::portadas {

// How long a stored outcome is answered without asking again.
inline constexpr std::uint64_t kFrescuraFallo = 900;        // a miss: 15 minutes
inline constexpr std::uint64_t kFrescuraImagen = 2'592'000;  // an image: 30 days

Hallazgo portada_consultar(ServicioPortadas& servicio, const std::filesystem::path& carpeta_cache,
                           std::string_view artista, std::string_view album);

// Whether a stored record answers a search now (`ahora` in seconds since the epoch): an image
// whose file still exists, within 30 days; a miss within 15 minutes. A record from the future
// counts as new.
bool registro_fresco(const Cache& registro, std::uint64_t ahora);

}  // namespace rk::portadas
