#pragma once
// Media files made at test time: real audio and video of a chosen length, with tags and
// a picture written by TagLib where the kind carries tags.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comun/resultado.h"
#include "support/archivos_prueba.h"

namespace rk::pruebas {

struct EtiquetasMedio {
  std::string titulo;
  std::string artista;
  std::string album;
  std::string genero;
  std::optional<std::string> imagen;  // bytes of the first picture
};

// Makes the file at `ruta`, of the kind its extension names (every audio and video
// extension of the library, any letter case), `segundos` long, with the given tags.
// Kinds without a tag reader here (wma, alac, mkv, avi, mov, mpg, wmv, flv, webm, mpeg)
// still get the texts as container metadata, so a reader that wrongly reads them shows.
comun::Resultado<void> medio_crear(const std::filesystem::path& ruta, double segundos,
                                       const EtiquetasMedio& etiquetas = {});

// Writes the tags (and picture) into an existing file with TagLib, by extension.
comun::Resultado<void> medio_etiquetar(const std::filesystem::path& ruta, const EtiquetasMedio& etiquetas);

// Picture bytes of exactly `bytes` bytes starting with the given signature
// ("\x89PNG", "GIF8", "RIFF", "\xFF\xD8\xFF", "BM"...), padded deterministically.
std::string imagen_bytes(const std::string& firma, std::size_t bytes);

}  // namespace rk::pruebas
