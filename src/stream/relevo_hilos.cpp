#include "stream/relevo_hilos.h"

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "stream/respuestas.h"

namespace rk::stream {

using Reloj = std::chrono::steady_clock;

struct HilosRelevo::Estado {
  struct Pendiente {
    comun::Descriptor socket;
    TrabajoRelevo trabajo;
    Reloj::time_point plazo;
  };
  struct EnCurso {
    Conexion* conexion;
    bool cortada = false;
  };

  std::mutex cerrojo;
  std::condition_variable hay_trabajo, vigia_despierta;
  std::condition_variable hilo_termina;  // a relay thread or the watch ended
  std::deque<Pendiente> cola;
  // Relays running now. An entry leaves before its connection is destroyed, so whoever
  // holds the lock may cut the connection of any entry.
  std::list<EnCurso> en_curso;
  std::size_t hilos = 0;
  std::size_t ociosos = 0;  // threads waiting for work
  bool vigia = false;       // the thread that watches the queue is running
  bool cerrado = false;
  OpcionesHilosRelevo opciones;
};

namespace {

using Estado = HilosRelevo::Estado;

// One try, never waiting: the socket is the page's, which may read nothing at all.
void rechazar(std::vector<comun::Descriptor>& sockets) {
  if (sockets.empty()) return;
  const std::string texto = respuesta_error_texto(503, "Service Unavailable", kTextoRelevoOcupado);
  for (auto& s : sockets) (void)!::send(s.fd(), texto.data(), texto.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  sockets.clear();
}

void hilo_relevo(std::shared_ptr<Estado> e) {
  pthread_setname_np(pthread_self(), "medios-relevo");
  sigpipe_bloquear_en_hilo();  // a page that went away only makes the copy fail
  std::unique_lock bloqueo(e->cerrojo);
  for (;;) {
    if (e->cola.empty()) {
      ++e->ociosos;
      e->hay_trabajo.wait_for(bloqueo, e->opciones.espera_ociosa, [&] { return !e->cola.empty() || e->cerrado; });
      --e->ociosos;
      if (e->cola.empty()) {
        --e->hilos;
        e->hilo_termina.notify_all();
        return;
      }
    }
    // The newest first: under a flood the page's latest request (a new track, a seek) is the
    // one worth serving, and the oldest are the ones that reach their deadline.
    Estado::Pendiente p = std::move(e->cola.back());
    e->cola.pop_back();
    {
      Conexion conexion(std::move(p.socket), e->opciones.envio);
      auto yo = e->en_curso.insert(e->en_curso.end(), Estado::EnCurso{&conexion});
      bloqueo.unlock();
      try {
        p.trabajo(conexion);
      } catch (...) {
        // That request ends (its connection is closed below); the others go on.
      }
      p.trabajo = nullptr;
      bloqueo.lock();
      e->en_curso.erase(yo);
    }
    // Closing: what still waited was turned away, and nothing new comes.
    if (e->cerrado) {
      --e->hilos;
      e->hilo_termina.notify_all();
      return;
    }
  }
}

// While requests wait: turns away those past their deadline, and cuts the relays whose
// pages hold them, so each waiting request gets a thread.
void vigia(std::shared_ptr<Estado> e) {
  pthread_setname_np(pthread_self(), "medios-vigia");
  constexpr auto kVuelta = std::chrono::milliseconds(100);
  std::vector<comun::Descriptor> vencidos;
  std::unique_lock bloqueo(e->cerrojo);
  while (!e->cola.empty() && !e->cerrado) {
    const auto ahora = Reloj::now();
    while (!e->cola.empty() && e->cola.front().plazo <= ahora) {
      vencidos.push_back(std::move(e->cola.front().socket));
      e->cola.pop_front();
    }
    if (!e->cola.empty() && e->ociosos == 0 && e->hilos >= e->opciones.max_hilos) {
      std::size_t cortadas = 0;
      std::vector<std::pair<std::chrono::milliseconds, Estado::EnCurso*>> atascadas;
      for (auto& c : e->en_curso) {
        if (c.cortada) {
          ++cortadas;
        } else if (auto a = c.conexion->atasco(ahora); a >= e->opciones.atasco) {
          atascadas.emplace_back(a, &c);
        }
      }
      std::sort(atascadas.begin(), atascadas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      std::size_t faltan = e->cola.size() > cortadas ? e->cola.size() - cortadas : 0;
      for (std::size_t i = 0; i < atascadas.size() && i < faltan; ++i) {
        atascadas[i].second->cortada = true;
        atascadas[i].second->conexion->cortar();
      }
    }
    if (!vencidos.empty()) {
      bloqueo.unlock();
      rechazar(vencidos);
      bloqueo.lock();
      continue;
    }
    auto despertar = ahora + kVuelta;
    if (!e->cola.empty()) despertar = std::min(despertar, e->cola.front().plazo);
    e->vigia_despierta.wait_until(bloqueo, despertar);
  }
  e->vigia = false;
  e->hilo_termina.notify_all();
}

}  // namespace

HilosRelevo::HilosRelevo(OpcionesHilosRelevo opciones) : estado_(std::make_shared<Estado>()) {
  if (opciones.max_hilos == 0) opciones.max_hilos = 1;
  if (opciones.max_cola == 0) opciones.max_cola = 1;
  estado_->opciones = opciones;
}

// Relays copy with what the server gave them (the relay's settings, its cache folder): none
// may outlive it. Running ones are cut, so their writes to the page and their wait on the
// account server end within about a second; waiting ones are turned away.
HilosRelevo::~HilosRelevo() {
  Estado& e = *estado_;
  std::vector<comun::Descriptor> esperando;
  std::unique_lock bloqueo(e.cerrojo);
  e.cerrado = true;
  for (auto& p : e.cola) esperando.push_back(std::move(p.socket));
  e.cola.clear();
  for (auto& c : e.en_curso) {
    c.cortada = true;
    c.conexion->cortar();
  }
  e.hay_trabajo.notify_all();
  e.vigia_despierta.notify_all();
  e.hilo_termina.wait(bloqueo, [&] { return e.hilos == 0 && !e.vigia; });
  bloqueo.unlock();
  rechazar(esperando);
}

void HilosRelevo::lanzar(comun::Descriptor socket, TrabajoRelevo trabajo) {
  std::vector<comun::Descriptor> desplazados;
  std::unique_lock bloqueo(estado_->cerrojo);
  Estado& e = *estado_;
  if (e.cola.size() >= e.opciones.max_cola) {
    desplazados.push_back(std::move(e.cola.front().socket));
    e.cola.pop_front();
  }
  e.cola.push_back({std::move(socket), std::move(trabajo), Reloj::now() + e.opciones.espera_cola});
  // Each waiting request needs a thread: an idle one takes it, else a new one up to the cap,
  // else the watch makes one free (or turns the request away at its deadline).
  bool atendida = false;
  if (e.ociosos >= e.cola.size()) {
    e.hay_trabajo.notify_one();
    atendida = true;
  } else if (e.hilos < e.opciones.max_hilos) {
    ++e.hilos;
    bloqueo.unlock();
    try {
      std::thread(hilo_relevo, estado_).detach();
      atendida = true;
    } catch (const std::system_error&) {
      bloqueo.lock();
      --e.hilos;
      bloqueo.unlock();
    }
    bloqueo.lock();
  }
  if (!atendida) {
    if (!e.vigia) {
      try {
        std::thread(vigia, estado_).detach();
        e.vigia = true;
      } catch (const std::system_error&) {
        // Without it, the request waits for a thread that finishes.
      }
    } else {
      e.vigia_despierta.notify_one();
    }
  }
  bloqueo.unlock();
  rechazar(desplazados);
}

}  // namespace rk::stream
