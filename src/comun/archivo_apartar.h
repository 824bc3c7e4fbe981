#pragma once
// Keeping a file the program cannot use, so that writing a fresh one never destroys it.

#include <chrono>
#include <filesystem>

#include "comun/resultado.h"

namespace rk::comun {

// What a moved-aside copy's name has after the file's own name.
inline constexpr const char* kMarcaApartada = ".danado-";
// How many moved-aside copies of one file are kept: a disk that fails every start would
// otherwise fill the folder with them.
inline constexpr int kCopiasApartadas = 3;

// Renames `ruta` to "<ruta>.danado-<YYYY-MM-DD-HHMMSS>" in the same folder, the time
// being `cuando` in local time. An existing file of that name is never replaced: "-2",
// "-3"… are added until a free name is found. Then removes the older copies of that file
// beyond the newest kCopiasApartadas (by the time and number in their names; the new one is
// always kept; a name of another form is left alone). Answers the new path; a failure
// carries the system's text and leaves the file where it was.
Resultado<std::filesystem::path> archivo_apartar(const std::filesystem::path& ruta,
                                                 std::chrono::system_clock::time_point cuando);

}  // namespace rk::comun
