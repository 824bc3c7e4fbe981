#include "sistema/energia.h"

#include <cerrno>
#include <chrono>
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
  // systemd may ask polkit first; an answer that takes longer will not come.
  auto fin = comun::proceso_ejecutar("systemctl", {"poweroff"}, {.limite = std::chrono::seconds(60)});
  if (!fin) {
    // The system's own reason (not found, not executable...), not the runner's sentence; a
    // program the runner stopped has no system reason but the runner's own words.
    std::string razon =
        fin.numero() != 0 && !comun::proceso_detenido(fin.numero()) ? comun::error_sistema(fin.numero()) : fin.error();
    comun::Fallo f{kTextoApagadoNoSolicitado + razon};
    f.codigo = kCodigoApagadoNoSolicitado;
    return f;
  }
  if (fin->codigo != 0) return comun::Fallo{kTextoApagadoNoAutorizado};
  return {};
}

}  // namespace rk::sistema
