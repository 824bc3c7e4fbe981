#include "app/tareas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace rk::app {
namespace {

using namespace std::chrono_literals;

// Waits (not a timing assertion: only a guard against hanging) until the condition holds.
template <class F>
bool hasta(F condicion) {
  for (int i = 0; i < 3000; ++i) {
    if (condicion()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(Tareas, ElPoolBloqueanteCreceYLuegoSeVacia) {
  Tareas t(Tareas::Opciones{2, 64, 100ms});
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  std::atomic<int> dentro{0};
  for (int i = 0; i < 10; ++i)
    t.bloquear([&] {
      ++dentro;
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [&] { return soltar; });
    });
  // Ten stuck bodies with two workers: all ten run at once on their own threads.
  EXPECT_TRUE(hasta([&] { return dentro == 10; }));
  EXPECT_EQ(t.hilos_bloqueantes(), 10u);
  // A worker task still runs meanwhile.
  std::promise<void> hecho;
  t.lanzar([&] { hecho.set_value(); });
  EXPECT_EQ(hecho.get_future().wait_for(30s), std::future_status::ready);
  {
    std::lock_guard<std::mutex> l(m);
    soltar = true;
  }
  cv.notify_all();
  // Idle blocking threads leave after their rest time.
  EXPECT_TRUE(hasta([&] { return t.hilos_bloqueantes() == 0; }));
}

TEST(Tareas, ElTopeEncolaYApagarCancelaLoPendiente) {
  Tareas t(Tareas::Opciones{1, 2, 10000ms});
  std::promise<void> soltar;
  std::shared_future<void> suelto = soltar.get_future().share();
  std::atomic<int> corridos{0}, cancelados{0}, empezados{0};
  for (int i = 0; i < 5; ++i)
    t.bloquear(
        [&, suelto] {
          ++empezados;
          suelto.wait();
          ++corridos;
        },
        [&] { ++cancelados; });
  EXPECT_TRUE(hasta([&] { return t.hilos_bloqueantes() == 2; }));
  // Both threads must hold a body before shutdown, or a slow start gets cancelled too.
  EXPECT_TRUE(hasta([&] { return empezados == 2; }));
  std::thread apagado([&] { t.apagar(); });
  EXPECT_TRUE(hasta([&] { return cancelados == 3; }));
  soltar.set_value();
  apagado.join();
  EXPECT_EQ(corridos, 2);
  EXPECT_EQ(cancelados, 3);
  // After shutdown new work is cancelled at once.
  bool cancelada = false;
  t.lanzar([] {}, [&] { cancelada = true; });
  EXPECT_TRUE(cancelada);
}

}  // namespace
}  // namespace rk::app
