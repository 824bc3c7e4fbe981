/*
 * Turns the number of recent falls into a wait.
 */
#include "comun/caidas.h"

#include <algorithm>

namespace rk::comun {

std::chrono::seconds Caidas::registrar(Reloj::time_point ahora) {
  while (!horas_.empty() && ahora - horas_.front() >= kVentana) horas_.pop_front();
  horas_.push_back(ahora);
  auto n = horas_.size();
  if (n == 1) return std::chrono::seconds{0};
  // Successive falls within the window wait 0, 5, 10, 20, 40, 80, 160 and then 300 seconds.
  auto espera = kPrimeraEspera;
  for (std::size_t i = 2; i < n && espera < kEsperaMaxima; ++i) espera *= 2;
  return std::min(espera, kEsperaMaxima);
}

}  // namespace rk::comun
