#pragma once
#include <condition_variable>
#include <mutex>

namespace rk::pruebas {

// A latch that work under test waits on, so the test decides when it ends.
struct Compuerta {
  std::mutex m;
  std::condition_variable cv;
  bool abierta = false;
  void esperar() {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return abierta; });
  }
  void abrir() {
    std::lock_guard<std::mutex> l(m);
    abierta = true;
    cv.notify_all();
  }
};

}  // namespace rk::pruebas
