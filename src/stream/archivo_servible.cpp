#include "stream/archivo_servible.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "comun/error_sistema.h"

namespace rk::stream {
namespace {

std::string ruta_real(const std::string& ruta) {
  std::unique_ptr<char, decltype(&::free)> r(::realpath(ruta.c_str(), nullptr), &::free);
  return r ? std::string(r.get()) : std::string();
}

bool dentro_de(std::string_view ruta, std::string_view carpeta) {
  if (carpeta == "/") return ruta.size() > 1;
  return ruta.size() > carpeta.size() && ruta.starts_with(carpeta) && ruta[carpeta.size()] == '/';
}

// How much of the file's real path `carpeta` covers; 0 when it does not hold it. A folder
// that is a leading part of the real path is already its own real path (an ancestor in such
// a path is no link and holds no dot segment); the others are compared by their real path,
// resolved when the list was made or, failing that, now.
std::size_t cubre(std::string_view real, const CarpetaServida& carpeta) {
  if (dentro_de(real, carpeta.ruta)) return carpeta.ruta.size();
  const std::string raiz = carpeta.real.empty() ? ruta_real(carpeta.ruta) : carpeta.real;
  if (!raiz.empty() && dentro_de(real, raiz)) return raiz.size();
  return 0;
}

std::size_t mas_honda(std::string_view real, const std::vector<CarpetaServida>& carpetas) {
  std::size_t mejor = 0;
  for (const auto& c : carpetas) mejor = std::max(mejor, cubre(real, c));
  return mejor;
}

// The deepest folder that holds the file decides; a forbidden one wins a tie.
bool servible(std::string_view real, const CarpetasServidas& carpetas) {
  const std::size_t servida = mas_honda(real, carpetas.servidas);
  return servida > 0 && servida > mas_honda(real, carpetas.vedadas);
}

comun::Fallo no_servible(const char* por_que) { return comun::Fallo{por_que}; }

}  // namespace

comun::Resultado<ArchivoServible> archivo_servible_abrir(const std::string& ruta, const CarpetasServidas& carpetas) {
  // A relative path would resolve against the working directory; a NUL would cut the path
  // short in the system call.
  if (ruta.empty() || ruta.front() != '/') return no_servible("ruta relativa");
  if (ruta.find('\0') != std::string::npos) return no_servible("ruta con NUL");
  std::string real = ruta_real(ruta);
  if (real.empty()) return comun::fallo_sistema(errno);
  if (!servible(real, carpetas)) return no_servible("fuera de las carpetas servidas");

  ArchivoServible a;
  a.archivo = comun::Descriptor(
      ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  struct stat info;
  if (!a.archivo) {
    // Readable metadata but unreadable content: the head goes out, the body does not.
    if (::lstat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return no_servible("no es un archivo regular");
    }
    a.tamano = static_cast<std::uint64_t>(info.st_size);
    return a;
  }
  if (::fstat(a.archivo.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return no_servible("no es un archivo regular");
  }
  // Where the open really landed; without /proc the realpath check above stands alone.
  char abierto[PATH_MAX];
  std::string propio = "/proc/self/fd/" + std::to_string(a.archivo.fd());
  ssize_t n = ::readlink(propio.c_str(), abierto, sizeof abierto);
  if (n >= 0 && std::string_view(abierto, static_cast<std::size_t>(n)) != real) {
    return no_servible("la ruta cambió al abrirla");
  }
  a.tamano = static_cast<std::uint64_t>(info.st_size);
  return a;
}

}  // namespace rk::stream
