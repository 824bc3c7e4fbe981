/*
 * Looks for a render node by trying to open each candidate for reading and writing, since a node
 * that exists may be closed to this user.
 */
#include "shell/aceleracion.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "comun/descriptor.h"

namespace rk::shell {

bool hay_nodo_de_render(const std::filesystem::path& carpeta) {
  std::error_code ec;
  // A missing or unreadable folder sets ec, which ends the loop and answers false.
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (it->path().filename().string().rfind("renderD", 0) != 0) continue;
    if (comun::Descriptor(::open(it->path().c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY))) return true;
  }
  return false;
}

}  // namespace rk::shell
