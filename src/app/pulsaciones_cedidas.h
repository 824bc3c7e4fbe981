#pragma once
// The coin-key presses the main window let through to its page because the page had said its
// keys were text (an operator's field, the keys card waiting for a key). A page that stopped
// taking keys as text just before such a press reached it hands the key back (moneda_guardar,
// app/monedas_guardadas.h): it is a coin only as a press the window let through, once, at the
// moment of the press. A repeat of a held key is never one, and neither is a key the window
// never let through: a guest leaning on a key or a stuck acceptor line makes one coin at most.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace rk::app {

// The channel of a press the window cannot name: the page, which may name it, can hand it back
// as either acceptor's.
inline constexpr int kCanalSinNombre = -1;

class PulsacionesCedidas {
 public:
  using Reloj = std::chrono::steady_clock;
  // A page hands a key back as it handles it; a press older than this is no longer its.
  static constexpr std::chrono::seconds kVigencia{3};
  // At most this many wait; a page typing into a field lets through one per letter.
  static constexpr std::size_t kMaximo = 16;

  // A fresh press of that channel's key went to the page.
  void cedida(int canal, Reloj::time_point cuando);
  // The page hands back a key of that channel: the moment of the oldest press of it let
  // through within kVigencia of `ahora` and not handed back yet (else of the oldest press the
  // window could not name), which it takes; none when no press can be the one.
  std::optional<Reloj::time_point> reclamar(int canal, Reloj::time_point ahora);
  // The page is gone: nothing it was let through can come back.
  void olvidar();

 private:
  struct Cedida {
    int canal = 0;
    Reloj::time_point cuando;
  };
  std::mutex m_;
  std::deque<Cedida> cedidas_;  // in press order
};

}  // namespace rk::app
