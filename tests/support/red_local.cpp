/*
 * Opens IPv4 TCP sockets on loopback and runs a whole exchange over one: connect, send everything,
 * then read to the end. Sockets travel in owning descriptors, so an early return closes them.
 */
#include "support/red_local.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace rk::pruebas {
namespace {

sockaddr_in local(std::uint16_t puerto) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

comun::Descriptor conectar_local(std::uint16_t puerto) {
  comun::Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  sockaddr_in a = local(puerto);
  if (::connect(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
  return fd;
}

comun::Descriptor escuchar_local(std::uint16_t& puerto) {
  comun::Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw std::runtime_error("socket");
  int uno = 1;
  ::setsockopt(fd.fd(), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  // Port 0 lets the kernel choose a free one; getsockname below reads back which, in network byte
  // order.
  sockaddr_in a = local(0);
  if (::bind(fd.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.fd(), 64) != 0)
    throw std::runtime_error("bind");
  socklen_t largo = sizeof a;
  ::getsockname(fd.fd(), reinterpret_cast<sockaddr*>(&a), &largo);
  puerto = ntohs(a.sin_port);
  return fd;
}

std::optional<std::string> intercambiar_local(std::uint16_t puerto, std::string_view peticion) {
  comun::Descriptor s = conectar_local(puerto);
  if (!s) return std::nullopt;
  while (!peticion.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would end the test
    // program.
    const ssize_t n = ::send(s.fd(), peticion.data(), peticion.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the peer closed early: what it said is still read below
    peticion.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string respuesta;
  char buf[65536];
  // Goes on after a signal and stops at the peer's close or another error, returning what had
  // arrived by then, perhaps nothing.
  for (ssize_t n; (n = ::recv(s.fd(), buf, sizeof buf, 0)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) respuesta.append(buf, static_cast<std::size_t>(n));
  return respuesta;
}

}  // namespace rk::pruebas
