#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace rk::stream {

// Runs relay requests, each on a thread of its own (the relay waits on the account server
// and writes with blocking calls, which the event loop must never do), at most `max_hilos`
// at once; later ones wait their turn in order. Threads end when no request is waiting, and
// work already handed over still runs after the object is gone.
class HilosRelevo {
 public:
  explicit HilosRelevo(std::size_t max_hilos);
  void lanzar(std::function<void()> trabajo);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace rk::stream
