#pragma once
#include <filesystem>

namespace rk::bench {

// Fills `destino` with the benchmark library from the template media of `plantillas`
// (m0..m5.{mp3,flac,m4a,ogg}, v0..v2.mp4, k.zip, tapa.jpg, tapa.png): 8000 tagged audio
// files in Genero/Artista/Album folders (some with tag pictures, some with a folder
// image), 1000 mp3+cdg pairs, 500 karaoke zips and 500 tagged mp4 clips.
void biblioteca_generar(const std::filesystem::path& plantillas, const std::filesystem::path& destino);

}  // namespace rk::bench
