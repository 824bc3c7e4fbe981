#pragma once
// Quitting the program and asking the system to power off (sistema_accion).
#include "comun/resultado.h"

namespace rk::shell {
class Shell;
}

namespace rk::sistema {

inline constexpr const char* kTextoAccionNoPermitida = "Acción no permitida.";
// Followed by the system's own reason; the failure has kCodigoApagadoNoSolicitado, by which the
// page says it in its own words, the exact text kept in the log (web/src/comun/errores.ts).
inline constexpr const char* kTextoApagadoNoSolicitado = "No se pudo solicitar el apagado: ";
inline constexpr const char* kCodigoApagadoNoSolicitado = "apagado_no_solicitado";
inline constexpr const char* kTextoApagadoNoAutorizado =
    "El sistema no autorizó el apagado. Revisa los permisos de RukCantarel.";

// Asks the event loop to end with this code and returns at once. When the request cannot
// be delivered (no loop running) the process ends here with the code, after the same
// clean-up as a normal end.
void aplicacion_salir(shell::Shell* shell, int codigo);

// "systemctl poweroff", waited for: blocks, so it runs on the blocking pool.
comun::Resultado<void> apagado_solicitar();

}  // namespace rk::sistema
