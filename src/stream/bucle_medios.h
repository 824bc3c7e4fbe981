#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comun/descriptor.h"
#include "comun/resultado.h"
#include "stream/conexion_medios.h"
#include "stream/relevo_ranura.h"

namespace rk::stream {

// What the event loops of one server share.
struct ContextoBucle {
  int escucha = -1;  // the listening socket, non-blocking; owned by the server
  std::string token;
  LimitesConexion limites;
  std::size_t max_clientes = 64;  // open connections of one loop
  // The folders served, read for every request (they change while the program runs).
  std::function<std::shared_ptr<const CarpetasServidas>()> carpetas;
  // The relay's plan for a "/_ondal/" request, made on the loop (see ManejadorRelevo).
  std::function<PlanRelevo(const EnvioRelevo&)> relevo;
  // Takes the socket of a "/_ondal/" request whose reply a relay thread writes.
  std::function<void(comun::Descriptor socket, TrabajoRelevo trabajo)> relevo_lanzar;
};

// One event loop on one thread: accepts connections, reads their request heads and sends
// their replies over non-blocking sockets, so a client that sends or reads nothing costs a
// descriptor and a few hundred bytes, never a thread. Time-outs: a client silent for
// espera_lectura while its head is read, or whose head is not complete after plazo_cabeza,
// is closed without a reply; one whose reply makes no progress for espera_escritura is
// closed. At max_clientes, a new connection displaces the one that has waited longest for
// its head, or else the reply that has been stuck longest. A "/_ondal/" reply that the relay
// can give without the network (a cached track, a refusal) is sent here like a file's; the
// others go to relay threads with their sockets.
class BucleMedios {
 public:
  static comun::Resultado<std::unique_ptr<BucleMedios>> crear(
      std::shared_ptr<const ContextoBucle> contexto);
  ~BucleMedios();
  BucleMedios(const BucleMedios&) = delete;
  BucleMedios& operator=(const BucleMedios&) = delete;

  // Runs until parar(); then every open connection is closed.
  void ejecutar();
  // From any thread.
  void parar();

  struct Estado;

 private:
  explicit BucleMedios(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> estado_;
};

}  // namespace rk::stream
