#pragma once
// Media files made at test time: real audio and video of a chosen length, with tags and
// a picture written by TagLib where the kind carries tags.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comun/resultado.h"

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
// Returns an error text, or nothing on success.
comun::Resultado<void> medio_crear(const std::filesystem::path& ruta, double segundos,
                                       const EtiquetasMedio& etiquetas = {});

// Writes the tags (and picture) into an existing file with TagLib, by extension.
comun::Resultado<void> medio_etiquetar(const std::filesystem::path& ruta, const EtiquetasMedio& etiquetas);

// Picture bytes of exactly `bytes` bytes starting with the given signature
// ("\x89PNG", "GIF8", "RIFF", "\xFF\xD8\xFF", "BM"...), padded deterministically.
std::string imagen_bytes(const std::string& firma, std::size_t bytes);

// Runs a program (no shell) with its output discarded; true when it exits with 0.
bool programa_ejecutar(const std::vector<std::string>& argumentos);

// Writes bytes to a file (creating parent folders).
void archivo_escribir(const std::filesystem::path& ruta, const std::string& datos);

// Reads a whole file (empty when it cannot be read).
std::string archivo_leer(const std::filesystem::path& ruta);

}  // namespace rk::pruebas
