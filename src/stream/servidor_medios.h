#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
  // Threads, and so connections served at once; further clients wait in the listen queue
  // until one ends, so a flood of local connections cannot exhaust threads.
  std::size_t max_conexiones = 64;
  // How long a thread waits for a connection before it goes away (one always stays).
  std::chrono::milliseconds espera_ociosa{60000};
  // Handler of "/_ondal/"; empty means the process-wide slot (relevo_fijar).
  ManejadorRelevo relevo;
};

// One running server: a listening socket on 127.0.0.1 and a set of detached threads that
// each accept one connection, serve it to its close and accept again. The
// process's server is never stopped; destroying an instance (tests do) stops accepting and
// lets connections in progress finish on their own.
class ServidorHttpMedios {
 public:
  // Opens the socket (ephemeral port, backlog 128) and starts accepting. Nothing, with the
  // system's description of the failure in `error`, when no socket could be opened.
  static std::unique_ptr<ServidorHttpMedios> abrir(OpcionesServidorMedios opciones,
                                                   std::string token, std::string* error);
  ~ServidorHttpMedios();
  ServidorHttpMedios(const ServidorHttpMedios&) = delete;
  ServidorHttpMedios& operator=(const ServidorHttpMedios&) = delete;

  const ServidorMedios& estado() const;

  struct Compartido;

 private:
  explicit ServidorHttpMedios(std::shared_ptr<Compartido> compartido);
  std::shared_ptr<Compartido> compartido_;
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
