#pragma once
#include <optional>
#include <string>

namespace rk::shell {
class Shell;
}

namespace rk::app {

// Start-up step: runs once on the loop's first turn, after "main" exists and before any
// command is served. Never fails.
std::optional<std::string> aplicacion_preparar(shell::Shell& shell);

}  // namespace rk::app
