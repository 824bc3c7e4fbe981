#pragma once
#include <string_view>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::stream {

// One client socket in blocking mode, closed with the object: what the relay writes its
// replies on. Writes never raise SIGPIPE: a page that went away only makes the write fail.
class Conexion {
 public:
  explicit Conexion(comun::Descriptor socket) noexcept : socket_(std::move(socket)) {}

  int descriptor() const noexcept { return socket_.fd(); }

  // Sends every byte; fails when the peer is gone or the send time-out ran out. `sigue_mas`
  // holds the bytes back briefly so a reply head leaves in one segment with its body.
  comun::Resultado<void> escribir(std::string_view datos, bool sigue_mas = false);

 private:
  comun::Descriptor socket_;
};

// Blocks SIGPIPE on the calling thread: sendfile has no flag against it, so a thread that
// copies files to sockets must never take it.
void sigpipe_bloquear_en_hilo();

}  // namespace rk::stream
