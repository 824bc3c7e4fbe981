#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "catalogo/zip_archivo.h"

namespace rk::catalogo {

class CachePendiente;

// Copies the entry called nombre into carpeta (made when missing) as a plain file named after
// the last component of the entry's name, and answers its path. A non-empty regular file
// already there is answered unchanged without reading the archive. The content is streamed
// into a temporary file beside the target and renamed over it (once on disk) only once its
// CRC-32 and size match, so a bad entry leaves no file and never replaces one. With a
// CachePendiente the finished temporary file is only noted there: it takes the target's name
// when the scan publishes its files (read it through pendiente->lectura until then). Every
// failure is none.
std::optional<std::filesystem::path> zip_entrada_extraer(const ZipArchivo& archivo,
                                                         std::string_view nombre,
                                                         const std::filesystem::path& carpeta,
                                                         CachePendiente* pendiente = nullptr);

}  // namespace rk::catalogo
