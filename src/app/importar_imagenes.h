#pragma once
// Advertising and background images copied beside ajustes.json under content-derived names.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/comando.h"
#include "app/estados.h"
#include "comun/ajustes.h"
#include "comun/resultado.h"

namespace rk::app {

inline constexpr std::size_t kImagenesPorImportacion = 30;
inline constexpr std::uint64_t kImagenBytesMaximo = 12582912;  // 12 MiB

inline constexpr const char* kTextoDemasiadasImagenes = "Elige hasta 30 imágenes a la vez.";
inline constexpr const char* kTextoImagenIlegible = "No se pudo leer una imagen seleccionada";
inline constexpr const char* kTextoImagenPesada = "Cada imagen debe pesar hasta 12 MB.";
inline constexpr const char* kTextoImagenTipo = "Usa imágenes PNG, JPG, WEBP o GIF válidas.";
inline constexpr const char* kTextoSinCarpetaAjustes = "No se encontró la carpeta de ajustes";

// Stored extension ("png", "jpg", "gif", "webp") decided by the first bytes alone, or none.
std::optional<std::string_view> imagen_extension(std::string_view contenido);

// A picked file's name without its last extension; names without a dot, or whose only dot
// leads, are kept whole. Bytes that are not UTF-8 become U+FFFD.
std::string imagen_titulo(const std::filesystem::path& ruta);

// Checks every path first (count, status, size, content type) and only then makes `carpeta`
// and copies each image into it as "{siphash}.{ext}". Any failed check leaves the disk
// untouched. Answers one new slide record per path, in order.
comun::Resultado<std::vector<comun::Publicidad>> imagenes_importar(const std::filesystem::path& carpeta,
                                                                   const std::vector<std::string>& rutas);

// "publicidad" or "fondos" beside ajustes.json, or kTextoSinCarpetaAjustes.
comun::Resultado<std::filesystem::path> carpeta_importacion(const std::filesystem::path& ruta_ajustes,
                                                            std::string_view subcarpeta);

// Command bodies: they work out the folder and hand the import to the blocking pool.
PasoAsincrono publicidad_importar(const EstadoApp& estado, std::vector<std::string> rutas);
PasoAsincrono fondo_importar(const EstadoApp& estado, std::string ruta);

}  // namespace rk::app
