#pragma once
#include <filesystem>
#include <string>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

// The start-up tests' names for the shared test helpers, and their script maker.
namespace rk::pruebas::arranque {

using pruebas::CarpetaTemporal;

inline std::string archivo_texto(const std::filesystem::path& ruta) { return archivo_leer(ruta); }
inline void archivo_poner(const std::filesystem::path& ruta, const std::string& contenido) {
  archivo_escribir(ruta, contenido);
}
// A shell script `nombre` in `carpeta`, executable.
void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo);

}  // namespace rk::pruebas::arranque
