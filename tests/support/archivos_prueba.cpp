/*
 * Writes, reads and awaits whole files for tests, and builds executable scripts on top of the
 * writer.
 */
#include "support/archivos_prueba.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace rk::pruebas {

void archivo_escribir(const std::filesystem::path& ruta, const std::string& datos) {
  // A bare file name has an empty parent path, which is no folder to create.
  if (ruta.has_parent_path()) std::filesystem::create_directories(ruta.parent_path());
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
}

std::string archivo_leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool archivo_aparece(const std::filesystem::path& ruta) {
  for (int i = 0; i < 500; ++i) {
    // Existence alone is not enough, since a writer may have created the file and not filled it
    // yet; 500 rounds of 10 ms give the 5 s.
    if (std::filesystem::exists(ruta) && !archivo_leer(ruta).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo) {
  auto ruta = carpeta / nombre;
  archivo_escribir(ruta, "#!/bin/sh\n" + cuerpo + "\n");
  std::filesystem::permissions(ruta, std::filesystem::perms::owner_all);
}

}  // namespace rk::pruebas
