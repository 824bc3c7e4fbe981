/*
 * Opens a desktop's network settings by trying known programs in order, stopping at the first that
 * starts.
 */
#include "app/comandos_internos.h"

#include <string>
#include <utility>
#include <vector>

#include "comun/proceso.h"

namespace rk::app {

Contestacion wifi_ajustes_sistema() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> paneles = {
      {"nm-connection-editor", {}},
      {"gnome-control-center", {"wifi"}},
      {"systemsettings", {"kcm_networkmanagement"}},
  };
  for (const auto& [programa, argumentos] : paneles)
    if (comun::proceso_desprender(programa, argumentos)) return Contestacion::ok(nullptr);
  // Reached only when no program in the list could be started.
  return Contestacion::fallo(kTextoSinPanelRedes);
}

}  // namespace rk::app
