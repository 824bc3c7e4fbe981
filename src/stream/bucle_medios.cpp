#include "stream/bucle_medios.h"
#include "stream/conexion.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <queue>
#include <unordered_map>
#include <variant>

#include "comun/error_sistema.h"
#include "stream/peticion.h"
#include "stream/respuestas.h"

namespace rk::stream {
namespace {

using Reloj = std::chrono::steady_clock;

constexpr std::uint64_t kEscucha = 0, kParar = 1;
// Per turn of the loop, one reply sends at most this much of its body before the others get
// theirs: a fast reader cannot starve the loop's other clients.
constexpr std::uint64_t kBytesPorTurno = 16 * kPiezaCuerpo;
constexpr int kAceptarPorTurno = 64;
// How long the loop stops accepting when the process is out of descriptors.
constexpr auto kPausaEscucha = std::chrono::milliseconds(50);

struct Cliente {
  enum class Fase { cabeza, envio };

  std::uint64_t id = 0;
  comun::Descriptor socket;
  Fase fase = Fase::cabeza;
  LectorPeticion lector;
  Reloj::time_point inicio, actividad, plazo;
  Reloj::time_point plazo_anotado = Reloj::time_point::max();  // its entry in the heap

  // The reply: `salida` from `enviado` on, then the body from the file.
  std::string salida;
  std::size_t enviado = 0;
  comun::Descriptor archivo;
  off_t desde = 0;
  std::uint64_t restante = 0;
  bool copia_leyendo = false;  // the file system has no sendfile: pieces go through `salida`
  bool empezo_cuerpo = false;
};

struct Vencimiento {
  Reloj::time_point cuando;
  std::uint64_t id;
  bool operator>(const Vencimiento& o) const { return cuando > o.cuando; }
};

}  // namespace

struct BucleMedios::Estado {
  std::shared_ptr<const ContextoBucle> contexto;
  comun::Descriptor epoll, aviso;
  std::unordered_map<std::uint64_t, std::unique_ptr<Cliente>> clientes;
  std::priority_queue<Vencimiento, std::vector<Vencimiento>, std::greater<>> vencimientos;
  std::uint64_t siguiente_id = 2;
  Reloj::time_point ahora;
  bool escuchando = false;
  Reloj::time_point reanudar_escucha;
  char lectura[8192];

  bool escucha_activar() {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.u64 = kEscucha;
    escuchando = ::epoll_ctl(epoll.fd(), EPOLL_CTL_ADD, contexto->escucha, &ev) == 0;
    return escuchando;
  }

  void plazo_fijar(Cliente& c, Reloj::time_point plazo) {
    c.plazo = plazo;
    // An entry only moves later lazily (vencer() re-files it); an earlier one is filed now.
    if (plazo < c.plazo_anotado) {
      vencimientos.push({plazo, c.id});
      c.plazo_anotado = plazo;
    }
  }

  // Silence counts from the last bytes received, the whole head from the connection.
  void plazo_cabeza(Cliente& c) {
    const auto& l = contexto->limites;
    plazo_fijar(c, std::min(c.actividad + l.espera_lectura, c.inicio + l.plazo_cabeza));
  }

  void cerrar(Cliente& c) { clientes.erase(c.id); }

  void interes(Cliente& c, std::uint32_t eventos) {
    epoll_event ev{};
    ev.events = eventos;
    ev.data.u64 = c.id;
    ::epoll_ctl(epoll.fd(), EPOLL_CTL_MOD, c.socket.fd(), &ev);
  }

  // The connection that has waited longest for its head goes; with none, the reply that
  // has made no progress for longest.
  void desalojar() {
    Cliente* elegido = nullptr;
    for (auto& [id, c] : clientes) {
      if (!elegido) {
        elegido = c.get();
        continue;
      }
      bool c_cabeza = c->fase == Cliente::Fase::cabeza;
      bool e_cabeza = elegido->fase == Cliente::Fase::cabeza;
      if (c_cabeza != e_cabeza) {
        if (c_cabeza) elegido = c.get();
      } else if (c_cabeza ? c->inicio < elegido->inicio : c->actividad < elegido->actividad) {
        elegido = c.get();
      }
    }
    if (elegido) cerrar(*elegido);
  }

  void aceptar() {
    for (int k = 0; k < kAceptarPorTurno; ++k) {
      int fd = ::accept4(contexto->escucha, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        int e = errno;
        if (e == EINTR || e == ECONNABORTED || e == EPROTO) continue;
        if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
          // Retrying at once would only spin: the queue keeps the connection meanwhile.
          ::epoll_ctl(epoll.fd(), EPOLL_CTL_DEL, contexto->escucha, nullptr);
          escuchando = false;
          reanudar_escucha = ahora + kPausaEscucha;
        }
        return;
      }
      comun::Descriptor socket(fd);
      if (clientes.size() >= contexto->max_clientes) desalojar();
      auto c = std::make_unique<Cliente>();
      c->id = siguiente_id++;
      c->socket = std::move(socket);
      c->lector = LectorPeticion({contexto->limites.max_linea, contexto->limites.max_cabeceras});
      c->inicio = c->actividad = ahora;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = c->id;
      if (::epoll_ctl(epoll.fd(), EPOLL_CTL_ADD, c->socket.fd(), &ev) != 0) continue;
      Cliente& ref = *c;
      clientes.emplace(c->id, std::move(c));
      plazo_cabeza(ref);
      // The head has usually arrived with the connection: no need to wait for a wake-up.
      leer(ref);
    }
  }

  void leer(Cliente& c) {
    auto estado = LectorPeticion::Estado::leyendo;
    for (int k = 0; k < 4 && estado == LectorPeticion::Estado::leyendo; ++k) {
      ssize_t n = ::recv(c.socket.fd(), lectura, sizeof lectura, 0);
      if (n > 0) {
        c.actividad = ahora;
        estado = c.lector.recibir({lectura, static_cast<std::size_t>(n)});
        continue;
      }
      if (n == 0) {
        estado = c.lector.fin_del_flujo();
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      cerrar(c);  // reset by the peer: no reply
      return;
    }
    switch (estado) {
      case LectorPeticion::Estado::leyendo:
        plazo_cabeza(c);
        return;
      case LectorPeticion::Estado::descartar:
        cerrar(c);
        return;
      case LectorPeticion::Estado::lista:
        responder(c);
        return;
    }
  }

  void responder(Cliente& c) {
    auto carpetas = contexto->carpetas ? contexto->carpetas() : nullptr;
    static const CarpetasServidas ninguna;
    PlanRespuesta plan = respuesta_planear(c.lector.peticion(), contexto->token, carpetas ? *carpetas : ninguna);
    if (auto* relevo = std::get_if<EnvioRelevo>(&plan)) {
      PlanRelevo hecho = relevo_no_disponible(*relevo);
      try {
        if (contexto->relevo) hecho = contexto->relevo(*relevo);
      } catch (...) {
        cerrar(c);  // that request only: the loop serves the others
        return;
      }
      if (auto* trabajo = std::get_if<TrabajoRelevo>(&hecho)) {
        relevo_entregar(c, std::move(*trabajo));
        return;
      }
      plan = std::move(std::get<EnvioDirecto>(hecho));
    }
    auto& envio = std::get<EnvioDirecto>(plan);
    c.fase = Cliente::Fase::envio;
    c.salida = std::move(envio.texto);
    c.archivo = std::move(envio.archivo);
    c.desde = static_cast<off_t>(envio.inicio);
    c.restante = envio.longitud;
    if (envio.inicio > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      c.archivo = comun::Descriptor();
    }
    c.actividad = ahora;
    plazo_fijar(c, ahora + contexto->limites.espera_escritura);
    interes(c, EPOLLOUT);
    escribir(c);
  }

  void relevo_entregar(Cliente& c, TrabajoRelevo trabajo) {
    comun::Descriptor socket = std::move(c.socket);
    clientes.erase(c.id);
    ::epoll_ctl(epoll.fd(), EPOLL_CTL_DEL, socket.fd(), nullptr);
    if (contexto->relevo_lanzar) contexto->relevo_lanzar(std::move(socket), std::move(trabajo));
  }

  void progreso(Cliente& c) {
    c.actividad = ahora;
    plazo_fijar(c, ahora + contexto->limites.espera_escritura);
  }

  void escribir(Cliente& c) {
    const int s = c.socket.fd();
    for (std::uint64_t turno = kBytesPorTurno; turno > 0;) {
      if (c.enviado < c.salida.size()) {
        bool mas = c.archivo && c.restante > 0;
        ssize_t n = ::send(s, c.salida.data() + c.enviado, c.salida.size() - c.enviado,
                           MSG_NOSIGNAL | (mas ? MSG_MORE : 0));
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) cerrar(c);
          return;
        }
        c.enviado += static_cast<std::size_t>(n);
        progreso(c);
        continue;
      }
      // Done, or a file that could not be opened after its head went out.
      if (!c.archivo || c.restante == 0) {
        cerrar(c);
        return;
      }
      if (c.copia_leyendo) {
        // One piece at a time through the connection's buffer.
        auto pedir = static_cast<std::size_t>(std::min<std::uint64_t>(c.restante, kPiezaCuerpo));
        c.salida.resize(pedir);
        ssize_t n = ::pread(c.archivo.fd(), c.salida.data(), pedir, c.desde);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          cerrar(c);  // unreadable, or the file shrank
          return;
        }
        c.salida.resize(static_cast<std::size_t>(n));
        c.enviado = 0;
        c.desde += n;
        c.restante -= static_cast<std::uint64_t>(n);
        turno -= std::min<std::uint64_t>(turno, static_cast<std::uint64_t>(n));
        continue;
      }
      // The kernel copies page-cache pages straight to the socket, holding no buffer of ours,
      // so one call may take the whole turn.
      auto pedir = static_cast<std::size_t>(std::min(c.restante, turno));
      ssize_t n = ::sendfile(s, c.archivo.fd(), &c.desde, pedir);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if ((errno == EINVAL || errno == ENOSYS) && !c.empezo_cuerpo) {
          c.copia_leyendo = true;
          c.salida.clear();
          c.enviado = 0;
          continue;
        }
        cerrar(c);
        return;
      }
      if (n == 0) {
        cerrar(c);  // the file shrank: fewer bytes than announced
        return;
      }
      c.empezo_cuerpo = true;
      c.restante -= static_cast<std::uint64_t>(n);
      turno -= static_cast<std::uint64_t>(n);
      progreso(c);
    }
    // More to send: the socket is still of interest for writing, so the next turn goes on.
  }

  void vencer() {
    while (!vencimientos.empty() && vencimientos.top().cuando <= ahora) {
      Vencimiento v = vencimientos.top();
      vencimientos.pop();
      auto it = clientes.find(v.id);
      if (it == clientes.end() || it->second->plazo_anotado != v.cuando) continue;
      Cliente& c = *it->second;
      if (c.plazo <= ahora) {
        cerrar(c);
      } else {
        vencimientos.push({c.plazo, c.id});
        c.plazo_anotado = c.plazo;
      }
    }
    if (!escuchando && reanudar_escucha <= ahora) escucha_activar();
  }

  int espera_ms() const {
    Reloj::time_point proximo = Reloj::time_point::max();
    if (!vencimientos.empty()) proximo = vencimientos.top().cuando;
    if (!escuchando) proximo = std::min(proximo, reanudar_escucha);
    if (proximo == Reloj::time_point::max()) return -1;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(proximo - Reloj::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
  }
};

comun::Resultado<std::unique_ptr<BucleMedios>> BucleMedios::crear(
    std::shared_ptr<const ContextoBucle> contexto) {
  auto e = std::make_unique<Estado>();
  e->contexto = std::move(contexto);
  e->epoll = comun::Descriptor(::epoll_create1(EPOLL_CLOEXEC));
  if (!e->epoll) return comun::fallo_sistema(errno);
  e->aviso = comun::Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!e->aviso) return comun::fallo_sistema(errno);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kParar;
  if (::epoll_ctl(e->epoll.fd(), EPOLL_CTL_ADD, e->aviso.fd(), &ev) != 0 || !e->escucha_activar()) {
    return comun::fallo_sistema(errno);
  }
  return std::unique_ptr<BucleMedios>(new BucleMedios(std::move(e)));
}

BucleMedios::BucleMedios(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
BucleMedios::~BucleMedios() = default;

void BucleMedios::parar() {
  std::uint64_t uno = 1;
  (void)!::write(estado_->aviso.fd(), &uno, sizeof uno);
}

void BucleMedios::ejecutar() {
  pthread_setname_np(pthread_self(), "medios");
  sigpipe_bloquear_en_hilo();  // a page that went away only makes the copy fail

  Estado& e = *estado_;
  epoll_event eventos[128];
  for (;;) {
    int n = ::epoll_wait(e.epoll.fd(), eventos, 128, e.espera_ms());
    e.ahora = Reloj::now();
    for (int i = 0; i < n; ++i) {
      std::uint64_t id = eventos[i].data.u64;
      if (id == kParar) {
        e.clientes.clear();
        return;
      }
      if (id == kEscucha) {
        if (e.escuchando) e.aceptar();
        continue;
      }
      // Gone already when an earlier event of this turn closed or displaced it.
      auto it = e.clientes.find(id);
      if (it == e.clientes.end()) continue;
      Cliente& c = *it->second;
      if (c.fase == Cliente::Fase::cabeza) {
        e.leer(c);
      } else {
        e.escribir(c);
      }
    }
    e.vencer();
  }
}

}  // namespace rk::stream
