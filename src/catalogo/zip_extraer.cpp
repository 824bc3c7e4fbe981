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

// Where the entry is written: the target itself while its name is free (one change of the
// folder instead of two; a reader tells a file still being written by its size), else a
// fresh temporary file beside it, hidden and unique, renamed over it at the end. Created with
// 0666 reduced by the file-creation mask like the final file.
struct Salida {
  comun::Descriptor fd;
  std::filesystem::path ruta;
  bool temporal = false;
  struct stat creado {};
};
std::optional<Salida> salida_crear(const std::filesystem::path& carpeta, const std::filesystem::path& destino) {
  Salida s;
  s.fd = comun::Descriptor(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (s.fd) {
    s.ruta = destino;
    if (::fstat(s.fd.fd(), &s.creado) != 0) {
      ::unlink(destino.c_str());
      return std::nullopt;
    }
    return s;
  }
  if (errno != EEXIST) return std::nullopt;
  static thread_local std::mt19937_64 azar{std::random_device{}()};
  for (int intento = 0; intento < 16; ++intento) {
    char sufijo[17];
    std::snprintf(sufijo, sizeof sufijo, "%016llx", static_cast<unsigned long long>(azar()));
    s.ruta = carpeta / (std::string(".extraccion-") + sufijo + ".part");
    s.fd = comun::Descriptor(::open(s.ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (s.fd) {
      s.temporal = true;
      return s;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// What a failed extraction wrote goes: its temporary file, or the target while it is still
// the one it created (a concurrent extraction may have put its own there since).
void salida_quitar(const Salida& s) {
  if (s.temporal) {
    ::unlink(s.ruta.c_str());
    return;
  }
  struct stat ahora {};
  if (::stat(s.ruta.c_str(), &ahora) == 0 && ahora.st_dev == s.creado.st_dev && ahora.st_ino == s.creado.st_ino)
    ::unlink(s.ruta.c_str());
}

}  // namespace

std::optional<std::filesystem::path> zip_entrada_extraer(const ZipArchivo& archivo,
                                                         std::string_view nombre,
                                                         const std::filesystem::path& carpeta) {
  std::string archivo_nombre = zip_nombre_archivo(nombre);
  if (archivo_nombre.empty()) return std::nullopt;
  std::filesystem::path destino = carpeta / archivo_nombre;
  auto posicion = archivo.buscar(nombre);
  // Extractions are not flushed and may be written in place: one still being written, or
  // cut short by a power failure, is told from a finished one by the entry's declared size.
  if (const auto tamano = tamano_regular(destino);
      tamano && *tamano > 0 && (!posicion || *tamano == archivo.entrada(*posicion).descomprimido))
    return destino;
  if (!posicion) return std::nullopt;
  auto abierta = archivo.entrada_abrir(*posicion);
  if (!abierta) return std::nullopt;

  auto salida = salida_crear(carpeta, destino);
  // The archive's own folder is made at its first entry; its parents only when missing.
  if (!salida && errno == ENOENT &&
      (::mkdir(carpeta.c_str(), 0777) == 0 || errno == EEXIST || comun::carpeta_crear(carpeta)))
    salida = salida_crear(carpeta, destino);
  if (!salida) return std::nullopt;
  const int fd = salida->fd.fd();
  auto escribir = [fd](const unsigned char* p, std::size_t n) {
    return comun::escribir_todo(fd, std::string_view(reinterpret_cast<const char*>(p), n)).ok();
  };
  bool bien = archivo.entrada_leer(*abierta, escribir).ok();
  bien = salida->fd.cerrar().ok() && bien;
  if (bien && salida->temporal) {
    // A directory in the way makes the rename fail, as creating the target would.
    bien = ::rename(salida->ruta.c_str(), destino.c_str()) == 0;
  }
  if (!bien) {
    salida_quitar(*salida);
    return std::nullopt;
  }
  return destino;
}

}  // namespace rk::catalogo
