#include "stream/conexion.h"

#include <sys/socket.h>

#include <cerrno>

namespace rk::stream {

bool Conexion::escribir(std::string_view datos, bool sigue_mas) {
  int banderas = MSG_NOSIGNAL | (sigue_mas ? MSG_MORE : 0);
  while (!datos.empty()) {
    ssize_t n = ::send(socket_.fd(), datos.data(), datos.size(), banderas);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace rk::stream
