#include "stream/servidor_medios.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/time.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "comun/error_sistema.h"
#include "stream/ruta_url.h"
#include "stream/token_hex.h"

namespace rk::stream {

struct ServidorHttpMedios::Compartido {
  OpcionesServidorMedios opciones;
  ServidorMedios estado;
  int escucha = -1;
  std::atomic<bool> detenido{false};
  std::mutex cerrojo;
  std::size_t hilos = 0;       // never more than max_conexiones
  std::size_t aceptando = 0;   // threads waiting in accept

  // The last thread to let go closes the socket, so no thread can accept on a number that
  // meanwhile names another file.
  ~Compartido() {
    if (escucha >= 0) ::close(escucha);
  }
};

namespace {

using Compartido = ServidorHttpMedios::Compartido;

void conexion_servir(Compartido& c, int fd) {
  try {
    if (c.opciones.relevo) {
      conexion_medios_atender(fd, c.estado.token, c.opciones.limites, c.opciones.relevo);
    } else {
      auto relevo = relevo_actual();
      conexion_medios_atender(fd, c.estado.token, c.opciones.limites, *relevo);
    }
  } catch (...) {
    // The connection ends (its socket is closed by then); the server goes on.
  }
}

// Every server thread accepts a connection, serves it from start to close and accepts again;
// the kernel hands each new connection to one of the threads waiting in accept. A thread is
// added when none is left waiting, up to max_conexiones, which therefore bounds both threads
// and open connections (further clients wait in the listen queue). A thread left waiting
// longer than espera_ociosa while others wait too goes away. Reusing threads matters: a new
// thread per connection first waits behind every busy thread of a loaded machine, which cost
// small replies half their speed.
void hilo_servidor(std::shared_ptr<Compartido> c) {
  pthread_setname_np(pthread_self(), "medios");
  // Writes to a page that went away must fail, not kill the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::unique_lock bloqueo(c->cerrojo);
  for (;;) {
    if (c->detenido) break;
    ++c->aceptando;
    bloqueo.unlock();
    int fd = ::accept4(c->escucha, nullptr, nullptr, SOCK_CLOEXEC);
    int error = errno;
    bloqueo.lock();
    --c->aceptando;
    if (fd < 0) {
      if (c->detenido) break;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (c->aceptando > 0) break;  // idle, and another thread is waiting already
        continue;
      }
      if (error != EINTR && error != ECONNABORTED) {
        // Out of descriptors or memory: retrying at once would only spin.
        bloqueo.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bloqueo.lock();
      }
      continue;
    }
    if (c->aceptando == 0 && c->hilos < c->opciones.max_conexiones) {
      try {
        std::thread(hilo_servidor, c).detach();
        ++c->hilos;
      } catch (const std::system_error&) {
        // This thread accepts again when its connection ends.
      }
    }
    bloqueo.unlock();
    conexion_servir(*c, fd);
    bloqueo.lock();
  }
  --c->hilos;
}

}  // namespace

ServidorHttpMedios::ServidorHttpMedios(std::shared_ptr<Compartido> compartido)
    : compartido_(std::move(compartido)) {}

std::unique_ptr<ServidorHttpMedios> ServidorHttpMedios::abrir(OpcionesServidorMedios opciones,
                                                              std::string token,
                                                              std::string* error) {
  auto fallo = [&](int codigo, int fd) -> std::unique_ptr<ServidorHttpMedios> {
    if (fd >= 0) ::close(fd);
    if (error) *error = comun::error_sistema(codigo);
    return nullptr;
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fallo(errno, -1);
  int uno = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  sockaddr_in direccion{};
  direccion.sin_family = AF_INET;
  direccion.sin_port = 0;
  direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) != 0) {
    return fallo(errno, fd);
  }
  if (::listen(fd, 128) != 0) return fallo(errno, fd);
  // A thread waiting in accept wakes up now and then to see whether it is still needed.
  auto ociosa = opciones.espera_ociosa.count();
  timeval espera{static_cast<time_t>(ociosa / 1000), static_cast<suseconds_t>(ociosa % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);

  auto c = std::make_shared<Compartido>();
  c->opciones = std::move(opciones);
  if (c->opciones.max_conexiones == 0) c->opciones.max_conexiones = 1;
  c->estado.token = std::move(token);
  sockaddr_in local{};
  socklen_t largo = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &largo) == 0) {
    c->estado.puerto = ntohs(local.sin_port);
  }
  c->escucha = fd;
  c->hilos = 1;
  try {
    std::thread(hilo_servidor, c).detach();
  } catch (const std::system_error& e) {
    c->escucha = -1;
    return fallo(e.code().value(), fd);
  }
  return std::unique_ptr<ServidorHttpMedios>(new ServidorHttpMedios(std::move(c)));
}

ServidorHttpMedios::~ServidorHttpMedios() {
  compartido_->detenido = true;
  // Fails every accept in progress at once; the socket itself is closed by the last thread.
  ::shutdown(compartido_->escucha, SHUT_RDWR);
}

const ServidorMedios& ServidorHttpMedios::estado() const { return compartido_->estado; }

ServidorMedios servidor_medios_iniciar() {
  std::string error;
  auto servidor = ServidorHttpMedios::abrir({}, token_hex_generar(), &error);
  if (!servidor) {
    std::fprintf(stderr, "no se pudo abrir el puerto local del reproductor: %s\n", error.c_str());
    std::fflush(stderr);
    std::abort();
  }
  ServidorMedios estado = servidor->estado();
  // Runs for the rest of the process: addresses the page holds stay valid until it ends.
  (void)servidor.release();
  return estado;
}

const ServidorMedios& servidor_medios_obtener() {
  static const ServidorMedios servidor = servidor_medios_iniciar();
  return servidor;
}

std::string url_base_texto(const ServidorMedios& servidor) {
  return "http://127.0.0.1:" + std::to_string(servidor.puerto) + "/" + servidor.token;
}

std::string url_base_local() { return url_base_texto(servidor_medios_obtener()); }

std::string url_local(std::string_view ruta) { return url_local_texto(url_base_local(), ruta); }

}  // namespace rk::stream
