/*
 * Runs jobs on two pools under one mutex: fixed workers that drain one queue, and detached
 * threads, started on demand, that drain the other. A job carries a substitute to call if it is
 * dropped, so its caller still hears back. Shutdown joins the workers first, then cancels the
 * blocking jobs still queued and waits for the running ones. The serial queue sits on top and
 * gives the blocking pool one job at a time.
 */
#include "app/tareas.h"

#include <pthread.h>

namespace rk::app {

Tareas::Tareas() : Tareas(Opciones{}) {}

Tareas::Tareas(Opciones opciones) : opciones_(opciones) {
  std::size_t n = opciones_.trabajadores;
  // hardware_concurrency may answer 0 when the count is unknown; the floor then gives 2 workers.
  if (n == 0) n = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  // With a cap of 0 no blocking thread could ever start, and queued jobs would wait forever.
  if (opciones_.bloqueantes_max == 0) opciones_.bloqueantes_max = 1;
  for (std::size_t i = 0; i < n; ++i)
    trabajadores_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "rk-tarea");
      bucle_trabajador();
    });
}

Tareas::~Tareas() { apagar(); }

Tareas& Tareas::global() {
  // Lives to the end of the process; the process ends with _Exit, never through its destructor.
  static Tareas* t = new Tareas();
  return *t;
}

std::uint64_t Tareas::numero_nuevo() {
  std::lock_guard<std::mutex> l(m_);
  return siguiente_numero_++;
}

void Tareas::lanzar(std::function<void()> fn, std::function<void()> cancelado) {
  {
    std::lock_guard<std::mutex> l(m_);
    if (!apagando_) {
      cola_.push_back({std::move(fn), std::move(cancelado)});
      cv_trabajo_.notify_one();
      return;
    }
  }
  // Called with the lock released, on the caller's thread, so it may use the runtime again without
  // deadlock.
  if (cancelado) cancelado();
}

void Tareas::bloquear(std::function<void()> fn, std::function<void()> cancelado) {
  {
    std::unique_lock<std::mutex> l(m_);
    if (!apagando_) {
      cola_bloqueante_.push_back({std::move(fn), std::move(cancelado)});
      // The queue length counts, not just whether a thread is idle: with one idle thread, a second
      // job pushed before it wakes makes the length 2, and 1 < 2 starts another thread. At the cap
      // the job waits for a thread to finish.
      if (bloqueantes_libres_ >= cola_bloqueante_.size()) {
        cv_bloqueo_.notify_one();
      } else if (bloqueantes_ < opciones_.bloqueantes_max) {
        ++bloqueantes_;
        std::thread([this] {
          pthread_setname_np(pthread_self(), "rk-bloqueo");
          bucle_bloqueante();
        }).detach();
      }
      return;
    }
  }
  if (cancelado) cancelado();
}

// Needs the lock held and a non-empty queue, and returns with the lock held. Jobs must not throw:
// nothing here catches, so an exception would end the process.
void Tareas::correr_primero(std::unique_lock<std::mutex>& l, std::deque<Trabajo>& cola) {
  Trabajo t = std::move(cola.front());
  cola.pop_front();
  l.unlock();
  t.fn();
  t = {};  // what the job holds goes before the lock is taken again
  l.lock();
}

void Tareas::bucle_trabajador() {
  std::unique_lock<std::mutex> l(m_);
  while (true) {
    cv_trabajo_.wait(l, [&] { return apagando_ || !cola_.empty(); });
    if (cola_.empty()) return;  // shutting down and nothing left
    correr_primero(l, cola_);
  }
}

void Tareas::bucle_bloqueante() {
  std::unique_lock<std::mutex> l(m_);
  while (true) {
    if (cola_bloqueante_.empty()) {
      if (apagando_) break;
      ++bloqueantes_libres_;
      bool hay = cv_bloqueo_.wait_for(l, opciones_.reposo_bloqueante,
                                      [&] { return apagando_ || !cola_bloqueante_.empty(); });
      --bloqueantes_libres_;
      if (!hay || cola_bloqueante_.empty()) break;  // idle too long, or shutting down
    }
    correr_primero(l, cola_bloqueante_);
  }
  // Counted and notified under the lock, so apagar cannot see zero and let the object die while
  // this thread still uses cv_fin_.
  --bloqueantes_;
  cv_fin_.notify_all();
}

// Call it from outside both pools, since it waits for their threads. A later call, such as the
// destructor's, finds the workers already taken and returns.
void Tareas::apagar() {
  std::deque<Trabajo> sin_empezar;
  std::vector<std::thread> hilos;
  {
    std::lock_guard<std::mutex> l(m_);
    if (apagando_ && trabajadores_.empty()) return;
    apagando_ = true;
    // Command tasks already queued still run: they only read arguments and hand over
    // their bodies, which are cancelled below.
    hilos.swap(trabajadores_);
    cv_trabajo_.notify_all();
  }
  for (auto& h : hilos)
    if (h.joinable()) h.join();
  {
    // The workers have ended and new jobs are refused, so this queue can no longer grow.
    std::lock_guard<std::mutex> l(m_);
    sin_empezar.swap(cola_bloqueante_);
    cv_bloqueo_.notify_all();
  }
  for (auto& t : sin_empezar)
    if (t.cancelado) t.cancelado();
  std::unique_lock<std::mutex> l(m_);
  cv_fin_.wait(l, [&] { return bloqueantes_ == 0; });
}

std::size_t Tareas::hilos_bloqueantes() const {
  std::lock_guard<std::mutex> l(m_);
  return bloqueantes_;
}

void Serie::encolar(Tareas& tareas, std::function<void()> fn, std::function<void()> cancelado) {
  {
    std::lock_guard<std::mutex> l(e_->m);
    e_->cola.push_back({std::move(fn), std::move(cancelado)});
    // A running job will fetch this one when it ends; starting it here would break the order.
    if (e_->activa) return;
    e_->activa = true;
  }
  siguiente(e_, tareas);
}

// The shared state is passed on with each job, so the chain survives the Serie object. The series
// lock is released before bloquear, which during shutdown may call the cancel function at once,
// and that takes the same lock.
void Serie::siguiente(const std::shared_ptr<Estado>& e, Tareas& tareas) {
  Trabajo t;
  {
    std::lock_guard<std::mutex> l(e->m);
    if (e->cola.empty()) {
      e->activa = false;
      return;
    }
    t = std::move(e->cola.front());
    e->cola.pop_front();
  }
  auto trabajo = std::make_shared<Trabajo>(std::move(t));
  tareas.bloquear(
      [e, trabajo, &tareas] {
        trabajo->fn();
        siguiente(e, tareas);
      },
      [e, trabajo] {
        // Shutting down: this job and every one behind it are cancelled.
        std::deque<Trabajo> resto;
        {
          std::lock_guard<std::mutex> l(e->m);
          resto.swap(e->cola);
          e->activa = false;
        }
        if (trabajo->cancelado) trabajo->cancelado();
        for (auto& r : resto)
          if (r.cancelado) r.cancelado();
      });
}

}  // namespace rk::app
