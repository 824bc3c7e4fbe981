#pragma once
// Whole files for tests: written as given, read back as they are.

#include <filesystem>
#include <string>

namespace rk::pruebas {

// Writes bytes to a file (creating parent folders).
void archivo_escribir(const std::filesystem::path& ruta, const std::string& datos);

// Reads a whole file (empty when it cannot be read).
std::string archivo_leer(const std::filesystem::path& ruta);

}  // namespace rk::pruebas
