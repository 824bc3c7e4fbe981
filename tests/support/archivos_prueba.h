#pragma once
// Whole files for tests: written as given, read back as they are; scripts to run.

#include <filesystem>
#include <string>

namespace rk::pruebas {

// Writes bytes to a file (creating parent folders).
void archivo_escribir(const std::filesystem::path& ruta, const std::string& datos);

// Reads a whole file (empty when it cannot be read).
std::string archivo_leer(const std::filesystem::path& ruta);

// Waits up to 5 s for a file that another process writes (it may rename it into place);
// false when it never appears with some content.
bool archivo_aparece(const std::filesystem::path& ruta);

// A shell script `nombre` in `carpeta`, executable.
void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo);

}  // namespace rk::pruebas
