#include "stream/conexion.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>

#include "comun/error_sistema.h"

namespace rk::stream {

comun::Resultado<void> Conexion::escribir(std::string_view datos, bool sigue_mas) {
  int banderas = MSG_NOSIGNAL | (sigue_mas ? MSG_MORE : 0);
  while (!datos.empty()) {
    ssize_t n = ::send(socket_.fd(), datos.data(), datos.size(), banderas);
    if (n < 0) {
      if (errno == EINTR) continue;
      return comun::fallo_sistema(errno);
    }
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void sigpipe_bloquear_en_hilo() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace rk::stream
