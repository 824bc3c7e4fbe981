#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace rk::stream {

// Runs relay requests, each on a thread of its own (the relay waits on the account server
// and writes with blocking calls, which the event loop must never do), at most `max_hilos`
// at once; later ones wait their turn in order. A thread that finishes waits up to
// `espera_ociosa` for the next request before it ends, so a play does not pay for a new
// thread (the media element opens several connections per track). Work already handed over
// still runs after the object is gone; idle threads then end at once.
class HilosRelevo {
 public:
  explicit HilosRelevo(std::size_t max_hilos, std::chrono::milliseconds espera_ociosa = std::chrono::seconds(30));
  ~HilosRelevo();
  HilosRelevo(const HilosRelevo&) = delete;
  HilosRelevo& operator=(const HilosRelevo&) = delete;

  void lanzar(std::function<void()> trabajo);

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace rk::stream
