#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace rk::catalogo {

// A path as the text the page receives (ruta, portada, cdg).
std::string ruta_texto(const std::filesystem::path& ruta);

}  // namespace rk::catalogo
