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

#include "catalogo/cache_pendiente.h"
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

// Written through a temporary file and a rename: a failure or a crash part-way never leaves a
// truncated file under the final name, which every later scan would reuse. The cover folder
// is made the first time it is missing.
bool escribir(const std::filesystem::path& destino, std::string_view datos, mode_t modo, CachePendiente* pendiente) {
  auto una = [&]() -> comun::Resultado<void> {
    if (!pendiente) return comun::archivo_escribir_atomico(destino, datos, modo);
    auto temporal = comun::archivo_temporal_escribir(destino, datos, modo);
    if (!temporal) return temporal.fallo();
    pendiente->anotar(std::move(*temporal), destino);
    return {};
  };
  auto hecho = una();
  if (!hecho && hecho.numero() == ENOENT && comun::carpeta_crear(destino.parent_path())) hecho = una();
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
                                                       const std::filesystem::path& carpeta_cache,
                                                       CachePendiente* pendiente) {
  if (datos.size() < kCaratulaMinimaBytes) return std::nullopt;
  const auto huella = huella_archivo(archivo_medio);
  if (!huella) return std::nullopt;
  return caratula_incrustada_guardar_huella(*huella, datos, carpeta_cache, pendiente);
}

std::optional<std::string> caratula_incrustada_guardar_huella(std::string_view huella, std::string_view datos,
                                                              const std::filesystem::path& carpeta_cache,
                                                              CachePendiente* pendiente) {
  if (datos.size() < kCaratulaMinimaBytes) return std::nullopt;
  const auto destino =
      carpeta_caratulas(carpeta_cache) / (huella_hash(huella) + "." + std::string(extension_de_imagen(datos)));
  if (!es_archivo_regular(destino) && !escribir(destino, datos, 0666, pendiente)) return std::nullopt;
  return ruta_texto(destino);
}

std::optional<std::string> caratula_copiar(const std::filesystem::path& imagen, const std::filesystem::path& carpeta_cache,
                                           CachePendiente* pendiente) {
  struct stat st {};
  if (::stat(imagen.c_str(), &st) != 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > kCaratulaCarpetaMaximaBytes) return std::nullopt;
  std::string ext = extension_minusculas(imagen);
  if (ext.empty()) ext = "jpg";
  const auto destino = carpeta_caratulas(carpeta_cache) / (huella_hash(huella_texto(ruta_texto(imagen), st)) + "." + ext);
  if (!es_archivo_regular(destino)) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Judged again on the opened file: it may have grown or been swapped since.
    const auto datos = comun::archivo_leer(imagen, kCaratulaCarpetaMaximaBytes);
    if (!datos || !escribir(destino, *datos, st.st_mode & 0777, pendiente)) return std::nullopt;
  }
  return ruta_texto(destino);
}

std::optional<std::string> caratula_carpeta_buscar(const std::filesystem::path& archivo,
                                                   const std::filesystem::path& carpeta_cache,
                                                   CachePendiente* pendiente) {
  if (!archivo.has_relative_path()) return std::nullopt;  // a root has no folder
  const std::filesystem::path carpeta = archivo.parent_path();
  if (carpeta.empty()) return std::nullopt;

  for (auto nombre : kNombresFijos) {
    const auto candidato = carpeta / nombre;
    // The first fixed name present decides, even when it cannot be copied.
    if (es_archivo_regular(candidato)) return caratula_copiar(candidato, carpeta_cache, pendiente);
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
  return caratula_copiar(carpeta / *std::min_element(nombres.begin(), nombres.end()), carpeta_cache, pendiente);
}

}  // namespace rk::catalogo
