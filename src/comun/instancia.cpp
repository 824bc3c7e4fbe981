#include "comun/instancia.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

#include "comun/archivo_atomico.h"
#include "comun/error_sistema.h"

namespace rk::comun {
namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The most one question to the holder waits for its answer, and the pause between tries.
constexpr milliseconds kPregunta{2000};
constexpr milliseconds kPausa{200};

bool mismo_archivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The channel's address: an abstract name, which no file holds and which goes with its socket.
bool direccion(const std::string& nombre, sockaddr_un& a, socklen_t& largo) {
  if (nombre.empty() || nombre.size() + 1 > sizeof a.sun_path) return false;
  a = {};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, nombre.data(), nombre.size());
  largo = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nombre.size());
  return true;
}

bool del_mismo_usuario(int fd) {
  ucred c{};
  socklen_t largo = sizeof c;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &largo) == 0 && largo == sizeof c && c.uid == ::getuid();
}

// Until the descriptor is readable or the moment has passed.
bool esperar_lectura(int fd, Reloj::time_point hasta) {
  for (;;) {
    const auto falta = std::chrono::ceil<milliseconds>(hasta - Reloj::now()).count();
    if (falta <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(falta));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// flock without waiting: true when the lock is held through that descriptor.
bool bloquear(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

Resultado<Cerrojo> Cerrojo::abrir(const std::filesystem::path& carpeta) {
  if (auto hecha = carpeta_crear(carpeta); !hecha) return hecha.fallo();
  // The folder itself, through a link if it is one: the files go where it leads.
  Descriptor fd(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fallo_sistema(errno);
  return Cerrojo(std::move(fd), carpeta, false);
}

std::optional<Cerrojo> Cerrojo::heredado(int fd, const std::filesystem::path& carpeta) {
  struct stat propio {}, nombrado {};
  if (fd < 3 || ::fstat(fd, &propio) != 0 || !S_ISDIR(propio.st_mode)) return std::nullopt;
  if (::stat(carpeta.c_str(), &nombrado) != 0 || !mismo_archivo(propio, nombrado)) return std::nullopt;
  // The parent's lock is this descriptor's: taking it again through it does not wait.
  if (!bloquear(fd)) return std::nullopt;
  // No program this one starts keeps the folder once it is gone.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return Cerrojo(Descriptor(fd), carpeta, true);
}

bool Cerrojo::tomar() {
  if (!tomado_) tomado_ = bloquear(fd_.fd());
  return tomado_;
}

std::string Cerrojo::canal() const {
  struct stat st {};
  if (::fstat(fd_.fd(), &st) != 0) return {};
  return "rukcantarel/" + std::to_string(::getuid()) + "/" + std::to_string(st.st_dev) + "/" +
         std::to_string(st.st_ino);
}

Resultado<Descriptor> canal_escuchar(const std::string& nombre) {
  sockaddr_un a;
  socklen_t largo;
  if (!direccion(nombre, a, largo)) return fallo_sistema(ENAMETOOLONG);
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return fallo_sistema(errno);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), largo) != 0) return fallo_sistema(errno);
  if (::listen(s.fd(), 8) != 0) return fallo_sistema(errno);
  return s;
}

std::optional<Descriptor> canal_aceptar(int escucha) {
  for (;;) {
    Descriptor c(::accept4(escucha, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!c) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return std::nullopt;
    }
    if (del_mismo_usuario(c.fd())) return c;
  }
}

bool canal_pedir_presentar(const std::string& nombre, milliseconds limite) {
  const auto hasta = Reloj::now() + limite;
  sockaddr_un a;
  socklen_t largo;
  if (!direccion(nombre, a, largo)) return false;
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s) return false;
  int r;
  do {
    r = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), largo);
  } while (r != 0 && errno == EINTR);
  // Anyone may take an abstract name: only a program of this user is asked.
  if (r != 0 || !del_mismo_usuario(s.fd())) return false;
  if (::send(s.fd(), kPeticionPresentar.data(), kPeticionPresentar.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
      static_cast<ssize_t>(kPeticionPresentar.size()))
    return false;
  std::string leido;
  while (leido.size() < kRespuestaPresentada.size()) {
    if (!esperar_lectura(s.fd(), hasta)) return false;
    char bufer[32];
    const ssize_t n = ::recv(s.fd(), bufer, std::min(sizeof bufer, kRespuestaPresentada.size() - leido.size()),
                             MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    leido.append(bufer, static_cast<std::size_t>(n));
    if (kRespuestaPresentada.substr(0, leido.size()) != leido) return false;
  }
  return true;
}

Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<int> heredado,
                                milliseconds espera) {
  if (heredado) {
    if (auto c = Cerrojo::heredado(*heredado, carpeta)) return Toma{std::move(*c)};
  }
  auto c = Cerrojo::abrir(carpeta);
  if (!c) return c.fallo();
  const auto hasta = Reloj::now() + espera;
  for (;;) {
    if (c->tomar()) return Toma{std::move(*c)};
    const auto falta = std::chrono::duration_cast<milliseconds>(hasta - Reloj::now());
    if (canal_pedir_presentar(c->canal(), std::clamp(falta, milliseconds(100), kPregunta))) return Toma{Otra::presentada};
    const auto ahora = Reloj::now();
    if (ahora >= hasta) return Toma{Otra::sin_respuesta};
    std::this_thread::sleep_for(std::min<Reloj::duration>(kPausa, hasta - ahora));
  }
}

}  // namespace rk::comun
