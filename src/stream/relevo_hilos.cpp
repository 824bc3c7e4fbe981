#include "stream/relevo_hilos.h"
#include "stream/conexion.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rk::stream {

struct HilosRelevo::Estado {
  std::mutex cerrojo;
  std::condition_variable hay_trabajo;
  std::deque<std::function<void()>> cola;
  std::size_t hilos = 0, max_hilos = 1;
  std::size_t ociosos = 0;  // threads waiting for work
  std::chrono::milliseconds espera_ociosa{0};
  bool cerrado = false;
};

namespace {

void hilo_relevo(std::shared_ptr<HilosRelevo::Estado> e) {
  pthread_setname_np(pthread_self(), "medios-relevo");
  sigpipe_bloquear_en_hilo();  // a page that went away only makes the copy fail
  std::unique_lock bloqueo(e->cerrojo);
  for (;;) {
    if (e->cola.empty()) {
      ++e->ociosos;
      e->hay_trabajo.wait_for(bloqueo, e->espera_ociosa, [&] { return !e->cola.empty() || e->cerrado; });
      --e->ociosos;
      if (e->cola.empty()) {
        --e->hilos;
        return;
      }
    }
    std::function<void()> trabajo = std::move(e->cola.front());
    e->cola.pop_front();
    bloqueo.unlock();
    try {
      trabajo();
    } catch (...) {
      // That request ends (its connection is closed by then); the others go on.
    }
    trabajo = nullptr;
    bloqueo.lock();
  }
}

}  // namespace

HilosRelevo::HilosRelevo(std::size_t max_hilos, std::chrono::milliseconds espera_ociosa)
    : estado_(std::make_shared<Estado>()) {
  estado_->max_hilos = max_hilos == 0 ? 1 : max_hilos;
  estado_->espera_ociosa = espera_ociosa;
}

HilosRelevo::~HilosRelevo() {
  std::lock_guard bloqueo(estado_->cerrojo);
  estado_->cerrado = true;
  estado_->hay_trabajo.notify_all();
}

void HilosRelevo::lanzar(std::function<void()> trabajo) {
  std::unique_lock bloqueo(estado_->cerrojo);
  estado_->cola.push_back(std::move(trabajo));
  // Each waiting request needs a thread: an idle one takes it, else a new one up to the cap.
  if (estado_->ociosos >= estado_->cola.size()) {
    estado_->hay_trabajo.notify_one();
    return;
  }
  if (estado_->hilos >= estado_->max_hilos) return;
  ++estado_->hilos;
  bloqueo.unlock();
  try {
    std::thread(hilo_relevo, estado_).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the request waits for one that finishes, or, with none left,
    // is dropped with its connection.
    bloqueo.lock();
    if (--estado_->hilos == 0) estado_->cola.clear();
  }
}

}  // namespace rk::stream
