#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::catalogo {

class FlujoArchivo;

// What the tags of one media file give the scan.
struct Etiquetas {
  double duracion = 0;     // seconds with fraction; 0 when unreadable
  std::string titulo;      // trimmed; empty means "keep the file-name title"
  std::string artista;     // trimmed; may be empty
  std::string album;
  std::string genero;
  std::optional<std::string> imagen;  // the bytes of the chosen tag's first picture
  bool leido = false;      // the file was read as its type (tags or not)
};

// Length and tags of a media file. The file class comes from the extension alone:
// mp3/aac/wav/aif/aiff carry ID3v2 first, m4a/mp4/m4v an MP4 item list, flac/ogg/opus
// Vorbis comments, ape an APE tag; every other extension (wma, alac, most video) gives
// nothing. Of the chosen tag only the first item of each key counts.
Etiquetas etiquetas_leer(const std::filesystem::path& archivo);
// True when the extension (lower case) has a reader, so that its files are worth opening.
bool etiquetas_legibles(std::string_view extension);
// The same from a file already opened, whose extension (lower case) is given.
Etiquetas etiquetas_leer(FlujoArchivo& flujo, std::string_view extension);

}  // namespace rk::catalogo
