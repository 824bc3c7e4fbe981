#include "catalogo/caratulas.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

bool es_archivo_regular(const std::filesystem::path& ruta, struct stat* st = nullptr) {
  struct stat propio {};
  struct stat* s = st ? st : &propio;
  return ::stat(ruta.c_str(), s) == 0 && S_ISREG(s->st_mode);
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
  const auto carpeta = carpeta_caratulas(carpeta_cache);
  if (!comun::carpeta_crear(carpeta)) return std::nullopt;
  const auto destino = carpeta / (huella_hash(*huella) + "." + std::string(extension_de_imagen(datos)));
  // Written through a temporary file and a rename: a failure or a crash part-way never
  // leaves a truncated file under the final name, which every later scan would reuse.
  if (!es_archivo_regular(destino) && !comun::archivo_escribir_atomico(destino, datos, 0666)) return std::nullopt;
  return ruta_texto(destino);
}

std::optional<std::string> caratula_copiar(const std::filesystem::path& imagen, const std::filesystem::path& carpeta_cache) {
  struct stat st {};
  if (::stat(imagen.c_str(), &st) != 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > kCaratulaCarpetaMaximaBytes) return std::nullopt;
  const auto huella = huella_archivo(imagen);
  if (!huella) return std::nullopt;
  const auto carpeta = carpeta_caratulas(carpeta_cache);
  if (!comun::carpeta_crear(carpeta)) return std::nullopt;
  std::string ext = extension_minusculas(imagen);
  if (ext.empty()) ext = "jpg";
  const auto destino = carpeta / (huella_hash(*huella) + "." + ext);
  if (!es_archivo_regular(destino)) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Judged again on the opened file: it may have grown or been swapped since.
    const auto datos = comun::archivo_leer(imagen, kCaratulaCarpetaMaximaBytes);
    if (!datos || !comun::archivo_escribir_atomico(destino, *datos, st.st_mode & 0777)) return std::nullopt;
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
