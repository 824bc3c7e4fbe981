/*
 * Talks to a server over a plain loopback socket, so tests control the exact bytes sent and see
 * the exact bytes returned. pedir chains the steps: connect, send, optionally half-close, read
 * until the close. partir and cabecera then pick the reply apart.
 */
#include "cliente_crudo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/red_local.h"

namespace rk::stream::prueba {

comun::Descriptor conectar(std::uint16_t puerto) {
  comun::Descriptor fd = pruebas::conectar_local(puerto);
  if (!fd) throw std::runtime_error("connect");
  return fd;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL keeps a closed peer from
// killing the test process with SIGPIPE.
void enviar(int fd, std::string_view datos) {
  while (!datos.empty()) {
    ssize_t n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    datos.remove_prefix(static_cast<size_t>(n));
  }
}

Lectura leer_hasta_cierre(int fd, std::chrono::milliseconds limite) {
  Lectura l;
  // A fixed end time, so a server that trickles bytes cannot stretch the wait.
  auto fin = std::chrono::steady_clock::now() + limite;
  char buf[65536];
  for (;;) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (queda.count() <= 0) return l;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(queda.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return l;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is an orderly close; an error such as a reset counts as closed too.
    if (n <= 0) {
      l.cerrada = true;
      return l;
    }
    l.datos.append(buf, static_cast<size_t>(n));
  }
}

bool llega_algo(int fd, std::chrono::milliseconds espera) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(espera.count())) > 0;
}

Lectura pedir(std::uint16_t puerto, std::string_view peticion, bool cerrar_escritura) {
  comun::Descriptor fd = conectar(puerto);
  enviar(fd.fd(), peticion);
  if (cerrar_escritura) ::shutdown(fd.fd(), SHUT_WR);
  return leer_hasta_cierre(fd.fd());
}

Partes partir(const std::string& respuesta) {
  size_t fin = respuesta.find("\r\n\r\n");
  if (fin == std::string::npos) return {respuesta, ""};
  return {respuesta.substr(0, fin + 4), respuesta.substr(fin + 4)};
}

std::string cabecera(const std::string& cabeza, std::string_view nombre) {
  // The leading line break ties the name to the start of a line; case must match exactly.
  std::string buscado = "\r\n" + std::string(nombre) + ": ";
  size_t i = cabeza.find(buscado);
  if (i == std::string::npos) return "";
  i += buscado.size();
  return cabeza.substr(i, cabeza.find("\r\n", i) - i);
}

}  // namespace rk::stream::prueba
