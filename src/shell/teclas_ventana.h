#pragma once
// Keys as the page names them, read from the window before its page sees them (shell.h,
// TeclasVentana): the program decides on some keys whatever the page is doing, or whether it
// lives at all.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rk::shell {

// The web platform's name of a physical key (KeyboardEvent.code: "KeyA", "Digit1", "F9",
// "Numpad5", "ArrowUp" ...) from the X server's key code, which is the kernel's evdev code
// plus 8, as WebKit reads it. Empty for a modifier and for a key it does not name.
std::string_view codigo_tecla(unsigned codigo_x);

// The moment a key was pressed, on the steady clock, from the X server's stamp on its event
// (milliseconds, wrapping at 2^32): a window busy loading a page may handle two pulses late and
// close together, or one late and one at once, and an acceptor's interval is between the pulses
// themselves. The clocks' offset is the smallest seen, the event handled soonest; an event with
// no stamp (one made by the program's automation) is handled as it is made.
class MomentoTecla {
 public:
  std::chrono::steady_clock::time_point de(std::uint32_t estampa_x, std::chrono::steady_clock::time_point ahora);

 private:
  std::optional<std::int64_t> desfase_ms_;
};

// What the X server said of its recent key presses: an automatic repeat of a held key, or a key
// pressed. GDK hands on no such flag, so it is read from the X event before GDK makes its own,
// and found again by key code and stamp. The server's word holds across a focus lost and won
// back, a key released in another window, a key held since before the program started.
class RepeticionesX {
 public:
  void anotar(unsigned codigo_x, std::uint32_t estampa_x, bool repetida);
  // None when the server said nothing of it (an event the program's automation made).
  std::optional<bool> de(unsigned codigo_x, std::uint32_t estampa_x) const;

 private:
  struct Nota {
    unsigned codigo = 0;
    std::uint32_t estampa = 0;
    bool repetida = false;
  };
  // GDK reads every X event waiting before it hands the first on: a busy window's backlog.
  std::array<Nota, 64> notas_{};
  std::size_t siguiente_ = 0;
};

// The keys held down in a window, by X key code, and whose each one is. A key whose first
// event the window kept from the page is the window's until it is released: its repeats and its
// release never reach the page, which would take a repeat of a key it never saw pressed for a
// new press. A key the page got first is the page's, so it sees its release too.
class TeclasAbajo {
 public:
  // A press of that key: true when it is an automatic repeat. `repeticion_x` is the X server's
  // word when there is one; otherwise a key already down repeats, unless the window has lost
  // the focus since it was pressed (its release may have gone to another window).
  bool pulsada(unsigned codigo_x, std::optional<bool> repeticion_x);
  // After pulsada: whether the window keeps this event from the page. `programa` is what the
  // program said of it; the first event seen of a key decides whose the key is.
  bool quedarse(unsigned codigo_x, bool programa);
  // Released: true when the release is the window's.
  bool soltada(unsigned codigo_x);
  // The window lost the focus: it may never see the keys held now released.
  void foco_perdido();

 private:
  struct Abajo {
    std::optional<bool> de_la_ventana;  // none until its first event is decided
    bool incierta = false;              // held when the focus was lost
  };
  std::map<unsigned, Abajo> abajo_;
};

// The key combination as the page writes it: "Ctrl", "Alt", "Shift" and "Meta" when held,
// in that order and each followed by "+", then the code. Empty when the code is.
std::string combinacion_tecla(std::string_view codigo, bool ctrl, bool alt, bool shift, bool meta);

}  // namespace rk::shell
