/*
 * Sends reply bytes on a client socket and limits how long the peer may keep the writer waiting.
 * The writing thread alone uses the plain counters and mirrors them in atomics, from which another
 * thread can measure the stall. Cutting shuts the socket down but leaves the descriptor open, so a
 * waiting poll wakes and the number cannot be reused under the writer.
 */
#include "stream/conexion.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "comun/error_sistema.h"

namespace rk::stream {
namespace {

std::int64_t nanos(Conexion::Reloj::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

comun::Resultado<void> Conexion::escribir(std::string_view datos, bool sigue_mas) {
  const int banderas = MSG_NOSIGNAL | MSG_DONTWAIT | (sigue_mas ? MSG_MORE : 0);
  while (!datos.empty()) {
    ssize_t n = ::send(socket_.fd(), datos.data(), datos.size(), banderas);
    if (n > 0) {
      datos.remove_prefix(static_cast<std::size_t>(n));
      desde_marca_ += static_cast<std::size_t>(n);
      // With a mark of 65536, sends of 40000 and 30000 bytes reach it and clear the waits. Short
      // of it they add up: waits of 10 s and 15 s leave 5 s of a 30 s limit.
      if (desde_marca_ >= limite_.avance) {
        desde_marca_ = 0;
        esperado_ = {};
        esperado_antes_.store(0, std::memory_order_relaxed);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return comun::fallo_sistema(errno);
    // The page has not taken what it was sent: wait for room, on the reply's own clock.
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite_.espera - esperado_);
    if (queda.count() <= 0) return comun::fallo_sistema(ETIMEDOUT);
    const auto inicio = Reloj::now();
    esperando_desde_.store(nanos(inicio), std::memory_order_relaxed);
    pollfd p{socket_.fd(), POLLOUT, 0};
    // The cast above drops fractions of a millisecond, so one is added to avoid waking early. The
    // cap keeps the value within an int; a longer wait just takes another turn of the loop.
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(queda.count() + 1, 60000)));
    // Saved at once, before later calls can change errno.
    const int error = errno;
    esperado_ += Reloj::now() - inicio;
    esperado_antes_.store(esperado_.count(), std::memory_order_relaxed);
    esperando_desde_.store(0, std::memory_order_relaxed);
    if (r < 0 && error != EINTR) return comun::fallo_sistema(error);
    // Room, an error or the end of the connection: the next send tells which.
  }
  return {};
}

std::chrono::milliseconds Conexion::atasco(Reloj::time_point ahora) const noexcept {
  const std::int64_t desde = esperando_desde_.load(std::memory_order_relaxed);
  if (desde == 0) return {};
  const std::int64_t antes = esperado_antes_.load(std::memory_order_relaxed);
  // `ahora` may have been taken before the wait began, so a negative difference counts as zero.
  // Earlier waits of 12 s and a current one of 3 s give 15 s.
  const std::int64_t total = antes + std::max<std::int64_t>(0, nanos(ahora) - desde);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(total));
}

void Conexion::cortar() noexcept {
  cortada_.store(true, std::memory_order_relaxed);
  (void)::shutdown(socket_.fd(), SHUT_RDWR);
}

// The mask belongs to the thread, so each thread that needs it must call this itself or inherit it
// from its creator. A write to a closed peer then fails with EPIPE.
void sigpipe_bloquear_en_hilo() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace rk::stream
