#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::catalogo {

// "{path}-{size}-{mtime}" of a file (links followed; mtime in whole seconds, 0 before
// 1970); none when its metadata cannot be read. Names derived files in the cache.
std::optional<std::string> huella_archivo(const std::filesystem::path& ruta);
// The same from metadata already read, for the path as text (ruta_texto).
std::string huella_texto(std::string_view ruta_texto, const struct stat& metadatos);

// SipHash-1-3 (zero key) of the text's bytes followed by 0xFF, as 16 lower-case hex digits.
std::string huella_hash(std::string_view texto);

}  // namespace rk::catalogo
