#pragma once
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "comun/resultado.h"

namespace rk::comun {

// Outcome of a program that was waited for.
struct ProcesoTerminado {
  int codigo = -1;         // exit status; -1 when ended by a signal
  std::string salida;      // standard output, as bytes
  std::string errores;     // standard error, as bytes
};

// Looks a program up the way a shell would: a name with '/' is taken as is, otherwise
// each PATH entry (an empty entry meaning the current folder) is tried for an executable
// regular file. None when not found.
std::optional<std::string> programa_buscar(const std::string& nombre);

// Every run has a limit: a program that hangs (a stuck NetworkManager, a systemd that never
// answers) must not hold its caller for ever.
inline constexpr std::chrono::milliseconds kLimiteProceso{60000};
// What is kept of a program's output, both streams together: far more than any answer the
// program reads, far less than a hostile or broken program could write.
inline constexpr std::size_t kSalidaProcesoMaxima = 4 * 1024 * 1024;
// From the start of a detached program until its exec is done.
inline constexpr std::chrono::milliseconds kLimiteArranque{10000};

struct OpcionesProceso {
  // "NAME=value" entries that replace or extend the process environment for the child.
  std::vector<std::string> entorno_extra;
  // From the start to the exit; when it passes, the program and whatever it started are
  // killed and the run fails with the time-out text.
  std::chrono::milliseconds limite = kLimiteProceso;
  // Output bytes kept, both streams together; past it the program and whatever it started
  // are killed and the run fails with texto_salida_excesiva.
  std::size_t salida_maxima = kSalidaProcesoMaxima;
};

// Runs a program (looked up on PATH) with standard input from /dev/null and both output
// streams captured, and waits for it, at most `opciones.limite`. The program runs in a
// process group of its own, which a time-out or too much output kills whole. Fails when it
// could not start (kTextoProgramaNoEncontrado, or the system's text), did not end in time
// (texto_proceso_vencido, errno ETIMEDOUT) or wrote more than `opciones.salida_maxima`
// (texto_salida_excesiva, errno EFBIG). No file descriptor of ours leaks into the child.
// Never on the window's thread (comun/hilo_ventana.h).
Resultado<ProcesoTerminado> proceso_ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                                             const OpcionesProceso& opciones = {},
                                             std::source_location donde = std::source_location::current());

// Starts a program (looked up on PATH) detached: null standard streams, its own session,
// double-forked so it is never left as our zombie. Succeeds when the exec did; fails with
// texto_arranque_vencido (errno ETIMEDOUT) when the exec has not happened within `limite`
// (a program on a stalled disk), and the program may still start afterwards.
Resultado<void> proceso_desprender(const std::string& programa, const std::vector<std::string>& argumentos,
                                   std::chrono::milliseconds limite = kLimiteArranque,
                                   std::source_location donde = std::source_location::current());

// Whether a failure of proceso_ejecutar is the runner stopping the program (time-out or too
// much output): its text then says why, and there is no system reason to give.
inline constexpr bool proceso_detenido(int numero) { return numero == ETIMEDOUT || numero == EFBIG; }

inline constexpr const char* kTextoProgramaNoEncontrado = "No se encontró el programa.";
// "El programa nmcli no terminó en 40 segundos y se detuvo."
std::string texto_proceso_vencido(const std::string& programa, std::chrono::milliseconds limite);
// "El programa nmcli escribió más de 4 MB y se detuvo."
std::string texto_salida_excesiva(const std::string& programa, std::size_t maximo);
// "El programa xdg-open no arrancó en 10 segundos."
std::string texto_arranque_vencido(const std::string& programa, std::chrono::milliseconds limite);

}  // namespace rk::comun
