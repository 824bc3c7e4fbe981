#pragma once
// The program a desktop starts: the small parent that runs the jukebox's window and starts it
// again when it dies of a fault or hangs (comun/supervisor.h). It loads none of the window's
// libraries, so it adds nothing to the start.
//
// It holds the settings folder (comun/instancia.h) for its whole run and hands its hold to the
// window, so nothing takes the folder while the window is started again. When another program
// holds it, the window's program finds that one, brings its window forward and ends; when the
// folder cannot be taken at all, the window's program says why and ends without a jukebox. This
// one ends with it either way.
#include <filesystem>

#include "comun/supervisor.h"

namespace rk::app {

// Runs `ventana` (the window's program) under the parent; never returns. The shipped program
// passes the window's limits as they are; a test build may shorten them.
[[noreturn]] void vigilante_ejecutar(const std::filesystem::path& ventana, const comun::LimitesSilencio& limites = {});

}  // namespace rk::app
