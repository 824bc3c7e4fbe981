#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace rk::catalogo {

// What the tags of one media file give the scan.
struct Etiquetas {
  double duracion = 0;     // seconds with fraction; 0 when unreadable
  std::string titulo;      // trimmed; empty means "keep the file-name title"
  std::string artista;     // trimmed; may be empty
  std::string album;
  std::string genero;
  std::vector<std::string> imagenes;  // picture bytes of the chosen tag, in order
  bool leido = false;      // the file was read as its type (tags or not)
};

// Length and tags of a media file. The file class comes from the extension alone:
// mp3/aac/wav/aif/aiff carry ID3v2 first, m4a/mp4/m4v an MP4 item list, flac/ogg/opus
// Vorbis comments, ape an APE tag; every other extension (wma, alac, most video) gives
// nothing. Of the chosen tag only the first item of each key counts.
Etiquetas etiquetas_leer(const std::filesystem::path& archivo);

}  // namespace rk::catalogo
