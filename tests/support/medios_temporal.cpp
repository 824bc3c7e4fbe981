#include "support/medios_temporal.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace rk::pruebas {

CarpetaTemporal::CarpetaTemporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "rk-prueba-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
  ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
  std::error_code e;
  std::filesystem::remove_all(ruta_, e);
}

}  // namespace rk::pruebas
