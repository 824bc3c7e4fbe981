#pragma once
// ventana_pantalla_completa: the calling window between full screen and windowed.
#include <string>

#include "comun/resultado.h"

namespace rk::shell {
class Shell;
}

namespace rk::sistema {

inline constexpr const char* kTextoVentanaSinRespuesta = "La ventana no respondió.";

// Reads the window's state and sets the opposite on the UI thread, and answers the new
// state. Blocks until the UI thread has done it (at most 10 s, then kTextoVentanaSinRespuesta),
// so it never runs there.
comun::Resultado<bool> pantalla_completa_alternar(shell::Shell* shell, const std::string& ventana);

}  // namespace rk::sistema
