// The relay's threads: a request never waits behind another while a thread is free or may be
// made, finished threads are reused, and idle ones end with the pool.
#include "stream/relevo_hilos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace rk::stream {
namespace {

using namespace std::chrono_literals;

// Threads of this process named as the relay names its own.
int hilos_de_relevo() {
  int n = 0;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(t.path() / "comm");
    std::string nombre;
    std::getline(f, nombre);
    n += nombre == "medios-relevo";
  }
  return n;
}

bool esperar(const std::function<bool()>& c, std::chrono::milliseconds limite = 5s) {
  auto fin = std::chrono::steady_clock::now() + limite;
  while (!c()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(HilosRelevo, ReusaLosLibresYNuncaPoneUnaPeticionDetrasDeOtra) {
  std::mutex m;
  std::set<std::thread::id> vistos;
  {
    HilosRelevo hilos(3);
    for (int i = 0; i < 5; ++i) {
      std::atomic<bool> hecho{false};
      hilos.lanzar([&] {
        std::lock_guard l(m);
        vistos.insert(std::this_thread::get_id());
        hecho = true;
      });
      ASSERT_TRUE(esperar([&] { return hecho.load(); }));
      std::this_thread::sleep_for(5ms);  // back to waiting
    }
    EXPECT_EQ(vistos.size(), 1u) << "one after the other: the same thread";

    // Three that stream for long all run at once; a fourth waits for a free thread.
    std::mutex espera;
    std::condition_variable cv;
    bool soltar = false;
    std::atomic<int> corriendo{0}, cuarto{0};
    for (int i = 0; i < 3; ++i)
      hilos.lanzar([&] {
        ++corriendo;
        std::unique_lock l(espera);
        cv.wait(l, [&] { return soltar; });
      });
    EXPECT_TRUE(esperar([&] { return corriendo.load() == 3; }));
    hilos.lanzar([&] { ++cuarto; });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(cuarto.load(), 0) << "at most three at once";
    {
      std::lock_guard l(espera);
      soltar = true;
    }
    cv.notify_all();
    EXPECT_TRUE(esperar([&] { return cuarto.load() == 1; }));
    EXPECT_LE(hilos_de_relevo(), 3);
  }
  EXPECT_TRUE(esperar([] { return hilos_de_relevo() == 0; })) << "idle threads end with the pool";
}

TEST(HilosRelevo, UnHiloOciosoTerminaTrasSuEspera) {
  HilosRelevo hilos(2, 100ms);
  std::atomic<bool> hecho{false};
  hilos.lanzar([&] { hecho = true; });
  ASSERT_TRUE(esperar([&] { return hecho.load(); }));
  EXPECT_TRUE(esperar([] { return hilos_de_relevo() == 0; }, 3s));
  hecho = false;
  hilos.lanzar([&] { hecho = true; });
  EXPECT_TRUE(esperar([&] { return hecho.load(); })) << "a new thread after the old one left";
}

}  // namespace
}  // namespace rk::stream
