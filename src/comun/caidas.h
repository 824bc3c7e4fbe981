#pragma once
#include <chrono>
#include <deque>

namespace rk::comun {

// Falls of something that is brought back by itself (a window's page, the whole program) and
// how long to wait before bringing it back. One fall comes back at once, so the music goes on;
// falls that keep coming within the window wait longer each time, so something that dies as it
// starts does not spin the machine, yet it is always tried again.
class Caidas {
 public:
  using Reloj = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kVentana{10};
  static constexpr std::chrono::seconds kPrimeraEspera{5};
  static constexpr std::chrono::seconds kEsperaMaxima{300};

  // Records a fall at `ahora`; answers the wait before bringing it back.
  std::chrono::seconds registrar(Reloj::time_point ahora);
  // Falls within the window up to the last one recorded.
  int recientes() const { return static_cast<int>(horas_.size()); }

 private:
  std::deque<Reloj::time_point> horas_;
};

}  // namespace rk::comun
