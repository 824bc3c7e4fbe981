/*
 * Builds the line about kept coins for the main window's waiting screen, from the count of
 * uncounted coins and whether the settings hold an account token. The shell's hook only picks the
 * window and finds the state.
 */
#include "app/espera_lineas.h"

#include <mutex>

#include "app/estados.h"
#include "comun/utf8.h"
#include "shell/shell.h"

namespace rk::app {

std::vector<std::string> lineas_monedas_guardadas(EstadoApp& app) {
  const std::size_t n = app.monedas_retenidas.sin_contar();
  if (n == 0) return {};
  bool con_cuenta;
  {
    // Held just for the token check; a token that trims to nothing counts as no account.
    std::lock_guard<std::mutex> l(app.cerrojo_ajustes);
    con_cuenta = !comun::recortar_unicode(app.ajustes.token).empty();
  }
  const std::string cuantas = std::to_string(n);
  if (con_cuenta) {
    return {n == 1 ? "Moneda guardada: se contará en cuanto vuelva la rockola."
                   : cuantas + " monedas guardadas: se contarán en cuanto vuelva la rockola."};
  }
  return {(n == 1 ? std::string("Moneda sin registrar") : cuantas + " monedas sin registrar") +
          ": no hay una cuenta conectada. Avisa al encargado."};
}

std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana) {
  if (ventana != "main") return {};
  auto app = shell.estado<EstadoApp>();
  return app ? lineas_monedas_guardadas(*app) : std::vector<std::string>{};
}

}  // namespace rk::app
