#include "catalogo/zip_extraer.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "catalogo/zip_nombre.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_parcial.h"
#include "comun/hashes.h"

namespace rk::catalogo {

namespace {

// The file itself, not what a link planted under its name points at: a link is no
// extraction, so nothing outside the cache is taken for one.
std::optional<std::uint64_t> tamano_regular(const std::filesystem::path& ruta) {
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Where the entry is written: the target itself while its name is free (one change of the
// folder instead of two; a reader tells a file still being written by its size), else a
// fresh temporary file beside it, hidden and unique, renamed over it at the end. Created with
// 0666 reduced by the file-creation mask like the final file; nothing is flushed (the archive
// can give it again).
comun::Resultado<comun::ArchivoParcial> salida_crear(const std::filesystem::path& carpeta,
                                                     const std::filesystem::path& destino) {
  bool primero = true;
  return comun::ArchivoParcial::crear(
      destino,
      [&] {
        return std::exchange(primero, false) ? destino
                                             : carpeta / (".extraccion-" + comun::id_aleatorio_hex(16) + ".part");
      },
      0666, comun::ArchivoParcial::Durabilidad::reconstruible);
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
  if (!salida && salida.numero() == ENOENT &&
      (::mkdir(carpeta.c_str(), 0777) == 0 || errno == EEXIST || comun::carpeta_crear(carpeta)))
    salida = salida_crear(carpeta, destino);
  if (!salida) return std::nullopt;
  auto escribir = [&salida](const unsigned char* p, std::size_t n) {
    return salida->escribir(std::string_view(reinterpret_cast<const char*>(p), n)).ok();
  };
  // A bad entry, or a failed write, close or rename, leaves no file of its own behind (a
  // directory in the way makes the rename fail, as creating the target would).
  if (!archivo.entrada_leer(*abierta, escribir) || !salida->terminar()) return std::nullopt;
  return destino;
}

}  // namespace rk::catalogo
