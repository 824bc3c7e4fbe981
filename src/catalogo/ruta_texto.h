#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace rk::catalogo {

// Bytes as UTF-8 text: every ill-formed sequence (maximal subpart) becomes U+FFFD.
std::string texto_utf8_reparado(std::string_view bytes);

// A path as the text the page receives (ruta, portada, cdg).
std::string ruta_texto(const std::filesystem::path& ruta);

// True when the bytes are well-formed UTF-8.
bool es_utf8_valido(std::string_view bytes);

}  // namespace rk::catalogo
