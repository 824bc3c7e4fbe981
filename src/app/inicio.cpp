#include "app/inicio.h"

namespace rk::app {

std::optional<std::string> aplicacion_preparar(shell::Shell&) { return std::nullopt; }

}  // namespace rk::app
