#include "catalogo/zip_extraer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "catalogo/cache_pendiente.h"
#include "catalogo/zip_nombre.h"
#include "comun/archivo_atomico.h"
#include "comun/descriptor.h"

namespace rk::catalogo {

namespace {

bool archivo_util(const std::filesystem::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// A fresh temporary file in carpeta, hidden and unique, created with 0666 reduced by the
// file-creation mask like the final file. Its name also keeps a concurrent scan from taking
// a half-written file for a finished one.
struct Temporal {
  comun::Descriptor fd;
  std::filesystem::path ruta;
};
std::optional<Temporal> temporal_crear(const std::filesystem::path& carpeta) {
  static thread_local std::mt19937_64 azar{std::random_device{}()};
  for (int intento = 0; intento < 16; ++intento) {
    char sufijo[17];
    std::snprintf(sufijo, sizeof sufijo, "%016llx", static_cast<unsigned long long>(azar()));
    Temporal t;
    t.ruta = carpeta / (std::string(".extraccion-") + sufijo + ".part");
    t.fd = comun::Descriptor(::open(t.ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (t.fd) return t;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> zip_entrada_extraer(const ZipArchivo& archivo,
                                                         std::string_view nombre,
                                                         const std::filesystem::path& carpeta,
                                                         CachePendiente* pendiente) {
  std::string archivo_nombre = zip_nombre_archivo(nombre);
  if (archivo_nombre.empty()) return std::nullopt;
  std::filesystem::path destino = carpeta / archivo_nombre;
  if (archivo_util(destino)) return destino;

  auto posicion = archivo.buscar(nombre);
  if (!posicion) return std::nullopt;
  auto abierta = archivo.entrada_abrir(*posicion);
  if (!abierta) return std::nullopt;

  auto temporal = temporal_crear(carpeta);
  if (!temporal && errno == ENOENT && comun::carpeta_crear(carpeta)) temporal = temporal_crear(carpeta);
  if (!temporal) return std::nullopt;
  const int fd = temporal->fd.fd();
  auto escribir = [fd](const unsigned char* p, std::size_t n) {
    return comun::escribir_todo(fd, std::string_view(reinterpret_cast<const char*>(p), n)).ok();
  };
  bool bien = archivo.entrada_leer(*abierta, escribir).ok();
  if (bien && pendiente) {
    // Flushed and renamed with the scan's other files; the disk starts on it now.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (temporal->fd.cerrar().ok()) {
      pendiente->anotar(temporal->ruta, destino);
      return destino;
    }
    bien = false;
  }
  // The rename must not publish a file whose blocks are not on disk yet: after a crash the
  // reuse test would take a truncated file for a finished one.
  bien = bien && ::fsync(fd) == 0;
  bien = temporal->fd.cerrar().ok() && bien;
  if (bien) {
    // A directory in the way makes the rename fail, as creating the target would.
    bien = ::rename(temporal->ruta.c_str(), destino.c_str()) == 0;
  }
  if (!bien) {
    ::unlink(temporal->ruta.c_str());
    return std::nullopt;
  }
  return destino;
}

}  // namespace rk::catalogo
