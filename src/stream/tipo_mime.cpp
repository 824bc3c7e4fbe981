/*
 * Picks a content type by looking up the lower-cased extension of a path's last segment in a fixed
 * table.
 */
#include "stream/tipo_mime.h"

#include <string>

#include "comun/ascii.h"

namespace rk::stream {

std::string_view tipo_mime(std::string_view ruta) {
  constexpr std::string_view otro = "application/octet-stream";
  while (ruta.size() > 1 && ruta.back() == '/') ruta.remove_suffix(1);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  std::string_view nombre = ruta.substr(ruta.rfind('/') + 1);
  size_t punto = nombre.rfind('.');
  // The last dot of ".." is at index 1, so it needs its own test; ".mp3" has its dot at 0 and no
  // extension, while "a.b.mp3" gives mp3.
  if (nombre == ".." || punto == std::string_view::npos || punto == 0) return otro;
  std::string ext = comun::ascii_minusculas(nombre.substr(punto + 1));
  struct Par {
    std::string_view ext, tipo;
  };
  static constexpr Par tabla[] = {
      {"mp4", "video/mp4"},        {"m4v", "video/mp4"},       {"mov", "video/quicktime"},
      {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"}, {"webm", "video/webm"},
      {"mp3", "audio/mpeg"},       {"m4a", "audio/mp4"},       {"aac", "audio/mp4"},
      {"wav", "audio/wav"},        {"ogg", "audio/ogg"},       {"opus", "audio/ogg"},
      {"flac", "audio/flac"},      {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
      {"png", "image/png"},        {"gif", "image/gif"},       {"webp", "image/webp"},
      {"bmp", "image/bmp"},        {"svg", "image/svg+xml"},
  };
  for (const auto& p : tabla) {
    if (p.ext == ext) return p.tipo;
  }
  return otro;
}

}  // namespace rk::stream
