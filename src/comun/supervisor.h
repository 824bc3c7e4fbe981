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
//   ...the window is on screen...
//   supervisor_ventana_visible();   // its window is up: a fall from now on is followed at once
//   supervisor_pulso();             // every kPulsoVentana, from the window's loop: it turns
//
// The parent runs the window's program as its child, with the parent's own command line, and
// waits. The child dies with the parent (a kill -9 of the program's pid ends everything); a
// termination request to the parent (SIGTERM, SIGINT, SIGHUP, SIGQUIT) is passed to the child,
// with a SIGCONT so a stopped child acts on it.
// When the child ends, the parent ends the same way (its exit code, or the same signal), unless
// the child died, after its start went through, of a signal that no one asked it to end with
// (a crash, the engine's trap, the kernel's kill): then the parent says why in the log and
// starts it again on the waits of comun::Caidas.
//
// The wait is spent in view: the child comes back at once and shows its window with the
// jukebox's waiting screen from its first frame, counting down to the moment it loads its page
// (supervisor_vuelta's `hasta`, a moment on the monotonic clock that the parent keeps: it is not
// lost with the child). So the guest never sees the bare desktop for longer than a window takes
// to start:
// - a window that falls after its wait is over is followed by one that waits the new fall's wait;
// - a window that falls during its wait, once it was up (supervisor_ventana_visible), is followed
//   at once by one that waits the rest of that wait, so a fall never makes the wait longer than
//   the screen said;
// - a child that falls before its window came up (the window itself cannot start) makes the
//   parent wait the new fall's wait before the next start, without a window (there is none to
//   show), so a fault that comes before any window never turns into a loop of starts; the next
//   window waits whatever is left of the wait before.
// The parent loads none of the window's libraries, so it adds nothing to the start. The child
// started again reads why, and its wait, with supervisor_vuelta.
//
// A window that hangs is a fall too (a deadlock, a process stopped): the child's loop beats on
// the same pipe that carries its notices, and a child silent for longer than its limit
// (LimitesSilencio) is ended with SIGKILL, which takes its web processes with it (they end when
// its connections close), and is then followed like any child that died of SIGKILL: after its
// start went through it comes back on the same waits, with the same screen, the session taken
// up again; before, the parent ends. Time in which the parent itself did not run (it was
// stopped, or the whole machine was) is not counted as the child's silence.
//
// The parent holds the settings folder (comun/instancia.h) and hands its hold to each child, so
// no other start takes the folder while the window is being started again, and the window it
// starts again is never refused; the child finds it with supervisor_cerrojo. While it waits for
// its child it also looks, every few seconds, for a settings folder made again at the same path
// (Cerrojo::renovar), so the folder a technician made anew is locked too.
#include <chrono>
#include <optional>
#include <string>

#include "comun/caidas.h"
#include "comun/instancia.h"

namespace rk::comun {

// What the parent does when its child has ended.
enum class Desenlace { Terminar, Volver };

// How the child ended (the status waitpid gives) and what the parent knew then: whether the
// child said its start went through, whether its window came up, whether it said its end is
// final, and whether the parent passed it a termination request.
struct FinHijo {
  int estado = 0;
  bool en_marcha = false;
  bool definitivo = false;
  bool fin_pedido = false;
  bool visible = false;
  // The parent ended it because it stopped answering (its silence, when it did).
  bool colgado = false;
  std::chrono::milliseconds silencio{0};
};
Desenlace supervisor_decidir(const FinHijo& fin);

// After a fall: how long the parent waits before the next start (without a window), and the
// moment the next window loads its page (until then it shows its waiting screen). `hasta` is
// the wait of the child that fell, `espera` the new fall's (comun::Caidas), `ahora` the fall.
struct Proxima {
  std::chrono::seconds pausa{0};
  std::chrono::steady_clock::time_point hasta;
};
Proxima supervisor_proxima(bool visible, std::chrono::steady_clock::time_point hasta, std::chrono::seconds espera,
                           std::chrono::steady_clock::time_point ahora);

// A request to end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT), not a fault.
bool senal_pide_fin(int senal);

// The signal's name as the log writes it ("SIGTRAP"), or its number.
std::string senal_nombre(int senal);

// How often the window's loop beats (supervisor_pulso).
inline constexpr std::chrono::seconds kPulsoVentana{1};

// How long the parent lets its child be silent (no beat and no notice) before it ends it.
struct LimitesSilencio {
  // Until the first beat: the whole start, up to the first turn of the window's loop, which
  // makes the window and runs the start-up step. The longest start the program means to make
  // waits 15 s for another program on the settings folder and then shows its box for 60 s;
  // two minutes leave room for that on a loaded machine, and for a desktop slow to answer
  // the toolkit's first calls.
  std::chrono::milliseconds arranque{std::chrono::seconds(120)};
  // Between beats of the running loop. Nothing on the window's thread waits, so its loop turns
  // every few milliseconds and the longest pause a loaded bar PC shows (swapping, a slow disk)
  // is a few seconds: 30 s is ten times that, and it is the page's own limit for a web process
  // that does not answer, so the guest meets a frozen screen for no longer than that.
  std::chrono::milliseconds silencio{std::chrono::seconds(30)};
};

// The parent: runs `programa` as its child, again after each fall, and ends as the last child
// ended. Never returns. From a process of one thread (the program's parent runs nothing else).
// `cerrojo`, when given, is taken before each start while this process does not hold it, and
// each child gets it while it is held. A child silent beyond `limites` is ended as hung.
[[noreturn]] void supervisor_ejecutar(const std::string& programa, Cerrojo* cerrojo = nullptr,
                                      const LimitesSilencio& limites = {});

// In the window's program, before it starts anything: true when a parent started it (and then
// the calls below reach that parent); false for a program started on its own, for which they
// do nothing.
bool supervisado_reconocer();

// In the child: the parent's hold on the settings folder, when it holds it.
std::optional<CerrojoHeredado> supervisor_cerrojo();

// In the child: its start went through (the window's loop is about to run).
void supervisor_en_marcha();

// In the child: its window is on screen (its first frame was drawn).
void supervisor_ventana_visible();

// In the child: its loop turns. Called from the loop every kPulsoVentana; never waits.
void supervisor_pulso();

// In the child: its coming end, whatever signal it dies of, is final (its loop has ended, or
// the tests' check stops the program at a wait on the window's thread). Async-signal-safe.
void supervisor_fin_definitivo();

// Why this run began: the last one died of `senal` (SIGKILL for one the parent ended because
// it stopped answering); `recientes` counts the deaths within
// comun::Caidas's window, that one included; the window shows its waiting screen from its first
// frame and loads its page at `hasta` (at once when it has passed).
struct Vuelta {
  int senal;
  int recientes;
  std::chrono::steady_clock::time_point hasta;
};
std::optional<Vuelta> supervisor_vuelta();

}  // namespace rk::comun
