#include "comun/instancia.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/error_sistema.h"
#include "comun/hashes.h"

namespace rk::comun {
namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The pause between tries while the holder neither answers nor lets go.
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

// The peer of a connected channel runs as this process's user.
bool del_mismo_usuario(int fd) {
  ucred c{};
  socklen_t largo = sizeof c;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &largo) == 0 && largo == sizeof c && c.uid == ::geteuid();
}

// A channel connected to the name, non-blocking; none when no one listens there (or its queue
// is full).
Descriptor conectar(const std::string& nombre) {
  sockaddr_un a;
  socklen_t largo;
  if (!direccion(nombre, a, largo)) return {};
  // Non-blocking: the queue of a holder whose window is being started again may be full, and
  // a blocking call would wait there for good.
  Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return {};
  int r;
  do {
    r = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), largo);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? std::move(s) : Descriptor();
}

// A program of this user listens on the name. One of another user, or a name bound and not
// listened on (no program of ours leaves it so), is not.
bool nombre_de_este_usuario(const std::string& nombre) {
  Descriptor s = conectar(nombre);
  return s && del_mismo_usuario(s.fd());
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

// The first name of the list that could be bound, listening; none when all are held. With
// `ceder`, a name held by a program of this user ends the search with `propio`: that program
// holds what the names stand for. Names held by another user are passed over.
struct Ligado {
  Descriptor canal;
  bool propio = false;
};
Resultado<Ligado> ligar_primero(const std::vector<std::string>& nombres, bool ceder) {
  Ligado r;
  for (const auto& nombre : nombres) {
    auto s = ligar(nombre);
    if (s) {
      r.canal = std::move(*s);
      return r;
    }
    if (s.numero() != EADDRINUSE) return s.fallo();
    if (ceder && nombre_de_este_usuario(nombre)) {
      r.propio = true;
      return r;
    }
  }
  return r;
}

std::vector<std::string> nombres_numerados(const std::string& propio) {
  std::vector<std::string> r{propio};
  for (int i = 1; i < kNombresPorCanal; ++i) r.push_back(propio + "." + std::to_string(i));
  return r;
}

// A descriptor handed down that is this path's channel: a listening socket bound to one of its
// names.
bool es_el_canal(int fd, const std::vector<std::string>& nombres) {
  struct stat st {};
  if (fd < 3 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_un propia;
  socklen_t largo = sizeof propia;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&propia), &largo) != 0) return false;
  const bool nombrado = std::any_of(nombres.begin(), nombres.end(), [&](const std::string& nombre) {
    sockaddr_un esperada;
    socklen_t largo_esperado;
    return direccion(nombre, esperada, largo_esperado) && largo == largo_esperado &&
           std::memcmp(&propia, &esperada, largo) == 0;
  });
  if (!nombrado) return false;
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

std::vector<std::string> canal_nombres_ruta(const std::filesystem::path& carpeta) {
  // Named from the path alone: any start on this folder, spelled so, meets these names.
  return nombres_numerados("rukcantarel/" + sha256_hex(ruta_propia(carpeta).string()).substr(0, 32));
}

std::vector<std::string> canal_nombres_carpeta(dev_t dispositivo, ino_t nodo) {
  return nombres_numerados("rukcantarel/" + sha256_hex("carpeta " + std::to_string(dispositivo) + ":" +
                                                       std::to_string(nodo))
                                                .substr(0, 32));
}

Cerrojo Cerrojo::abrir(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado) {
  Cerrojo c(ruta_propia(carpeta), canal_nombres_ruta(carpeta));
  if (heredado) {
    // A parent of a version before hands down the folder alone; the path is then taken here.
    c.canal_ = adoptar(heredado->canal, es_el_canal(heredado->canal, c.nombres_));
    c.carpeta_tomada_ = es_la_carpeta(heredado->carpeta, c.ruta_, c.canal_.valido());
    c.carpeta_ = adoptar(heredado->carpeta, c.carpeta_tomada_);
  }
  return c;
}

void Cerrojo::soltar() {
  canal_ = Descriptor();
  canal_carpeta_ = Descriptor();
  carpeta_ = Descriptor();
  carpeta_tomada_ = false;
  sin_carpeta_ = false;
}

Resultado<bool> Cerrojo::tomar() {
  if (tomado()) {
    // Held without the path's channel (its names were all another user's, or a parent handed
    // the folder alone): a name that is free now makes it reachable again.
    if (!canal_) {
      if (auto r = ligar_primero(nombres_, false); r && r->canal) canal_ = std::move(r->canal);
    }
    return true;
  }
  if (!canal_) {
    auto r = ligar_primero(nombres_, true);
    if (!r) return r.fallo();
    // Another program of this user holds this path, and so the folder it names, or the one it
    // named before it was made again.
    if (r->propio) return false;
    // None when other users hold every name: the folder's lock still decides.
    canal_ = std::move(r->canal);
  }
  if (!carpeta_) {
    // Made only now that no other program of this user holds the path. One that cannot be made
    // (a read-only place, a file where it should be) holds no one's files: the path is enough.
    (void)carpeta_crear(ruta_);
    // The folder itself, through a link if it is one: the files go where it leads.
    carpeta_ = Descriptor(::open(ruta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!carpeta_) {
      const int e = errno;
      if (e == ENOENT || e == ENOTDIR) {
        sin_carpeta_ = true;
        return true;
      }
      soltar();
      return fallo_sistema(e);
    }
  }
  struct stat st {};
  if (::fstat(carpeta_.fd(), &st) != 0) {
    const int e = errno;
    soltar();
    return fallo_sistema(e);
  }
  // Whoever can open a folder can lock it: another user's start would keep the owner's jukebox
  // shut, and read or move the owner's files.
  if (st.st_uid != ::geteuid()) {
    soltar();
    return Fallo{"la carpeta es del usuario " + std::to_string(st.st_uid), kCarpetaDeOtroUsuario};
  }
  if (const int e = bloquear(carpeta_.fd()); e != 0) {
    // Held through another path, or no locks here: the path is let go too.
    soltar();
    if (e == EWOULDBLOCK) return false;
    return fallo_sistema(e);
  }
  carpeta_tomada_ = true;
  return true;
}

void Cerrojo::canal_carpeta_abrir() {
  struct stat st {};
  if (!carpeta_tomada_ || canal_carpeta_ || ::fstat(carpeta_.fd(), &st) != 0) return;
  // A name of this folder held by anyone else names no program that holds it now: passed over.
  if (auto r = ligar_primero(canal_nombres_carpeta(st.st_dev, st.st_ino), false); r && r->canal)
    canal_carpeta_ = std::move(r->canal);
}

std::vector<std::string> Cerrojo::nombres_para_llamar() const {
  std::vector<std::string> r = nombres_;
  struct stat st {};
  if (::stat(ruta_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    auto otros = canal_nombres_carpeta(st.st_dev, st.st_ino);
    r.insert(r.end(), otros.begin(), otros.end());
  }
  return r;
}

CerrojoHeredado Cerrojo::descriptores() const {
  if (!tomado()) return {};
  return {carpeta_tomada_ ? carpeta_.fd() : -1, canal_.fd()};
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

Llamada canal_pedir_presentar(const std::string& nombre, milliseconds limite) {
  const auto hasta = Reloj::now() + limite;
  Descriptor s = conectar(nombre);
  // Anyone may take an abstract name: only a program of this user is asked.
  if (!s || !del_mismo_usuario(s.fd())) return Llamada::nadie;
  if (::send(s.fd(), kPeticionPresentar.data(), kPeticionPresentar.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
      static_cast<ssize_t>(kPeticionPresentar.size()))
    return Llamada::callada;
  std::string leido;
  while (leido.size() < kRespuestaPresentada.size()) {
    if (!esperar_lectura(s.fd(), hasta)) return Llamada::callada;
    char bufer[32];
    const ssize_t n = ::recv(s.fd(), bufer, std::min(sizeof bufer, kRespuestaPresentada.size() - leido.size()),
                             MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Llamada::callada;
    leido.append(bufer, static_cast<std::size_t>(n));
    if (kRespuestaPresentada.substr(0, leido.size()) != leido) return Llamada::callada;
  }
  return Llamada::presentada;
}

std::optional<uid_t> carpeta_ocupante(const std::filesystem::path& carpeta) {
  struct stat st {};
  if (::stat(carpeta.c_str(), &st) != 0) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; a waiter's line has "->" after the number.
  auto locks = archivo_leer("/proc/locks", 16 * 1024 * 1024);
  if (!locks) return std::nullopt;
  std::istringstream lineas(*locks);
  std::string linea;
  while (std::getline(lineas, linea)) {
    std::istringstream campos(linea);
    std::string numero, tipo, clase, modo, archivo;
    long pid = 0;
    if (!(campos >> numero >> tipo >> clase >> modo >> pid >> archivo) || tipo != "FLOCK" || pid <= 0) continue;
    unsigned mayor = 0, menor = 0;
    unsigned long long nodo = 0;
    if (std::sscanf(archivo.c_str(), "%x:%x:%llu", &mayor, &menor, &nodo) != 3) continue;
    if (mayor != ::major(st.st_dev) || menor != ::minor(st.st_dev) || nodo != st.st_ino) continue;
    struct stat proceso {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &proceso) != 0) return std::nullopt;
    return proceso.st_uid;
  }
  return std::nullopt;
}

Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado,
                                milliseconds espera) {
  Cerrojo c = Cerrojo::abrir(carpeta, heredado);
  const auto hasta = Reloj::now() + espera;
  bool callada = false;
  for (;;) {
    auto tomado = c.tomar();
    if (!tomado) return tomado.fallo();
    if (*tomado) {
      c.canal_carpeta_abrir();
      return Toma{std::move(c)};
    }
    for (const std::string& nombre : c.nombres_para_llamar()) {
      // A question asked waits on its own connection for the rest of the time: one left behind
      // in the queue of a window being started again would bring it forward once more when it
      // is taken. A holder that ends hangs up, and the folder is tried again.
      const auto falta = std::chrono::duration_cast<milliseconds>(hasta - Reloj::now());
      switch (canal_pedir_presentar(nombre, std::max(falta, milliseconds(100)))) {
        case Llamada::presentada:
          return Toma{Otra::presentada};
        case Llamada::callada:
          callada = true;
          break;
        case Llamada::nadie:
          break;
      }
    }
    const auto ahora = Reloj::now();
    if (ahora >= hasta) {
      if (callada) return Toma{Otra::sin_respuesta};
      return Toma{carpeta_ocupante(c.ruta()) == ::geteuid() ? Otra::sin_canal : Otra::ajena};
    }
    std::this_thread::sleep_for(std::min<Reloj::duration>(kPausa, hasta - ahora));
  }
}

}  // namespace rk::comun
