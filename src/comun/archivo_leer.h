#pragma once
// The one whole-file reader: bounded, so no file (a huge one, /dev/zero or a pipe put in
// its place) can make the program hold more than it asked for, or hang it.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "comun/resultado.h"

namespace rk::comun {

// Reads the whole of a regular file of at most `maximo` bytes. The open never blocks and
// the file is judged on the opened descriptor, so a pipe or folder swapped in after an
// earlier check is refused rather than waited on; no more than `maximo` + 1 bytes are ever
// read, so a file that grows meanwhile cannot make it hold more. `banderas_extra` are
// added to the open (O_NOFOLLOW, for one).
// Failures: the system's text with its errno (Fallo::numero); kArchivoNoRegular for a
// folder, pipe or device; kArchivoExcede when the file holds more than `maximo` bytes.
Resultado<std::string> archivo_leer(const std::filesystem::path& ruta, std::uint64_t maximo, int banderas_extra = 0);

// Fallo::numero of the reader's own refusals (the errno values that describe them).
inline constexpr int kArchivoNoRegular = EINVAL;
inline constexpr int kArchivoExcede = EFBIG;

}  // namespace rk::comun
