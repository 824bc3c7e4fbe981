#pragma once
// The plain screen a window shows over its view while its page is lost: from the loss until the
// page that comes back has loaded. Nothing of the page is alive then (nothing plays, no key
// works), so the window must not keep showing the page's last frame.
#include <chrono>
#include <string>

namespace rk::shell {

inline constexpr const char* kEsperaTitulo = "La rockola se está recuperando";

// When the page comes back, as the screen says it: the time left before the reload, counted up
// to the whole second ("Vuelve en 35 s", "Vuelve en 4 min 5 s"); "Cargando…" when none is left
// (the reload runs).
std::string espera_cuando(std::chrono::steady_clock::duration falta);

// Type sizes in pixels for a window of that size: they follow the smaller of its width and
// height against a 1280 x 820 window, so the screen reads the same from across the room on any.
struct LetrasEspera {
  double titulo;
  double cuando;
  double lineas;
};
LetrasEspera espera_letras(int ancho, int alto);

}  // namespace rk::shell
