#include "catalogo/caratulas.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "catalogo/extensiones.h"
#include "catalogo/huella.h"
#include "catalogo/ruta_texto.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"

namespace rk::catalogo {
namespace {

constexpr std::array<std::string_view, 7> kNombresFijos = {"cover.jpg",  "cover.png", "folder.jpg", "Folder.jpg",
                                                           "album.jpg",  "front.jpg", "portada.jpg"};
constexpr std::array<std::string_view, 5> kExtensionesImagen = {"jpg", "png", "gif", "jpeg", "webp"};

bool es_archivo_regular(const std::filesystem::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An earlier cover under this name is reused when it has the size its source gives. Covers
// are not flushed as they are written (thousands in a first scan): a power cut may leave a
// short or empty file under the name, which is then written again. A link under the name is
// no cover of ours, whatever it points at, and is written over.
bool reutilizable(const std::filesystem::path& destino, std::uint64_t tamano) {
  struct stat st {};
  return ::lstat(destino.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == tamano;
}

// Written through a temporary file and a rename, so a failure part-way never leaves a
// truncated file under the final name. The cover folder is made the first time it is missing.
bool escribir(const std::filesystem::path& destino, std::string_view datos, mode_t modo) {
  auto hecho = comun::archivo_escribir_reconstruible(destino, datos, modo);
  if (!hecho && hecho.numero() == ENOENT && comun::carpeta_crear(destino.parent_path()))
    hecho = comun::archivo_escribir_reconstruible(destino, datos, modo);
  return hecho.ok();
}

std::string_view extension_de_imagen(std::string_view datos) {
  if (datos.substr(0, 4) == "\x89PNG") return "png";
  if (datos.substr(0, 4) == "GIF8") return "gif";
  if (datos.substr(0, 4) == "RIFF") return "webp";
  return "jpg";
}

}  // namespace

std::filesystem::path carpeta_caratulas(const std::filesystem::path& carpeta_cache) { return carpeta_cache / "caratulas"; }

std::optional<std::string> caratula_incrustada_guardar(const std::filesystem::path& archivo_medio,
                                                       std::string_view datos,
                                                       const std::filesystem::path& carpeta_cache) {
  if (datos.size() < kCaratulaMinimaBytes) return std::nullopt;
  const auto huella = huella_archivo(archivo_medio);
  if (!huella) return std::nullopt;
  return caratula_incrustada_guardar_huella(*huella, datos, carpeta_cache);
}

std::optional<std::string> caratula_incrustada_guardar_huella(std::string_view huella, std::string_view datos,
                                                              const std::filesystem::path& carpeta_cache) {
  if (datos.size() < kCaratulaMinimaBytes) return std::nullopt;
  const auto destino =
      carpeta_caratulas(carpeta_cache) / (huella_hash(huella) + "." + std::string(extension_de_imagen(datos)));
  if (!reutilizable(destino, datos.size()) && !escribir(destino, datos, 0666)) return std::nullopt;
  return ruta_texto(destino);
}

std::optional<std::string> caratula_copiar(const std::filesystem::path& imagen, const std::filesystem::path& carpeta_cache) {
  struct stat st {};
  if (::stat(imagen.c_str(), &st) != 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > kCaratulaCarpetaMaximaBytes) return std::nullopt;
  std::string ext = extension_minusculas(imagen);
  if (ext.empty()) ext = "jpg";
  const auto destino = carpeta_caratulas(carpeta_cache) / (huella_hash(huella_texto(ruta_texto(imagen), st)) + "." + ext);
  if (!reutilizable(destino, static_cast<std::uint64_t>(st.st_size))) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Judged again on the opened file: it may have grown or been swapped since.
    const auto datos = comun::archivo_leer(imagen, kCaratulaCarpetaMaximaBytes);
    if (!datos || !escribir(destino, *datos, st.st_mode & 0777)) return std::nullopt;
  }
  return ruta_texto(destino);
}

std::optional<std::string> caratula_carpeta_buscar(const std::filesystem::path& archivo,
                                                   const std::filesystem::path& carpeta_cache) {
  if (!archivo.has_relative_path()) return std::nullopt;  // a root has no folder
  const std::filesystem::path carpeta = archivo.parent_path();
  if (carpeta.empty()) return std::nullopt;

  for (auto nombre : kNombresFijos) {
    const auto candidato = carpeta / nombre;
    // The first fixed name present decides, even when it cannot be copied.
    if (es_archivo_regular(candidato)) return caratula_copiar(candidato, carpeta_cache);
  }

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(carpeta.c_str()), &::closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> nombres;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string nombre = e->d_name;
    if (nombre == "." || nombre == "..") continue;
    const std::string ext = extension_minusculas(nombre);
    if (std::find(kExtensionesImagen.begin(), kExtensionesImagen.end(), ext) == kExtensionesImagen.end()) continue;
    if (es_archivo_regular(carpeta / nombre)) nombres.push_back(nombre);
  }
  if (nombres.empty()) return std::nullopt;
  // Byte order of the names: upper-case letters before lower-case ones.
  return caratula_copiar(carpeta / *std::min_element(nombres.begin(), nombres.end()), carpeta_cache);
}

}  // namespace rk::catalogo
