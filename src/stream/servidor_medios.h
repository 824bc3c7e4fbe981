#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/resultado.h"
#include "stream/conexion_medios.h"
#include "stream/relevo_ranura.h"

namespace rk::stream {

// The process's media server as the rest of the program sees it: fixed once started.
struct ServidorMedios {
  std::uint16_t puerto = 0;
  std::string token;  // 24 lower-case hex digits, the first path segment of every address
};

struct OpcionesServidorMedios {
  LimitesConexion limites;
  // Event loops, each on a thread of its own; 0 is one per processor, from 2 to 8.
  std::size_t hilos = 0;
  // Connections the loops hold at once; 0 is what the process's descriptor limit allows
  // beside the relay's share and a reserve for the rest of the program, from 16 to 4096. A
  // new connection beyond them displaces the one waiting longest for its head.
  std::size_t max_conexiones = 0;
  // "/_ondal/" requests served at once on relay threads (0: the descriptor limit's share, at
  // most 64), and as many again waiting for one; see HilosRelevo.
  std::size_t max_relevos = 0;
  // A running relay whose page has kept it waiting this long gives its thread to a waiting
  // request.
  std::chrono::milliseconds atasco_relevo{1000};
  // Handler of "/_ondal/"; empty means the process-wide slot (relevo_fijar).
  ManejadorRelevo relevo;
  // The folders whose files are served, and those never served; none means the
  // process-wide lists (carpetas_servidas), read again for every request.
  std::optional<std::vector<std::string>> carpetas;
  std::vector<std::string> vedadas;
};

// How the descriptor limit is shared out: every loop connection may hold a socket and a
// file, a running relay a few more (the page, the server's connection, libcurl's own, the
// partial file), a waiting one its socket; the rest is kept for the program's own files,
// the window and the page's bridge, which must never starve whatever local clients do.
struct PresupuestoDescriptores {
  std::size_t conexiones = 0;  // of the loops
  std::size_t relevos = 0;     // running; as many may wait
};
PresupuestoDescriptores presupuesto_descriptores(std::uint64_t limite);

// One running server: a listening socket on 127.0.0.1 and a few event loops that share it.
// Each loop accepts connections, reads their request heads and sends the replies without
// ever blocking on a client, so clients that trickle, stay silent or stop reading hold no
// thread and delay nobody; "/_ondal/" requests are planned there too, and those that need
// the account server go to relay threads of their own. The
// process's server is never stopped; destroying an instance (tests do) stops its loops and
// closes the connections they hold.
class ServidorHttpMedios {
 public:
  // Opens the socket (ephemeral port, backlog 128) and starts the loops; the system's
  // description of the failure when no socket could be opened.
  static comun::Resultado<std::unique_ptr<ServidorHttpMedios>> abrir(
      OpcionesServidorMedios opciones, std::string token);
  ~ServidorHttpMedios();
  ServidorHttpMedios(const ServidorHttpMedios&) = delete;
  ServidorHttpMedios& operator=(const ServidorHttpMedios&) = delete;

  const ServidorMedios& estado() const;

  struct Partes;

 private:
  explicit ServidorHttpMedios(std::unique_ptr<Partes> partes);
  std::unique_ptr<Partes> partes_;
};

// The process's server, started on first use; a caller that arrives during the start waits
// for it. The process stops when no loopback port can be opened.
const ServidorMedios& servidor_medios_obtener();

// Starts a server with a new token and the program's limits (once per process, through
// servidor_medios_obtener).
ServidorMedios servidor_medios_iniciar();

// "http://127.0.0.1:{port}/{token}", never ending in "/".
std::string url_base_texto(const ServidorMedios& servidor);

// The base address of the process's server (starting it on first use).
std::string url_base_local();

// The address of one local file through the process's server (starting it on first use).
std::string url_local(std::string_view ruta);

}  // namespace rk::stream
