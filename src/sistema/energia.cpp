#include "sistema/energia.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "comun/error_sistema.h"
#include "comun/proceso.h"
#include "shell/shell.h"

namespace rk::sistema {

void aplicacion_salir(shell::Shell* shell, int codigo) {
  if (shell && shell->pedir_salida(codigo)) return;
  std::fflush(nullptr);
  std::_Exit(codigo);
}

comun::Resultado<void> apagado_solicitar() {
  auto fin = comun::proceso_ejecutar("systemctl", {"poweroff"});
  if (!fin) {
    // The system's own reason (not found, not executable...), not the runner's sentence.
    std::string razon = fin.numero() != 0 ? comun::error_sistema(fin.numero()) : fin.error();
    return comun::Fallo{kTextoApagadoNoSolicitado + razon};
  }
  if (fin->codigo != 0) return comun::Fallo{kTextoApagadoNoAutorizado};
  return {};
}

}  // namespace rk::sistema
