#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "comun/descriptor.h"
#include "comun/resultado.h"
#include "stream/carpetas_servidas.h"

namespace rk::stream {

struct ArchivoServible {
  // Empty when the file's metadata could be read but the file could not be opened: the
  // reply then ends after its head.
  comun::Descriptor archivo;
  std::uint64_t tamano = 0;
};

// Opens `ruta` for a reply when it names a regular file that `carpetas` serve, judged by
// where the path really leads (realpath), so '..' and links cannot leave them (nor enter a
// forbidden one); a folder of the lists may itself be a link. A path that is not absolute
// fails like a missing file. The file is opened without waiting (a FIFO swapped in cannot
// hang the caller) and checked again once open, so a folder on the way swapped for a link
// meanwhile is caught too.
comun::Resultado<ArchivoServible> archivo_servible_abrir(const std::string& ruta, const CarpetasServidas& carpetas);

}  // namespace rk::stream
