#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// replace or extend the process environment for the child. None when it could not start.
// No file descriptor of ours leaks into the child.
std::optional<ProcesoTerminado> proceso_ejecutar(const std::string& programa,
                                                 const std::vector<std::string>& argumentos,
                                                 const std::vector<std::string>& entorno_extra = {});

// Starts a program (looked up on PATH) detached: null standard streams, its own session,
// double-forked so it is never left as our zombie. True when the exec succeeded.
bool proceso_desprender(const std::string& programa, const std::vector<std::string>& argumentos);

}  // namespace rk::comun
