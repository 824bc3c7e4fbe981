#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::catalogo {

// Lower-cased (ASCII letters only) extension of the path's last component; empty when
// there is none ('.mp3', 'tema.', '/', '..', or an extension that is not UTF-8).
std::string extension_minusculas(const std::filesystem::path& ruta);
// The same for a path held as text.
std::string extension_de_texto(std::string_view ruta);

// Exact comparison of an already lower-cased extension with the kept kinds.
bool extension_es_audio(std::string_view ext);
bool extension_es_video(std::string_view ext);
bool extension_es_zip(std::string_view ext);

// Name of the folder's last component (trailing "/" and "." ignored), or "General" when
// there is none ("/", ".", a path ending in "..").
std::string categoria_de_carpeta(const std::filesystem::path& carpeta);

// Last meaningful component of a path: a trailing separator and "." components do not
// count; none for "/", "", "." or a path whose last component is "..".
std::optional<std::string> ultimo_componente(std::string_view ruta);

}  // namespace rk::catalogo
