#include "shell/pantalla_espera.h"

#include <algorithm>

namespace rk::shell {

std::string espera_cuando(std::chrono::steady_clock::duration falta) {
  if (falta <= std::chrono::steady_clock::duration::zero()) return "Cargando…";
  // Up to the whole second: "Vuelve en 0 s" would be read while there is still a wait.
  const auto s = std::chrono::ceil<std::chrono::seconds>(falta).count();
  if (s < 60) return "Vuelve en " + std::to_string(s) + " s";
  std::string r = "Vuelve en " + std::to_string(s / 60) + " min";
  if (s % 60) r += " " + std::to_string(s % 60) + " s";
  return r;
}

LetrasEspera espera_letras(int ancho, int alto) {
  // Below some size nothing is legible anyway; the screen still fits, as its drawing shrinks
  // what does not.
  const double unidad = std::max(0.4, std::min(ancho / 1280.0, alto / 820.0));
  return {60 * unidad, 56 * unidad, 36 * unidad};
}

}  // namespace rk::shell
