#pragma once
// The cover folder as the page reads and clears it without searching: the saved image of an
// artist and album (one hash, one small read, one status; no lock, no network; still a disk
// read, so never on the window's thread), and the cleanup, which ends a running search at its
// next checkpoint.
#include <filesystem>
#include <optional>
#include <string_view>

#include "comun/resultado.h"
#include "portadas/portada.h"
#include "portadas/servicio_portadas.h"

namespace rk::portadas {

// The stored image of the pair, however old its record, while its file is still a regular
// file; none for a generic artist, a miss, an unreadable record or a missing image.
std::optional<Portada> portada_guardada(const std::filesystem::path& carpeta_cache, std::string_view artista,
                                        std::string_view album);

// Makes every running search stale, waits for `turno`, then removes the cover folder whole
// (a missing one is no error). Pauses are kept.
comun::Resultado<void> portadas_limpiar(ServicioPortadas& servicio, const std::filesystem::path& carpeta_cache);

}  // namespace rk::portadas
