#include "catalogo/zip_extraer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "catalogo/zip_nombre.h"
#include "comun/archivo_atomico.h"
#include "comun/descriptor.h"

namespace rk::catalogo {

namespace {

std::optional<std::uint64_t> tamano_regular(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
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
                                                         const std::filesystem::path& carpeta) {
  std::string archivo_nombre = zip_nombre_archivo(nombre);
  if (archivo_nombre.empty()) return std::nullopt;
  std::filesystem::path destino = carpeta / archivo_nombre;
  auto posicion = archivo.buscar(nombre);
  // Extractions are not flushed: a power cut may leave a short file under the name, which
  // the entry's declared size tells from a finished one.
  if (const auto tamano = tamano_regular(destino);
      tamano && *tamano > 0 && (!posicion || *tamano == archivo.entrada(*posicion).descomprimido))
    return destino;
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
