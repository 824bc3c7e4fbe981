#pragma once
// The program runs as the child of a small parent that brings it back when it dies of a fault.
// The web engine ends the whole process when a web process dies as it starts (it cannot read
// the new process's id), and nothing inside the process can keep out of that; a parent outside
// it can start the program again, so the jukebox always comes back by itself.
//
//   supervisor_ejecutar();     // first thing, before anything of GTK: returns in the child
//   ...build the window...
//   supervisor_en_marcha();    // the start went through: a death from now on is a fall
//
// The parent starts the child and waits. The child dies with the parent (a kill -9 of the
// program's pid ends everything); a termination request to the parent (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT) is passed to the child. When the child ends, the parent ends the same way (its exit
// code, or the same signal), unless the child died, after its start went through, of a signal
// that no one asked it to end with (a crash, the engine's trap, the kernel's kill): then the
// parent says why in the log and starts it again on the waits of comun::Caidas. The child
// started again reads why with supervisor_vuelta.
#include <optional>
#include <string>

#include "comun/caidas.h"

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

// Runs the parent; returns only in a child, which runs the program. Without a child (none can
// be made at the first start) the calling process runs the program itself.
void supervisor_ejecutar();

// In the child: its start went through (the window's loop is about to run). Nothing outside a
// supervised child.
void supervisor_en_marcha();

// In the child: its coming end, whatever signal it dies of, is final (the tests' check that
// stops the program at a wait on the window's thread). Async-signal-safe.
void supervisor_fin_definitivo();

// Why this run began: the child started again after the last one died of `senal`; `recientes`
// counts the deaths within comun::Caidas's window, that one included.
struct Vuelta {
  int senal;
  int recientes;
};
std::optional<Vuelta> supervisor_vuelta();

}  // namespace rk::comun
