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
#include "comun/hashes.h"

namespace rk::comun {
namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The most one question to the holder waits for its answer, and the pause between tries.
constexpr milliseconds kPregunta{2000};
constexpr milliseconds kPausa{200};
// Callers waiting for a window that is being started again.
constexpr int kCola = 16;

bool mismo_archivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path as a second start spells it: absolute, without "." or ".." or a closing separator.
std::filesystem::path ruta_propia(const std::filesystem::path& carpeta) {
  std::error_code ec;
  auto r = std::filesystem::absolute(carpeta, ec);
  if (ec) r = carpeta;
  r = r.lexically_normal();
  if (!r.has_filename() && r.has_relative_path()) r = r.parent_path();
  return r;
}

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

// flock without waiting: 0 when the lock is held through that descriptor, else errno.
int bloquear(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// The path's channel, bound and listening, non-blocking and close-on-exec; EADDRINUSE when
// another process holds the name.
Resultado<Descriptor> ligar(const std::string& nombre) {
  sockaddr_un a;
  socklen_t largo;
  if (!direccion(nombre, a, largo)) return fallo_sistema(ENAMETOOLONG);
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return fallo_sistema(errno);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), largo) != 0) return fallo_sistema(errno);
  if (::listen(s.fd(), kCola) != 0) return fallo_sistema(errno);
  return s;
}

// A descriptor handed down that is this path's channel: a listening socket bound to its name.
bool es_el_canal(int fd, const std::string& nombre) {
  struct stat st {};
  if (fd < 3 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_un propia, esperada;
  socklen_t largo = sizeof propia, largo_esperado;
  if (!direccion(nombre, esperada, largo_esperado)) return false;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&propia), &largo) != 0 || largo != largo_esperado ||
      std::memcmp(&propia, &esperada, largo) != 0)
    return false;
  int escucha = 0;
  socklen_t l = sizeof escucha;
  return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &escucha, &l) == 0 && escucha;
}

// A descriptor handed down that is this folder and holds its lock. With the path's channel it
// may be the folder the path named before it was made again (the parent takes the new one);
// without it, only the one the path names now.
bool es_la_carpeta(int fd, const std::filesystem::path& ruta, bool con_canal) {
  struct stat propio {}, nombrado {};
  if (fd < 3 || ::fstat(fd, &propio) != 0 || !S_ISDIR(propio.st_mode)) return false;
  if (!con_canal && (::stat(ruta.c_str(), &nombrado) != 0 || !mismo_archivo(propio, nombrado))) return false;
  // The parent's lock is this descriptor's: taking it again through it does not wait.
  return bloquear(fd) == 0;
}

// Adopts a descriptor handed down (no program this one starts keeps it), or closes it.
Descriptor adoptar(int fd, bool propio) {
  if (fd < 3) return {};
  if (!propio) {
    ::close(fd);
    return {};
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return Descriptor(fd);
}

}  // namespace

Cerrojo Cerrojo::abrir(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado) {
  auto ruta = ruta_propia(carpeta);
  // Named from the path alone: any user's start on this folder meets this name.
  std::string nombre = "rukcantarel/" + sha256_hex(ruta.string()).substr(0, 32);
  Cerrojo c(std::move(ruta), std::move(nombre));
  if (heredado) {
    // A parent of a version before hands down the folder alone; the path is then taken here.
    c.canal_ = adoptar(heredado->canal, es_el_canal(heredado->canal, c.nombre_));
    c.carpeta_tomada_ = es_la_carpeta(heredado->carpeta, c.ruta_, c.canal_.valido());
    c.carpeta_ = adoptar(heredado->carpeta, c.carpeta_tomada_);
  }
  return c;
}

Resultado<bool> Cerrojo::tomar() {
  if (!canal_) {
    auto s = ligar(nombre_);
    if (!s) return s.numero() == EADDRINUSE ? Resultado<bool>(false) : Resultado<bool>(s.fallo());
    canal_ = std::move(*s);
  }
  if (!carpeta_ && !sin_carpeta_) {
    // Made only now that the path is this process's. One that cannot be made (a read-only
    // place, a file where it should be) holds no one's files: the path is enough.
    (void)carpeta_crear(ruta_);
    // The folder itself, through a link if it is one: the files go where it leads.
    carpeta_ = Descriptor(::open(ruta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!carpeta_) {
      const int e = errno;
      if (e == ENOENT || e == ENOTDIR) {
        sin_carpeta_ = true;
        return true;
      }
      canal_ = Descriptor();
      return fallo_sistema(e);
    }
  }
  if (!carpeta_tomada_) {
    if (const int e = bloquear(carpeta_.fd()); e != 0) {
      // Held through another path, or no locks here: the path is let go too.
      canal_ = Descriptor();
      carpeta_ = Descriptor();
      if (e == EWOULDBLOCK) return false;
      return fallo_sistema(e);
    }
    carpeta_tomada_ = true;
  }
  return true;
}

CerrojoHeredado Cerrojo::descriptores() const {
  if (!tomado()) return {};
  return {carpeta_.fd(), canal_.fd()};
}

Cerrojo::Renovacion Cerrojo::renovar() {
  if (!tomado()) return Renovacion::igual;
  struct stat nombrado {}, propio {};
  if (::stat(ruta_.c_str(), &nombrado) != 0 || !S_ISDIR(nombrado.st_mode)) return Renovacion::igual;
  if (carpeta_ && ::fstat(carpeta_.fd(), &propio) == 0 && mismo_archivo(propio, nombrado)) return Renovacion::igual;
  const std::pair<dev_t, ino_t> identidad{nombrado.st_dev, nombrado.st_ino};
  if (ajena_ == identidad) return Renovacion::igual;
  Descriptor nueva(::open(ruta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Replaced again between the two looks: the next look sees how it ends.
  if (!nueva || ::fstat(nueva.fd(), &propio) != 0 || !mismo_archivo(propio, nombrado)) return Renovacion::igual;
  if (bloquear(nueva.fd()) != 0) {
    ajena_ = identidad;
    return Renovacion::ajena;
  }
  carpeta_ = std::move(nueva);
  carpeta_tomada_ = true;
  sin_carpeta_ = false;
  ajena_.reset();
  return Renovacion::tomada;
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
  // Non-blocking: the queue of a holder whose window is being started again may be full, and
  // a blocking call would wait there for good.
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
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

Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado,
                                milliseconds espera) {
  Cerrojo c = Cerrojo::abrir(carpeta, heredado);
  const auto hasta = Reloj::now() + espera;
  for (;;) {
    auto tomado = c.tomar();
    if (!tomado) return tomado.fallo();
    if (*tomado) return Toma{std::move(c)};
    const auto falta = std::chrono::duration_cast<milliseconds>(hasta - Reloj::now());
    if (canal_pedir_presentar(c.canal(), std::clamp(falta, milliseconds(100), kPregunta))) return Toma{Otra::presentada};
    const auto ahora = Reloj::now();
    if (ahora >= hasta) return Toma{Otra::sin_respuesta};
    std::this_thread::sleep_for(std::min<Reloj::duration>(kPausa, hasta - ahora));
  }
}

}  // namespace rk::comun
