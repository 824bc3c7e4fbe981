#pragma once
// Runs one job on a few threads at once, the caller's among them, and returns when every
// copy has returned. A thread the system refuses is one copy fewer, so each copy takes
// work until none is left and any number of copies (one included) finishes it. The first
// failure of a copy is thrown on the caller's thread once all have returned.

#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rk::catalogo {

template <class Trabajo>
void en_paralelo(std::size_t hilos, Trabajo&& trabajo) {
  std::mutex m;
  std::exception_ptr fallo;
  auto copia = [&] {
    try {
      trabajo();
    } catch (...) {
      std::lock_guard bloqueo(m);
      if (!fallo) fallo = std::current_exception();
    }
  };
  std::vector<std::thread> otros;
  if (hilos > 1) otros.reserve(hilos - 1);
  for (std::size_t h = 1; h < hilos; ++h) {
    try {
      otros.emplace_back(copia);
    } catch (const std::system_error&) {
      break;
    }
  }
  copia();
  for (auto& t : otros) t.join();
  if (fallo) std::rethrow_exception(fallo);
}

}  // namespace rk::catalogo
