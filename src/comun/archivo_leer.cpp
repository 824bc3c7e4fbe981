/*
 * Opens a path, judges the file by its descriptor and reads it to the end into a string that
 * doubles when full. The size from fstat picks the first buffer and refuses early; the count of
 * bytes really read has the last word.
 */
#include "comun/archivo_leer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"

namespace rk::comun {

Resultado<std::string> archivo_leer(const std::filesystem::path& ruta, std::uint64_t maximo, int banderas_extra) {
  // O_NONBLOCK keeps the open of a pipe without a writer from waiting.
  Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | banderas_extra));
  if (!d) return fallo_sistema(errno);
  struct stat st {};
  if (::fstat(d.fd(), &st) != 0) return fallo_sistema(errno);
  if (!S_ISREG(st.st_mode)) return Fallo{"No es un archivo regular.", kArchivoNoRegular};
  const Fallo excede{"El archivo pasa de " + std::to_string(maximo) + " bytes.", kArchivoExcede};
  if (static_cast<std::uint64_t>(st.st_size) > maximo) return excede;

  // The size is only a hint: the file may have changed since the status was taken.
  const std::uint64_t tope = maximo == std::numeric_limits<std::uint64_t>::max() ? maximo : maximo + 1;
  // The extra byte lets an unchanged file reach its end without growing the buffer: 10 bytes get
  // room for 11, and the second read answers 0. It also keeps the size above zero, which the
  // doubling needs.
  std::string datos(static_cast<std::size_t>(std::min<std::uint64_t>(tope, static_cast<std::uint64_t>(st.st_size) + 1)),
                    '\0');
  std::size_t leidos = 0;
  while (leidos < tope) {
    if (leidos == datos.size())
      datos.resize(static_cast<std::size_t>(std::min<std::uint64_t>(tope, std::uint64_t{datos.size()} * 2)));
    const ssize_t n = ::read(d.fd(), datos.data() + leidos, datos.size() - leidos);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fallo_sistema(errno);
    }
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  if (leidos > maximo) return excede;
  datos.resize(leidos);
  return datos;
}

}  // namespace rk::comun
