/*
 * Writes a shell script for the start-up tests and gives its owner every permission, so that it
 * can be executed.
 */
#include "support/arranque_carpeta.h"

namespace rk::pruebas::arranque {

void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo) {
  auto ruta = carpeta / nombre;
  archivo_escribir(ruta, "#!/bin/sh\n" + cuerpo + "\n");
  std::filesystem::permissions(ruta, std::filesystem::perms::owner_all);
}

}  // namespace rk::pruebas::arranque
