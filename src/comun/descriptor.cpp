/*
 * Closes, fills and writes raw file descriptors and creates pipes. Both closing paths leave the
 * owner holding -1, so a later close or the destructor finds nothing to do. System failures come
 * back as values built from errno, except while standard descriptors are being filled, where the
 * process aborts.
 */
#include "comun/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "comun/error_sistema.h"

namespace rk::comun {

void Descriptor::soltar_y_cerrar() {
  // On Linux the descriptor is released even when close reports EINTR: never retry.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Resultado<void> Descriptor::cerrar() {
  if (fd_ < 0) return {};
  // Emptied before the close, so even a failed one leaves the destructor nothing to close again.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return fallo_sistema(errno);
  return {};
}

void descriptores_estandar_abrir() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      const int nuevo = ::open("/dev/null", O_RDWR);
      if (nuevo == -1) std::abort();
      // When open already returned the wanted number, closing it as a spare would undo the work.
      if (nuevo != fd) {
        if (::dup2(nuevo, fd) == -1) std::abort();
        ::close(nuevo);
      }
    }
  }
}

Resultado<void> escribir_todo(int fd, std::string_view datos) {
  const char* p = datos.data();
  std::size_t resta = datos.size();
  while (resta > 0) {
    const ssize_t n = ::write(fd, p, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fallo_sistema(errno);
    }
    if (n == 0) return Fallo{"failed to write whole buffer"};
    p += n;
    resta -= static_cast<std::size_t>(n);
  }
  return {};
}

Resultado<Tuberia> tuberia_crear() {
  int extremos[2];
  if (::pipe2(extremos, O_CLOEXEC) != 0) return fallo_sistema(errno);
  return Tuberia{Descriptor(extremos[0]), Descriptor(extremos[1])};
}

}  // namespace rk::comun
