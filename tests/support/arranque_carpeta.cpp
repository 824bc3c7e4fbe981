#include "support/arranque_carpeta.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "comun/hashes.h"

namespace rk::pruebas::arranque {

CarpetaTemporal::CarpetaTemporal(const std::string& prefijo)
    : ruta_(std::filesystem::temp_directory_path() / (prefijo + "-" + comun::id_aleatorio_hex(16))) {
  std::filesystem::create_directories(ruta_);
}

CarpetaTemporal::~CarpetaTemporal() {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(ruta_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
  std::filesystem::remove_all(ruta_, ec);
}

std::string archivo_texto(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void archivo_poner(const std::filesystem::path& ruta, const std::string& contenido) {
  std::filesystem::create_directories(ruta.parent_path());
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << contenido;
}

void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo) {
  auto ruta = carpeta / nombre;
  archivo_poner(ruta, "#!/bin/sh\n" + cuerpo + "\n");
  std::filesystem::permissions(ruta, std::filesystem::perms::owner_all);
}

}  // namespace rk::pruebas::arranque
