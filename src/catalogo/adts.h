#pragma once
#include <cstdio>
#include <filesystem>
#include <optional>

namespace rk::catalogo {

// Length in seconds of a raw AAC stream (ADTS frames, optionally behind ID3v2 tags),
// counted frame by frame: each frame holds 1024 samples per raw data block. None when
// no run of frames is found.
std::optional<double> adts_duracion(std::FILE* archivo);
std::optional<double> adts_duracion(const std::filesystem::path& ruta);

}  // namespace rk::catalogo
