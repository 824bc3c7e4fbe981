#pragma once
// The one owner of a file descriptor: closed exactly once, when its owner goes, and never
// copied (a copy would close it twice).
//
//   comun::Descriptor d(::open(ruta, O_RDONLY | O_CLOEXEC));
//   if (!d) return comun::fallo_sistema(errno);
//   ::read(d.fd(), ...);

#include <string_view>
#include <utility>

#include "comun/resultado.h"

namespace rk::comun {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes ownership; a negative number (a failed open) owns nothing and leaves errno alone.
  explicit Descriptor(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~Descriptor() { soltar_y_cerrar(); }

  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& otro) noexcept : fd_(std::exchange(otro.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& otro) noexcept {
    if (this != &otro) {
      soltar_y_cerrar();
      fd_ = std::exchange(otro.fd_, -1);
    }
    return *this;
  }

  int fd() const { return fd_; }
  bool valido() const { return fd_ >= 0; }
  explicit operator bool() const { return valido(); }

  // Gives the descriptor up without closing it.
  int soltar() { return std::exchange(fd_, -1); }

  // Closes now and reports the outcome: writers must check it, since a failed close can
  // be the only sign that written data was lost. Closing an empty owner succeeds.
  Resultado<void> cerrar();

 private:
  void soltar_y_cerrar();
  int fd_ = -1;
};

// Opens "/dev/null" on each standard descriptor (0, 1, 2) that is closed, so the first file a
// process opens does not take one of their numbers; aborts when it cannot. For the start of a
// process, before it opens anything.
void descriptores_estandar_abrir();

// write() until every byte is taken; EINTR is retried. A failure carries the system's text
// and errno, or "failed to write whole buffer" when a write takes nothing.
Resultado<void> escribir_todo(int fd, std::string_view datos);

// Two ends of a pipe, both close-on-exec. An error carries the system's text.
struct Tuberia {
  Descriptor lectura;
  Descriptor escritura;
};
Resultado<Tuberia> tuberia_crear();

}  // namespace rk::comun
