#pragma once
// Keys as the page names them, read from the window before its page sees them (shell.h,
// TeclasVentana): the program decides on some keys whatever the page is doing, or whether it
// lives at all.
#include <chrono>
#include <cstdint>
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

// The key combination as the page writes it: "Ctrl", "Alt", "Shift" and "Meta" when held,
// in that order and each followed by "+", then the code. Empty when the code is.
std::string combinacion_tecla(std::string_view codigo, bool ctrl, bool alt, bool shift, bool meta);

}  // namespace rk::shell
