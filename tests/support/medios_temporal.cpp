/*
 * Creates a uniquely named temporary folder and, on destruction, restores owner permissions before
 * deleting the tree.
 */
#include "support/medios_temporal.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace rk::pruebas {

CarpetaTemporal::CarpetaTemporal(const std::string& prefijo) {
  std::string plantilla = (std::filesystem::temp_directory_path() / (prefijo + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's, so it needs this writable copy.
  if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
  ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
  std::error_code ec;
  std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // Each folder gets its permissions back before the iterator steps into it. Errors go to ec
  // because a destructor must not throw.
  for (auto it = std::filesystem::recursive_directory_iterator(ruta_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
  std::filesystem::remove_all(ruta_, ec);
}

}  // namespace rk::pruebas
