#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rk::app {

// The asynchronous runtime of the commands: a fixed set of workers that run the command
// tasks, and a separate, elastic pool for blocking bodies (HTTP, files, scans, programs).
// The blocking pool grows a thread whenever no idle one is there, up to a high cap, so a few
// stuck network calls never hold back a scan; idle threads leave after a while.
class Tareas {
 public:
  struct Opciones {
    std::size_t trabajadores = 0;  // 0: one per processor (at least 2)
    std::size_t bloqueantes_max = 512;
    std::chrono::milliseconds reposo_bloqueante{10000};
  };

  Tareas();
  explicit Tareas(Opciones opciones);
  ~Tareas();
  Tareas(const Tareas&) = delete;
  Tareas& operator=(const Tareas&) = delete;

  // The process-wide runtime, made on first use.
  static Tareas& global();

  // Task numbers, shown only in the cancellation text.
  std::uint64_t numero_nuevo();

  // Runs fn on a worker. When the runtime is shutting down, `cancelado` runs instead.
  void lanzar(std::function<void()> fn, std::function<void()> cancelado = {});
  // Runs fn on the blocking pool. When it is dropped before running (shutdown), `cancelado`
  // runs instead, on the thread that shuts the runtime down.
  void bloquear(std::function<void()> fn, std::function<void()> cancelado = {});

  // Stops taking work, cancels what has not started and waits for what has.
  void apagar();

  std::size_t hilos_bloqueantes() const;

  // A job and what runs instead when it is dropped before it starts.
  struct Trabajo {
    std::function<void()> fn;
    std::function<void()> cancelado;
  };

 private:
  // Takes the queue's first job and runs it with the lock released.
  static void correr_primero(std::unique_lock<std::mutex>& l, std::deque<Trabajo>& cola);
  void bucle_trabajador();
  void bucle_bloqueante();

  Opciones opciones_;
  mutable std::mutex m_;
  std::condition_variable cv_trabajo_;
  std::condition_variable cv_bloqueo_;
  std::condition_variable cv_fin_;
  std::deque<Trabajo> cola_;
  std::deque<Trabajo> cola_bloqueante_;
  std::vector<std::thread> trabajadores_;
  std::size_t bloqueantes_ = 0;
  std::size_t bloqueantes_libres_ = 0;
  bool apagando_ = false;
  std::uint64_t siguiente_numero_ = 1;
};

// Jobs that must run one at a time and in order, on the blocking pool: a command the page
// treats as synchronous but whose body may wait (the network, a program, the disk), which the
// UI thread never waits for.
// Each job is handed to the pool only when the one before it has ended, so a shutdown
// cancels the jobs still waiting instead of running them.
class Serie {
 public:
  void encolar(Tareas& tareas, std::function<void()> fn, std::function<void()> cancelado);

 private:
  using Trabajo = Tareas::Trabajo;
  struct Estado {
    std::mutex m;
    std::deque<Trabajo> cola;
    bool activa = false;  // a job of the series is on the pool
  };
  static void siguiente(const std::shared_ptr<Estado>& e, Tareas& tareas);
  std::shared_ptr<Estado> e_ = std::make_shared<Estado>();
};

}  // namespace rk::app
