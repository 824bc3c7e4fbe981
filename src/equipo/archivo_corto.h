#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace rk::equipo {

// A small text file of the system (a /sys attribute, /etc/timezone): the whole of it as
// UTF-8 with white space trimmed at both ends. None when it cannot be read, is larger than
// a small bound, is not UTF-8, or is empty once trimmed.
std::optional<std::string> archivo_corto_leer(const std::filesystem::path& ruta);

}  // namespace rk::equipo
