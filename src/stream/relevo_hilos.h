#pragma once
#include <chrono>
#include <cstddef>
#include <memory>

#include "comun/descriptor.h"
#include "stream/conexion.h"
#include "stream/relevo_ranura.h"

namespace rk::stream {

inline constexpr const char* kTextoRelevoOcupado = "Servicio de audio ocupado";

struct OpcionesHilosRelevo {
  std::size_t max_hilos = 64;
  // Requests waiting for a thread; a new one beyond them displaces the one waiting longest.
  std::size_t max_cola = 64;
  // How long a request may wait for a thread.
  std::chrono::milliseconds espera_cola{15000};
  // A running relay whose page has kept it waiting this long (LimiteEnvio's clock) gives
  // its thread up when a request is waiting for one.
  std::chrono::milliseconds atasco{1000};
  // How long a finished thread waits for the next request before it ends.
  std::chrono::milliseconds espera_ociosa{30000};
  LimiteEnvio envio;  // the writes of every reply
};

// Runs relay requests, each on a thread of its own (the relay waits on the account server,
// which the event loop must never do), at most `max_hilos` at once; later ones wait for a
// thread, the newest first (a seek supersedes the request before it, and under a flood the
// page's latest request is not left behind the flood's). Nothing here waits on a page for
// long: a request that waited `espera_cola`, or that a newer one displaced from a full
// queue, is answered 503 "Servicio de audio ocupado" and closed; while requests wait and
// every thread is busy, the relays whose pages stopped reading (the longest held first) are
// cut, one for each waiting request. A thread that finishes waits up to `espera_ociosa` for
// the next request before it ends, so a play does not pay for a new thread. Destroying it
// turns the waiting requests away, cuts the running relays and waits until every thread
// has ended (about a second when a relay waits on the account server).
class HilosRelevo {
 public:
  explicit HilosRelevo(OpcionesHilosRelevo opciones = {});
  ~HilosRelevo();
  HilosRelevo(const HilosRelevo&) = delete;
  HilosRelevo& operator=(const HilosRelevo&) = delete;

  // `trabajo` runs with a Conexion on `socket` (the page's), closed when it returns.
  void lanzar(comun::Descriptor socket, TrabajoRelevo trabajo);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace rk::stream
