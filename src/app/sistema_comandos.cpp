#include "app/sistema_comandos.h"

#include <string>
#include <utility>

#include "comun/proceso.h"

namespace rk::app {

std::vector<Comando> sistema_comandos(const Proveedores&) {
  return {
      fila_ui("wifi_ajustes_sistema", {}, [](const Argumentos&, const shell::Llamada&) { return wifi_ajustes_sistema(); }),
      fila_tarea("wifi_operacion",
                 {arg::app(), arg::texto("accion"), arg::texto_op("ssid"), arg::texto_op("bssid"), arg::texto_op("clave")}),
      fila_tarea("sistema_accion", {arg::manejador(), arg::texto("accion")}),
      fila_tarea("ventana_pantalla_completa", {arg::ventana()}),
      fila_tarea("permisos_operacion", {arg::texto("accion"), arg::texto_op("permiso")}),
      fila_tarea("pantallas_inalambricas", {arg::texto("accion"), arg::texto_op("url")}),
      fila_tarea("dispositivo_kiosco", {arg::booleano("activar")}),
  };
}

Contestacion wifi_ajustes_sistema() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> paneles = {
      {"nm-connection-editor", {}},
      {"gnome-control-center", {"wifi"}},
      {"systemsettings", {"kcm_networkmanagement"}},
  };
  for (const auto& [programa, argumentos] : paneles)
    if (comun::proceso_desprender(programa, argumentos)) return Contestacion::ok(nullptr);
  return Contestacion::fallo(kTextoSinPanelRedes);
}

}  // namespace rk::app
