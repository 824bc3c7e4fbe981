#pragma once
#include "shell/recursos.h"

namespace rk::app {

// Assembles the shell, builds the generated context and runs the event loop; never returns.
[[noreturn]] void aplicacion_ejecutar(const shell::TablaRecursos& recursos);

}  // namespace rk::app
