#pragma once
// Reads the scan's candidates ahead of it on a few threads and hands the results over in
// candidate order, so the scan's own decisions (covers counter, progress, track order)
// stay exactly those of a reading in line.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rk::catalogo {

template <class T>
class LectorAdelantado {
 public:
  // leer(i) runs on the worker threads for i = 0 .. total-1, at most `ventana` ahead of
  // what was taken, so held results stay bounded.
  LectorAdelantado(std::size_t total, std::size_t hilos, std::size_t ventana, std::function<T(std::size_t)> leer)
      : total_(total), ventana_(ventana < 1 ? 1 : ventana), leer_(std::move(leer)), ranuras_(ventana_) {
    hilos_.reserve(hilos);
    try {
      for (std::size_t h = 0; h < hilos; ++h) hilos_.emplace_back([this] { trabajar(); });
    } catch (...) {
      // No thread to be had: stop those that started and let the caller read in line.
      parar();
      throw;
    }
  }

  ~LectorAdelantado() { parar(); }

  LectorAdelantado(const LectorAdelantado&) = delete;
  LectorAdelantado& operator=(const LectorAdelantado&) = delete;

  // The result of candidate i; called once per i, in order. A failure of leer(i) is
  // thrown here, on the caller's thread.
  T tomar(std::size_t i) {
    Ranura listo;
    {
      std::unique_lock bloqueo(m_);
      auto& r = ranuras_[i % ventana_];
      cv_listo_.wait(bloqueo, [&] { return r.listo; });
      listo = std::move(r);
      r = Ranura{};
      tomados_ = i + 1;
    }
    cv_trabajo_.notify_one();
    if (listo.fallo) std::rethrow_exception(listo.fallo);
    return std::move(*listo.valor);
  }

 private:
  struct Ranura {
    bool listo = false;
    std::optional<T> valor;
    std::exception_ptr fallo;
  };

  void parar() {
    {
      std::lock_guard bloqueo(m_);
      parar_ = true;
    }
    cv_trabajo_.notify_all();
    for (auto& h : hilos_) h.join();
    hilos_.clear();
  }

  void trabajar() {
    std::unique_lock bloqueo(m_);
    for (;;) {
      cv_trabajo_.wait(bloqueo, [&] { return parar_ || siguiente_ >= total_ || siguiente_ < tomados_ + ventana_; });
      if (parar_ || siguiente_ >= total_) return;
      const std::size_t i = siguiente_++;
      bloqueo.unlock();
      Ranura r;
      try {
        r.valor.emplace(leer_(i));
      } catch (...) {
        r.fallo = std::current_exception();
      }
      r.listo = true;
      bloqueo.lock();
      ranuras_[i % ventana_] = std::move(r);
      if (i == tomados_) cv_listo_.notify_one();
    }
  }

  const std::size_t total_;
  const std::size_t ventana_;
  std::function<T(std::size_t)> leer_;
  std::mutex m_;
  std::condition_variable cv_trabajo_;
  std::condition_variable cv_listo_;
  std::vector<Ranura> ranuras_;
  std::size_t siguiente_ = 0;
  std::size_t tomados_ = 0;
  bool parar_ = false;
  std::vector<std::thread> hilos_;
};

}  // namespace rk::catalogo
