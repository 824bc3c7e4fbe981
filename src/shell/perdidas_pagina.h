#pragma once
#include <chrono>
#include <deque>
#include <string>

namespace rk::shell {

// The losses of one view's web process (crash, memory limit, killed) and how long to wait
// before its page is loaded again. One loss reloads at once so the music goes on; losses
// that keep coming within the window wait longer each time, so a page that dies on load
// does not spin the machine, yet it is always tried again.
class PerdidasPagina {
 public:
  using Reloj = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kVentana{10};
  static constexpr std::chrono::seconds kPrimeraEspera{5};
  static constexpr std::chrono::seconds kEsperaMaxima{300};

  // Records a loss at `ahora`; answers the wait before the reload.
  std::chrono::seconds registrar(Reloj::time_point ahora);
  // Losses within the window up to the last one recorded.
  int recientes() const { return static_cast<int>(horas_.size()); }

 private:
  std::deque<Reloj::time_point> horas_;
};

// Why a page was lost: the key the page reads ("fallo", "memoria", "terminado") and what the
// operator reads in the log.
enum class MotivoPerdida { Fallo, Memoria, Terminado };
struct DescripcionMotivo {
  const char* clave;
  const char* texto;
};
DescripcionMotivo motivo_describir(MotivoPerdida m);

// The script put at the start of the page that comes back after a loss, so it knows to
// pick the music up where it was and can tell the operator when losses repeat.
std::string script_recuperacion(MotivoPerdida motivo, int recientes, std::chrono::seconds espera);

}  // namespace rk::shell
