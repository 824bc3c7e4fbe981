#include "comun/memoria.h"

#include <malloc.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rk::comun {
namespace {

// Above the size glibc frees through the fast paths (64 KiB), below the mmap threshold.
constexpr std::size_t kBloqueRecorte = 256 * 1024;

void recortar_arena_propia() {
  // volatile: the pair must really happen for free() to trim this thread's arena.
  void* volatile bloque = std::malloc(kBloqueRecorte);
  std::free(bloque);
}

}  // namespace

void memoria_devolver(std::size_t hilos) {
  malloc_trim(0);
  recortar_arena_propia();
  // Each thread keeps its arena until all have taken one, so that no two share the same.
  std::mutex m;
  std::condition_variable cv;
  std::size_t con_arena = 0, creados = 0;
  bool todos_creados = false;
  auto recortar = [&] {
    void* volatile bloque = std::malloc(kBloqueRecorte);
    std::unique_lock l(m);
    ++con_arena;
    cv.notify_all();
    cv.wait(l, [&] { return todos_creados && con_arena == creados; });
    l.unlock();
    std::free(bloque);
  };
  std::vector<std::thread> otros;
  otros.reserve(hilos);
  for (std::size_t i = 0; i < hilos; ++i) {
    try {
      otros.emplace_back(recortar);
    } catch (const std::system_error&) {
      break;
    }
  }
  {
    std::lock_guard l(m);
    creados = otros.size();
    todos_creados = true;
  }
  cv.notify_all();
  for (auto& t : otros) t.join();
}

}  // namespace rk::comun
