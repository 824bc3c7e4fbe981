#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::stream {

// How long a reply may wait on a page that does not take it. Progress is counted over the
// whole reply, not per send: a page that takes a few bytes now and then would otherwise hold
// the writer for ever.
struct LimiteEnvio {
  // Time spent waiting on the page, added up, since the reply last moved `avance` bytes.
  std::chrono::milliseconds espera{30000};
  std::size_t avance = 64 * 1024;
};

// One client socket written with waits of our own (blocking or not, each send is
// non-blocking), closed with the object: what the relay writes its replies on. Writes never
// raise SIGPIPE: a page that went away only makes the write fail.
class Conexion {
 public:
  using Reloj = std::chrono::steady_clock;

  explicit Conexion(comun::Descriptor socket, LimiteEnvio limite = {}) noexcept
      : socket_(std::move(socket)), limite_(limite) {}
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  int descriptor() const noexcept { return socket_.fd(); }

  // Sends every byte. Fails when the peer is gone, when the connection was cut, or when the
  // page kept the reply waiting for LimiteEnvio::espera without taking LimiteEnvio::avance
  // bytes. `sigue_mas` holds the bytes back briefly so a reply head leaves in one segment
  // with its body.
  comun::Resultado<void> escribir(std::string_view datos, bool sigue_mas = false);

  // From any thread, while the object lives: how long the page has kept this reply waiting
  // since it last moved LimiteEnvio::avance bytes; zero while no write waits on the page.
  std::chrono::milliseconds atasco(Reloj::time_point ahora = Reloj::now()) const noexcept;

  // From any thread, while the object lives: the write waiting now, and every later one,
  // fail at once; the page sees the connection end.
  void cortar() noexcept;
  // Whether cortar() was called: work that waits elsewhere (the account server) stops too.
  bool cortada() const noexcept { return cortada_.load(std::memory_order_relaxed); }

 private:
  comun::Descriptor socket_;
  LimiteEnvio limite_;
  // Of the reply so far: bytes sent since the last mark, and the waits on the page since it.
  std::size_t desde_marca_ = 0;
  std::chrono::nanoseconds esperado_{0};
  // Read by other threads: the waits before the current one, and when the current one began
  // (0: not waiting), in steady-clock nanoseconds.
  std::atomic<std::int64_t> esperado_antes_{0};
  std::atomic<std::int64_t> esperando_desde_{0};
  std::atomic<bool> cortada_{false};
};

// Blocks SIGPIPE on the calling thread: sendfile has no flag against it, so a thread that
// copies files to sockets must never take it.
void sigpipe_bloquear_en_hilo();

}  // namespace rk::stream
