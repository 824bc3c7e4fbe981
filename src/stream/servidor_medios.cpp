#include "stream/servidor_medios.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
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
  std::condition_variable turno;  // idle threads wait here for the accept turn
  bool aceptando = false;         // one thread holds the accept turn
  std::size_t activas = 0;        // connections being served
  std::size_t hilos = 0;
  std::size_t ociosos = 0;        // threads waiting for the turn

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

// The server's threads take turns at accepting: one thread accepts, hands the turn to an idle
// thread (or a new one) and serves the connection it got from start to close, then waits for
// the turn again. So exactly one thread accepts at any time, every open connection has a
// thread of its own, and no connection waits for a thread to be woken or created before it
// is first read: on a loaded machine that wait cost small replies half their speed.
void hilo_servidor(std::shared_ptr<Compartido> c) {
  pthread_setname_np(pthread_self(), "medios");
  // Writes to a page that went away must fail, not kill the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  const std::size_t max = c->opciones.max_conexiones;
  std::unique_lock bloqueo(c->cerrojo);
  for (;;) {
    ++c->ociosos;
    bool mi_turno = c->turno.wait_for(bloqueo, c->opciones.espera_ociosa, [&] {
      return c->detenido.load() || (!c->aceptando && c->activas < max);
    });
    --c->ociosos;
    // Idle too long: another thread holds the turn or a busy one takes it when it is done.
    if (c->detenido || !mi_turno) {
      --c->hilos;
      return;
    }
    c->aceptando = true;
    bloqueo.unlock();
    int fd = ::accept4(c->escucha, nullptr, nullptr, SOCK_CLOEXEC);
    int error = errno;
    bloqueo.lock();
    c->aceptando = false;
    if (fd < 0) {
      if (!c->detenido && error != EINTR && error != ECONNABORTED) {
        // Out of descriptors or memory: retrying at once would only spin.
        bloqueo.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bloqueo.lock();
      }
      continue;
    }
    ++c->activas;
    bool despertar = c->ociosos > 0;
    if (!despertar && c->activas < max && c->hilos < max + 1) {
      try {
        std::thread(hilo_servidor, c).detach();
        ++c->hilos;
      } catch (const std::system_error&) {
        // This thread takes the turn again when its connection ends.
      }
    }
    bloqueo.unlock();
    if (despertar) c->turno.notify_one();
    conexion_servir(*c, fd);
    bloqueo.lock();
    --c->activas;
  }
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
  {
    std::lock_guard bloqueo(compartido_->cerrojo);
    compartido_->detenido = true;
  }
  compartido_->turno.notify_all();
  // Fails the accept in progress at once; the socket itself is closed by the last thread.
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
