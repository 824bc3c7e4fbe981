#pragma once
#include <string_view>

namespace rk::stream {

// One accepted client socket of the media server, closed with the object. Writes never raise
// SIGPIPE: a page that went away only makes the write fail.
class Conexion {
 public:
  explicit Conexion(int fd) noexcept : fd_(fd) {}
  ~Conexion();
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  int descriptor() const noexcept { return fd_; }

  // Sends every byte; false when the peer is gone or the send time-out ran out. `sigue_mas`
  // holds the bytes back briefly so a reply head leaves in one segment with its body.
  bool escribir(std::string_view datos, bool sigue_mas = false);

 private:
  int fd_;
};

}  // namespace rk::stream
