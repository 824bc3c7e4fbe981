#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "catalogo/zip_archivo.h"

namespace rk::catalogo {

// Copies the entry called nombre into carpeta (made when missing) as a plain file named after
// the last component of the entry's name, and answers its path. A non-empty regular file
// already there of the entry's size (or of any size when the archive lacks the entry) is
// answered unchanged without reading the archive; a link there is no such file, whatever it
// points at, and is replaced. The content is streamed, not flushed,
// into the target while its name is free, else into a temporary file beside it that is
// renamed over it only once its CRC-32 and size match; a bad entry leaves no file of its own
// and never replaces one. Every failure is none.
std::optional<std::filesystem::path> zip_entrada_extraer(const ZipArchivo& archivo,
                                                         std::string_view nombre,
                                                         const std::filesystem::path& carpeta);

}  // namespace rk::catalogo
