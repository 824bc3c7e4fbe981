#pragma once
// The cover folder and how a stored record is found: "<cache>/portadas-online" holds, per
// key, the record "{key}.json" (a Cache) and the image "{key}.jpg|png|webp". A record can
// outlive its image (the size cap prunes both alike), so callers check that `ruta` is still a
// regular file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "portadas/portada.h"

namespace rk::portadas {

inline constexpr std::string_view kCarpetaPortadas = "portadas-online";

// The cover folder of a cache directory.
std::filesystem::path carpeta_portadas(const std::filesystem::path& carpeta_cache);

// "{key}.json" in the folder.
std::filesystem::path registro_ruta(const std::filesystem::path& carpeta, std::string_view clave);

// The key's record, or none when the file is missing, unreadable, larger than any record
// can be, or not a Cache. Reads one small file, no listing: cheap enough for the UI thread.
std::optional<Cache> cache_portada_leer(const std::filesystem::path& carpeta, std::string_view clave);

}  // namespace rk::portadas
