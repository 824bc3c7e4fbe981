#include "stream/relevo_hilos.h"
#include "stream/conexion.h"

#include <pthread.h>
#include <signal.h>

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rk::stream {

struct HilosRelevo::Estado {
  std::mutex cerrojo;
  std::deque<std::function<void()>> cola;
  std::size_t hilos = 0, max_hilos = 1;
};

namespace {

void hilo_relevo(std::shared_ptr<HilosRelevo::Estado> e, std::function<void()> trabajo) {
  pthread_setname_np(pthread_self(), "medios-relevo");
  sigpipe_bloquear_en_hilo();  // a page that went away only makes the copy fail
  for (;;) {
    try {
      trabajo();
    } catch (...) {
      // That request ends (its connection is closed by then); the others go on.
    }
    trabajo = nullptr;
    std::lock_guard bloqueo(e->cerrojo);
    if (e->cola.empty()) {
      --e->hilos;
      return;
    }
    trabajo = std::move(e->cola.front());
    e->cola.pop_front();
  }
}

}  // namespace

HilosRelevo::HilosRelevo(std::size_t max_hilos) : estado_(std::make_shared<Estado>()) {
  estado_->max_hilos = max_hilos == 0 ? 1 : max_hilos;
}

void HilosRelevo::lanzar(std::function<void()> trabajo) {
  std::unique_lock bloqueo(estado_->cerrojo);
  if (estado_->hilos >= estado_->max_hilos) {
    estado_->cola.push_back(std::move(trabajo));
    return;
  }
  ++estado_->hilos;
  bloqueo.unlock();
  try {
    std::thread(hilo_relevo, estado_, std::move(trabajo)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the request is dropped with its connection.
    bloqueo.lock();
    --estado_->hilos;
  }
}

}  // namespace rk::stream
