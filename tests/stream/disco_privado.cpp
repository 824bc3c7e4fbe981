/*
 * Leaves the shared mount namespace and makes propagation private before mounting the tmpfs, since
 * a shared root would pass the mount back outside.
 */
#include "disco_privado.h"

#include <sched.h>
#include <sys/mount.h>

namespace rk::stream::prueba {

bool disco_privado_montar(const std::filesystem::path& punto, const std::string& tamano) {
  std::filesystem::create_directories(punto);
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", punto.c_str(), "tmpfs", 0, ("size=" + tamano).c_str()) == 0;
}

}  // namespace rk::stream::prueba
