#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogo/pista.h"
#include "comun/progreso.h"

namespace rk::catalogo {

// Tag pictures are stored only while fewer tracks than this have a cover in one scan.
inline constexpr std::size_t kEscaneoCaratulasMaximas = 5000;

struct OpcionesEscaneo {
  // Monotonic clock for the pacing of the progress messages (tests inject their own).
  std::function<std::chrono::steady_clock::time_point()> reloj;
  // Threads that read tags ahead of the scan; 0 picks by the machine, 1 reads in line.
  // The result is the same for any value.
  std::size_t hilos = 0;
};

// The local library of the music folders: every audio, video and karaoke zip file below
// them (hidden names and links inside skipped), with tags, covers and CD+G pairs, in
// catalogue order with its categories. Sends "Buscando archivos", "Leyendo música y
// portadas" and "Biblioteca lista" on the channel (failed sends are ignored). Never
// fails: what cannot be read is left out or filled with defaults.
Catalogo catalogo_escanear(const std::vector<std::string>& carpetas, const std::filesystem::path& carpeta_cache,
                           const comun::CanalProgreso& canal, const OpcionesEscaneo& opciones = {});

// The most threads a scan with these options reads on at once.
std::size_t escaneo_hilos(const OpcionesEscaneo& opciones);

}  // namespace rk::catalogo
