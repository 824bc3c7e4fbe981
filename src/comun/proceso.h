#pragma once
#include <optional>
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

// Runs a program (looked up on PATH) with standard input from /dev/null and both output
// streams captured, and waits for it. `entorno_extra` holds "NAME=value" entries that
// replace or extend the process environment for the child. Fails when it could not start
// (kTextoProgramaNoEncontrado, or the system's text). No file descriptor of ours leaks
// into the child.
Resultado<ProcesoTerminado> proceso_ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                                             const std::vector<std::string>& entorno_extra = {});

// Starts a program (looked up on PATH) detached: null standard streams, its own session,
// double-forked so it is never left as our zombie. Succeeds when the exec did.
Resultado<void> proceso_desprender(const std::string& programa, const std::vector<std::string>& argumentos);

inline constexpr const char* kTextoProgramaNoEncontrado = "No se encontró el programa.";

}  // namespace rk::comun
