/*
 * One thread accepts connections and hands each to a thread of its own, which reads a request,
 * records it, calls the handler and sends back its bytes. m_ guards the recorded requests and the
 * list of threads. The handler runs outside that lock, possibly on several threads at once, so it
 * must protect what state it shares.
 */
#include "support/servidor_http_prueba.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "comun/ascii.h"
#include "support/red_local.h"

namespace rk::pruebas {

using comun::ascii_igual_sin_mayusculas;

std::string PeticionRecibida::cabecera(std::string_view nombre, bool* hay) const {
  for (const auto& [n, v] : cabeceras)
    if (ascii_igual_sin_mayusculas(n, nombre)) {
      if (hay) *hay = true;
      return v;
    }
  if (hay) *hay = false;
  return "";
}

ServidorHttpPrueba::ServidorHttpPrueba(Manejador manejador) : manejador_(std::move(manejador)) {
  // The socket and the pipe must exist before the thread starts, because aceptar() polls both.
  escucha_ = escuchar_local(puerto_);
  auto tuberia = comun::tuberia_crear();
  if (!tuberia) throw std::runtime_error("pipe");
  parar_ = std::move(*tuberia);
  aceptador_ = std::thread([this] { aceptar(); });
}

ServidorHttpPrueba::~ServidorHttpPrueba() {
  (void)!::write(parar_.escritura.fd(), "x", 1);
  // Once the acceptor has ended nobody adds to hilos_, so the swap below takes the complete list.
  aceptador_.join();
  std::vector<std::thread> hilos;
  {
    std::lock_guard<std::mutex> l(m_);
    hilos.swap(hilos_);
  }
  // Joined without m_, which a connection thread needs to record its request; holding it here
  // would deadlock.
  for (auto& h : hilos) h.join();
}

void ServidorHttpPrueba::aceptar() {
  for (;;) {
    pollfd p[2] = {{escucha_.fd(), POLLIN, 0}, {parar_.lectura.fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    // Looked at before the listening socket, so a stop wins over a connection that is still
    // waiting.
    if (p[1].revents) return;
    comun::Descriptor conexion(::accept4(escucha_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conexion) continue;
    ++conexiones_;
    std::lock_guard<std::mutex> l(m_);
    hilos_.emplace_back([this, c = std::move(conexion)]() mutable { atender(std::move(c)); });
  }
}

void ServidorHttpPrueba::atender(comun::Descriptor conexion) {
  const int fd = conexion.fd();
  std::string datos;
  char bufer[8192];
  std::size_t fin_cabeza = std::string::npos;
  while ((fin_cabeza = datos.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::read(fd, bufer, sizeof bufer);
    if (n <= 0) return;
    datos.append(bufer, static_cast<std::size_t>(n));
  }
  PeticionRecibida p;
  std::string_view cabeza(datos.data(), fin_cabeza);
  std::size_t fin_linea = cabeza.find("\r\n");
  std::string_view primera = cabeza.substr(0, fin_linea);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the method is 3 characters and the
  // path the 6 between them.
  std::size_t e1 = primera.find(' '), e2 = primera.rfind(' ');
  p.metodo = std::string(primera.substr(0, e1));
  p.ruta = std::string(primera.substr(e1 + 1, e2 - e1 - 1));
  std::size_t desde = fin_linea == std::string_view::npos ? cabeza.size() : fin_linea + 2;
  while (desde < cabeza.size()) {
    std::size_t hasta = cabeza.find("\r\n", desde);
    if (hasta == std::string_view::npos) hasta = cabeza.size();
    std::string_view linea = cabeza.substr(desde, hasta - desde);
    std::size_t dp = linea.find(':');
    if (dp != std::string_view::npos) {
      std::string_view v = linea.substr(dp + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      p.cabeceras.emplace_back(std::string(linea.substr(0, dp)), std::string(v));
    }
    // After the last header this goes past the end of the head, which ends the loop.
    desde = hasta + 2;
  }
  // Without the header the text is "", which strtoul reads as 0, so no further body is waited for.
  std::size_t largo = std::strtoul(p.cabecera("Content-Length").c_str(), nullptr, 10);
  // The reads above may have gone past the head; those bytes are the start of the body.
  p.cuerpo = datos.substr(fin_cabeza + 4);
  while (p.cuerpo.size() < largo) {
    ssize_t n = ::read(fd, bufer, sizeof bufer);
    if (n <= 0) break;
    p.cuerpo.append(bufer, static_cast<std::size_t>(n));
  }
  {
    // Recorded before the handler runs, so a client that has its reply finds the request in
    // recibidas().
    std::lock_guard<std::mutex> l(m_);
    recibidas_.push_back(p);
  }
  std::string respuesta = manejador_(p);
  std::string_view resto = respuesta;
  while (!resto.empty()) {
    ssize_t n = ::send(fd, resto.data(), resto.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket goes away.
  pollfd pf{fd, POLLIN, 0};
  // Closing with unread input can reset the connection and lose the reply. The wait ends at the
  // client's close, after 100 ms of silence or after 50 reads.
  for (int i = 0; i < 50 && ::poll(&pf, 1, 100) > 0; ++i)
    if (::read(fd, bufer, sizeof bufer) <= 0) break;
}

std::vector<PeticionRecibida> ServidorHttpPrueba::recibidas() const {
  std::lock_guard<std::mutex> l(m_);
  return recibidas_;
}

std::string ServidorHttpPrueba::respuesta(int estado, std::string_view cuerpo,
                                          const std::vector<std::pair<std::string, std::string>>& extra) {
  std::string r = "HTTP/1.1 " + std::to_string(estado) + " X\r\n";
  for (const auto& [n, v] : extra) r += n + ": " + v + "\r\n";
  r += "Content-Length: " + std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n";
  r += cuerpo;
  return r;
}

std::uint16_t puerto_cerrado() {
  std::uint16_t puerto = 0;
  escuchar_local(puerto);  // closed at once: nothing listens there any more
  return puerto;
}

}  // namespace rk::pruebas
