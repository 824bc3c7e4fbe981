#include "comun/archivo_apartar.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "comun/error_sistema.h"

namespace rk::comun {
namespace {

// rename without replacing; file systems without that flag get a check and a plain rename.
int renombrar_sin_reemplazar(const std::filesystem::path& de, const std::filesystem::path& a) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::access(a.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(de.c_str(), a.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Resultado<std::filesystem::path> archivo_apartar(const std::filesystem::path& ruta,
                                                 std::chrono::system_clock::time_point cuando) {
  std::time_t t = std::chrono::system_clock::to_time_t(cuando);
  std::tm local{};
  ::localtime_r(&t, &local);
  char fecha[32];
  std::strftime(fecha, sizeof fecha, "%Y-%m-%d-%H%M%S", &local);
  const std::string base = ruta.string() + kMarcaApartada + fecha;
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path destino = n == 1 ? base : base + "-" + std::to_string(n);
    int e = renombrar_sin_reemplazar(ruta, destino);
    if (e == 0) return destino;
    if (e != EEXIST) return fallo_sistema(e);
  }
  return fallo_sistema(EEXIST);
}

}  // namespace rk::comun
