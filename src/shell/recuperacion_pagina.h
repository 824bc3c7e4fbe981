#pragma once
#include <chrono>
#include <string>

#include "comun/caidas.h"

namespace rk::shell {

// The course of a window's page from its loss until it shows again, as the window lives it:
// each event in, what to do out. A loss (the view's web process died, or a load that was to
// bring the page back failed or hung) waits as a fall of comun::Caidas, then the page is
// loaded again; the waiting screen goes once that load has committed and finished. Every step
// has a limit, so the screen always ends. The first load of a window runs the same course.
class RecuperacionPagina {
 public:
  using Reloj = comun::Caidas::Reloj;
  // A load that has not committed by then counts as failed; one that committed and has not
  // finished by then shows the page anyway (it is there, some part of it is slow).
  static constexpr std::chrono::seconds kLimiteConfirmar{30};
  static constexpr std::chrono::seconds kLimiteTerminar{30};

  enum class Fase {
    Mostrada,    // the page is there (or was never asked for)
    Esperando,   // lost: the reload waits for its time
    Pedida,      // a load was asked for and has not committed
    Confirmada,  // that load committed and has not finished
  };

  // The page is lost at `ahora`: answers the wait before it is loaded again.
  std::chrono::seconds perder(Reloj::time_point ahora);
  // The load starts (the wait is over, or the window's first load): answers its limit to commit.
  std::chrono::seconds cargar();
  // A load committed: true when it is the one asked for (then its limit to finish is
  // kLimiteTerminar); false for any other, which changes nothing.
  bool confirmar();
  // A load finished: true when it ends the course (the waiting screen goes).
  bool terminar();
  // A load failed before it committed: true when it is the one asked for, which the window
  // then counts as lost (perder). Events of a load that died with its process are not.
  bool fallar() const { return fase_ == Fase::Pedida; }
  // The limit of the current step passed.
  enum class Vencimiento {
    Nada,      // no step was waiting for it
    Atascada,  // the load never committed: end its web process and count the page as lost
    Mostrar,   // committed, never finished: the page shows as it is (the course ends)
  };
  Vencimiento vencer();

  Fase fase() const { return fase_; }
  // Losses within the window of comun::Caidas, this one included.
  int recientes() const { return caidas_.recientes(); }

 private:
  comun::Caidas caidas_;
  Fase fase_ = Fase::Mostrada;
};

// Why a page was lost: the key the page reads ("fallo", "memoria", "terminado", "carga") and
// what the operator reads in the log.
enum class MotivoPerdida { Fallo, Memoria, Terminado, Carga };
struct DescripcionMotivo {
  const char* clave;
  const char* texto;
};
DescripcionMotivo motivo_describir(MotivoPerdida m);

// The script put at the start of the page that comes back after a loss, so it knows to
// pick the music up where it was and can tell the operator when losses repeat.
std::string script_recuperacion(MotivoPerdida motivo, int recientes, std::chrono::seconds espera);

}  // namespace rk::shell
