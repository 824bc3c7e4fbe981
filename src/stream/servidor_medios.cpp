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
  std::condition_variable hueco;
  std::size_t activas = 0;
  std::thread aceptador;
};

namespace {

using Compartido = ServidorHttpMedios::Compartido;

void conexion_hilo(std::shared_ptr<Compartido> c, int fd) {
  pthread_setname_np(pthread_self(), "medios-conexion");
  // Writes to a page that went away must fail, not kill the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  try {
    if (c->opciones.relevo) {
      conexion_medios_atender(fd, c->estado.token, c->opciones.limites, c->opciones.relevo);
    } else {
      auto relevo = relevo_actual();
      conexion_medios_atender(fd, c->estado.token, c->opciones.limites, *relevo);
    }
  } catch (...) {
    // The connection ends (its socket is closed by then); the server goes on.
  }
  {
    std::lock_guard bloqueo(c->cerrojo);
    --c->activas;
  }
  c->hueco.notify_one();
}

void aceptar(std::shared_ptr<Compartido> c) {
  pthread_setname_np(pthread_self(), "medios-acepta");
  for (;;) {
    {
      std::unique_lock bloqueo(c->cerrojo);
      c->hueco.wait(bloqueo, [&] {
        return c->detenido.load() || c->activas < c->opciones.max_conexiones;
      });
      if (c->detenido) return;
    }
    int fd = ::accept4(c->escucha, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (c->detenido) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: retrying at once would only spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    {
      std::lock_guard bloqueo(c->cerrojo);
      ++c->activas;
    }
    try {
      std::thread(conexion_hilo, c, fd).detach();
    } catch (const std::system_error&) {
      ::close(fd);
      std::lock_guard bloqueo(c->cerrojo);
      --c->activas;
    }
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
  c->escucha = fd;
  sockaddr_in local{};
  socklen_t largo = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &largo) == 0) {
    c->estado.puerto = ntohs(local.sin_port);
  }
  try {
    c->aceptador = std::thread(aceptar, c);
  } catch (const std::system_error& e) {
    return fallo(e.code().value(), fd);
  }
  return std::unique_ptr<ServidorHttpMedios>(new ServidorHttpMedios(std::move(c)));
}

ServidorHttpMedios::~ServidorHttpMedios() {
  {
    std::lock_guard bloqueo(compartido_->cerrojo);
    compartido_->detenido = true;
  }
  compartido_->hueco.notify_all();
  // Wakes a blocked accept with an error.
  ::shutdown(compartido_->escucha, SHUT_RDWR);
  if (compartido_->aceptador.joinable()) compartido_->aceptador.join();
  ::close(compartido_->escucha);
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
