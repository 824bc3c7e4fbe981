/*
 * Classifies paths by their text alone, without touching the disk. One walk finds the last
 * component as a view, and the extension, the folder's category and the public copy of that
 * component all start from it. The kind tests compare exactly, so they need the lower-case,
 * dotless form the extension functions return: "MP3" or ".mp3" matches nothing.
 */
#include "catalogo/extensiones.h"
#include "comun/utf8.h"

#include <array>

#include "catalogo/ruta_texto.h"
#include "comun/ascii.h"

namespace rk::catalogo {
namespace {

constexpr std::array<std::string_view, 12> kAudio = {"mp3", "m4a", "aac", "wav", "ogg", "wma",
                                                     "aif", "ape", "flac", "opus", "aiff", "alac"};
constexpr std::array<std::string_view, 10> kVideo = {"mp4", "m4v", "mkv", "avi", "mov",
                                                     "mpg", "wmv", "flv", "webm", "mpeg"};

// The last meaningful component as a view into the path.
std::optional<std::string_view> ultimo_componente_vista(std::string_view ruta) {
  std::optional<std::string_view> ultimo;
  std::size_t i = 0;
  while (i < ruta.size()) {
    // With no further "/" find gives npos, which min turns into the end of the path. "a/b//."
    // yields "a", "b", "" and ".", so "b" stays the last.
    const std::size_t fin = std::min(ruta.find('/', i), ruta.size());
    const std::string_view parte = ruta.substr(i, fin - i);
    // "." inside or at the end of a path names nothing; a leading "." stands for the
    // current folder, which has no name of its own.
    if (!parte.empty() && !(parte == "." && i != 0)) ultimo = parte;
    i = fin + 1;
  }
  // A final ".." is not resolved: "a/b/.." gives nothing rather than "a".
  if (!ultimo || *ultimo == "." || *ultimo == "..") return std::nullopt;
  return ultimo;
}

}  // namespace

std::optional<std::string> ultimo_componente(std::string_view ruta) {
  const auto ultimo = ultimo_componente_vista(ruta);
  if (!ultimo) return std::nullopt;
  return std::string(*ultimo);
}

std::string extension_minusculas(const std::filesystem::path& ruta) { return extension_de_texto(ruta.native()); }

std::string extension_de_texto(std::string_view ruta) {
  const auto nombre = ultimo_componente_vista(ruta);
  if (!nombre) return {};
  const std::size_t punto = nombre->rfind('.');
  // The last dot counts, so "a.tar.gz" gives "gz"; a dot in front only marks a hidden name.
  if (punto == std::string_view::npos || punto == 0) return {};
  const std::string_view ext = nombre->substr(punto + 1);
  if (!comun::utf8_valido(ext)) return {};
  return comun::ascii_minusculas(ext);
}

bool extension_es_audio(std::string_view ext) {
  for (auto e : kAudio) {
    if (e == ext) return true;
  }
  return false;
}

bool extension_es_video(std::string_view ext) {
  for (auto e : kVideo) {
    if (e == ext) return true;
  }
  return false;
}

bool extension_es_zip(std::string_view ext) { return ext == "zip"; }

std::string categoria_de_carpeta(const std::filesystem::path& carpeta) {
  const auto nombre = ultimo_componente(carpeta.native());
  if (!nombre) return "General";
  // Unlike an extension, a name that is not UTF-8 is repaired, not dropped.
  return comun::utf8_reparado(*nombre);
}

}  // namespace rk::catalogo
