#pragma once
// Whole-file writes that never leave a half-written file behind.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "comun/resultado.h"

namespace rk::comun {

// Writes `contenido` to `destino` so that a reader, or the next start after a crash,
// sees either the complete old file or the complete new one:
// a uniquely named temporary file in the same folder, created exclusively with
// `modo` (reduced by the umask), written whole, flushed to disk, renamed over
// `destino`, then the folder itself is flushed. Any failure removes the temporary
// file and leaves `destino` as it was. The folder must exist.
// Use 0600 for anything that holds a secret.
// A failure carries the system's text "{description} (os error {n})" and its errno.
// The flush may take seconds on a busy disk: never on the window's thread
// (comun/hilo_ventana.h).
Resultado<void> archivo_escribir_atomico(const std::filesystem::path& destino, std::string_view contenido,
                                         mode_t modo = 0644,
                                         std::source_location donde = std::source_location::current());

// For files that can be made again from their source (a cache): `contenido` written under
// `destino` without waiting for the disk. A free name is written in place; a taken one is
// replaced through a temporary file (named and created as above) and a rename. A reader may
// thus meet a file still being written, or after a power cut a short or empty one, under the
// name: whoever reuses it first compares its size with the size it expects. A failure
// leaves no file of its own behind and a replaced `destino` as it was. The folder must exist.
// Not on the window's thread either.
Resultado<void> archivo_escribir_reconstruible(const std::filesystem::path& destino, std::string_view contenido,
                                               mode_t modo = 0644,
                                               std::source_location donde = std::source_location::current());

// For state that changes often and matters only while the system runs (a player's position):
// like archivo_escribir_atomico, a new file under a temporary name renamed over `destino`, so a
// reader, and the next start after the program's crash, sees the complete old file or the
// complete new one (a crash of the process does not lose what the system already holds); but
// nothing is flushed, so after a power cut either may be short or empty, as readers of such a
// file expect. Not on the window's thread either.
Resultado<void> archivo_escribir_sin_asentar(const std::filesystem::path& destino, std::string_view contenido,
                                             mode_t modo = 0644,
                                             std::source_location donde = std::source_location::current());

// Tests only: called before every flush to disk of archivo_escribir_atomico, on the writer's
// thread, to stand in for a slow disk. Null: none.
using GanchoSincronizar = void (*)(const std::filesystem::path& destino);
void archivo_atomico_gancho_sincronizar(GanchoSincronizar gancho);

// Removes the temporary files that writers of `destino` killed mid-write left
// beside it (".{name}.{16 hex}.tmp"). Only for when no writer of that file can be
// running, such as the start-up step. Answers how many were removed.
std::size_t archivo_atomico_limpiar_restos(const std::filesystem::path& destino);
// The same for every file of `carpeta` (not below it): what a kill left of any write there.
std::size_t archivo_atomico_limpiar_carpeta(const std::filesystem::path& carpeta);

// Creates the folder with every missing ancestor (0777 reduced by the umask); an
// existing folder is fine. A failure carries the system's text.
Resultado<void> carpeta_crear(const std::filesystem::path& carpeta);

}  // namespace rk::comun
