#pragma once
// The window's thread may not wait: not on the network, an outside program or a flush to
// disk. The program marks that thread once at start-up; the HTTP client, the process runner
// and the durable writers check it on every call.
//
//   comun::hilo_ventana_marcar();                 // the process's first thread, at start-up
//   comun::espera_vigilar("HTTP");                // inside a helper that may wait
//   { comun::EsperaPermitida p; ... }             // the start-up step, before any page loads
//
// A call on the marked thread is a fault of the caller. In strict mode (the unit tests, and the
// program while WebDriver drives it, as every end-to-end test does) it aborts with the call
// site, and the program is not started again (comun/supervisor.h); otherwise it is written to
// standard error once per call site and the call goes on.
#include <source_location>

namespace rk::comun {

// Marks (or, with false, unmarks) the calling thread as the window's.
void hilo_ventana_marcar(bool es_ventana = true);
bool en_hilo_ventana();

// Strict mode on or off; off by default.
void hilo_ventana_estricto(bool estricto);

// What a helper that may wait calls first. `que` names the wait ("HTTP", "programa nmcli",
// "escritura duradera"); `donde` is the helper's caller.
void espera_vigilar(const char* que, std::source_location donde = std::source_location::current());

// While one lives on the window's thread, waits there are allowed: only for the start-up
// step, which runs before the page can load and serve a command.
class EsperaPermitida {
 public:
  EsperaPermitida();
  ~EsperaPermitida();
  EsperaPermitida(const EsperaPermitida&) = delete;
  EsperaPermitida& operator=(const EsperaPermitida&) = delete;
};

}  // namespace rk::comun
