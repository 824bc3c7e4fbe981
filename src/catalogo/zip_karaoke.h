#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalogo/pista.h"

namespace rk::catalogo {

// One karaoke track from a zip archive: the first media entry (audio or video) and the
// first .cdg entry, in central-directory order, extracted side by side into
// <carpeta_cache>/karaoke/<hash of the archive's fingerprint> and reused from there on later
// scans. No track (and no message) when the archive cannot be read, lacks either entry, or
// an extraction fails.
// The folder cover of a file, as caratula_carpeta_buscar gives it; a scan hands its own,
// which looks each folder up once.
using PortadaCarpeta = std::function<std::optional<std::string>(const std::filesystem::path& archivo)>;
std::optional<Pista> zip_karaoke_leer(const std::filesystem::path& zip, const std::filesystem::path& carpeta_cache,
                                      const PortadaCarpeta& portada_carpeta = {});

}  // namespace rk::catalogo
