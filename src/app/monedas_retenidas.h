#pragma once
// The coin acceptors' signals that nothing can count when they come. Until the main window's
// page reads its keys (while it loads at first, and while it is gone or loading again after a
// loss) the window reads the coin keys; once it does, the page hands here the coins it reads
// where no screen counts them (the loading and the blocked screens). Each signal is kept,
// with the request id it is given when it arrives, until the next screen that counts coins
// (the jukebox, or the login screen, which tells there is no account) has sent it to the
// account server and settled it. A page lost during that hand-over leaves the signal kept,
// and the next page sends it again with the same id, which the server counts once.
#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/ajustes.h"

namespace rk::shell {
struct TeclasSinPagina;
}

namespace rk::app {

struct EstadoApp;

// The coin channel (1 or 2) a key press stands for, by the page's rules for its keys: the
// first action whose key it is must be a coin acceptor's; M is always the settings; nothing
// counts with the keys switched off or on an automatic repeat. 0 when it is no coin.
int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion, bool repetida);

struct MonedaRetenida {
  int canal = 0;
  std::string solicitud;
};

class MonedasRetenidas {
 public:
  using Reloj = std::chrono::steady_clock;

  // A signal of channel 1 or 2: false for a bounce, within `intervalo` of the channel's last
  // counted signal, which counts for nothing.
  bool senal(int canal, std::chrono::milliseconds intervalo, Reloj::time_point cuando);

  // For the page that came back: the kept coins it has not been handed yet, in arrival order.
  std::vector<MonedaRetenida> entregar();
  // The page settled that coin (counted, refused, or unknown, as it told the guest).
  void atendida(std::string_view solicitud);
  // The page was lost: the coins it had been handed and did not settle go to the next one.
  void pagina_perdida();
  // How many are kept and not settled, handed or not: what the screens that cannot count them
  // tell the guest is waiting.
  std::size_t sin_contar();

 private:
  struct Retenida {
    MonedaRetenida moneda;
    bool entregada = false;
  };
  std::mutex cerrojo_;
  std::vector<Retenida> retenidas_;
  // The last signal counted on each channel: the acceptor's interval runs from it.
  std::array<std::optional<Reloj::time_point>, 2> ultimas_;
};

// Keeps a signal of channel 1 or 2 (EstadoApp::monedas_retenidas) with the interval of the
// acceptors in the settings; `quien` caught it ("la ventana", "la página"), for the log.
// False for a bounce.
bool moneda_guardar(EstadoApp& app, int canal, MonedasRetenidas::Reloj::time_point cuando, const char* quien);

// What the program does with the keys of a window whose page does not read them: the main
// window's coin keys are kept (moneda_guardar); every other key goes on to the view.
shell::TeclasSinPagina teclas_sin_pagina_monedero();

}  // namespace rk::app
