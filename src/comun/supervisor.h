#pragma once
// The jukebox's window runs as the child of a small parent that brings it back when it dies of
// a fault. The web engine ends the window's whole process when a web process dies as it starts
// (it cannot read the new process's id), and nothing inside that process can keep out of it; a
// parent outside it can start it again, so the jukebox always comes back by itself.
//
//   supervisor_ejecutar(ventana);   // the parent (app/vigilante.cpp): never returns
//
//   supervisado_reconocer();        // the window's program, first thing
//   ...build the window...
//   supervisor_en_marcha();         // its start went through: a death from now on is a fall
//
// The parent runs the window's program as its child, with the parent's own command line, and
// waits. The child dies with the parent (a kill -9 of the program's pid ends everything); a
// termination request to the parent (SIGTERM, SIGINT, SIGHUP, SIGQUIT) is passed to the child.
// When the child ends, the parent ends the same way (its exit code, or the same signal), unless
// the child died, after its start went through, of a signal that no one asked it to end with
// (a crash, the engine's trap, the kernel's kill): then the parent says why in the log and
// starts it again on the waits of comun::Caidas. The wait is the child's: it starts at once and
// shows its window (with a screen that counts down) and loads its page once the wait is over,
// so the screen is never left without the jukebox's window. A child that falls again before its
// wait was over (the window itself does not come up) waits in the parent instead, so a fault
// that comes before any wait never turns into a loop of starts. The parent loads none of the
// window's libraries, so it adds nothing to the start. The child started again reads why, and
// its wait, with supervisor_vuelta.
//
// The parent holds the settings folder's lock (comun/instancia.h) and hands it to each child, so
// no other start takes the folder while the window is being started again, and the window it
// starts again is never refused; the child finds it with supervisor_cerrojo.
#include <chrono>
#include <optional>
#include <string>

#include "comun/caidas.h"
#include "comun/instancia.h"

namespace rk::comun {

// What the parent does when its child has ended.
enum class Desenlace { Terminar, Volver };

// How the child ended (the status waitpid gives) and what the parent knew then: whether the
// child said its start went through, whether it said its end is final, and whether the parent
// passed it a termination request.
struct FinHijo {
  int estado = 0;
  bool en_marcha = false;
  bool definitivo = false;
  bool fin_pedido = false;
};
Desenlace supervisor_decidir(const FinHijo& fin);

// A request to end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT), not a fault.
bool senal_pide_fin(int senal);

// The signal's name as the log writes it ("SIGTRAP"), or its number.
std::string senal_nombre(int senal);

// The parent: runs `programa` as its child, again after each fall, and ends as the last child
// ended. Never returns. From a process of one thread (the program's parent runs nothing else).
// `cerrojo`, when given, is taken before each start while this process does not hold it, and
// each child gets it while it is held.
[[noreturn]] void supervisor_ejecutar(const std::string& programa, Cerrojo* cerrojo = nullptr);

// In the window's program, before it starts anything: true when a parent started it (and then
// the calls below reach that parent); false for a program started on its own, for which they
// do nothing.
bool supervisado_reconocer();

// In the child: the descriptor of the lock the parent holds for it, when it holds one.
std::optional<int> supervisor_cerrojo();

// In the child: its start went through (the window's loop is about to run).
void supervisor_en_marcha();

// In the child: its coming end, whatever signal it dies of, is final (the tests' check that
// stops the program at a wait on the window's thread). Async-signal-safe.
void supervisor_fin_definitivo();

// Why this run began: the last one died of `senal`; `recientes` counts the deaths within
// comun::Caidas's window, that one included; `espera` is how long the window waits before it
// loads its page.
struct Vuelta {
  int senal;
  int recientes;
  std::chrono::seconds espera{0};
};
std::optional<Vuelta> supervisor_vuelta();

}  // namespace rk::comun
