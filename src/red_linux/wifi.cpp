/*
 * Routes a Wi-Fi request by its action name to the nmcli work behind it, after a sweep of old
 * credential files that runs even when the action ends in a refusal.
 */
#include "red_linux/wifi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "red_linux/conexion.h"
#include "red_linux/credenciales.h"
#include "red_linux/nmcli.h"

namespace rk::red_linux {

bool wifi_accion_valida(const std::string& accion) {
  static constexpr std::array<std::string_view, 6> kAcciones = {"wifi",     "autorizar",    "activar",
                                                                "conectar", "permisos_app", "ubicacion_ajustes"};
  return std::find(kAcciones.begin(), kAcciones.end(), accion) != kAcciones.end();
}

comun::Resultado<EstadoWifi> wifi_operar(const std::filesystem::path& carpeta, const PeticionWifi& p) {
  credenciales_barrer(carpeta);
  if (p.accion == "wifi" || p.accion == "autorizar") return redes_listar();
  if (p.accion == "activar") {
    if (auto r = nmcli_ejecutar({"radio", "wifi", "on"}); !r) return r.fallo();
    return redes_listar();
  }
  if (p.accion == "conectar") return wifi_conectar(carpeta, p.ssid, p.bssid, p.clave);
  // Reached by "permisos_app" and "ubicacion_ajustes", which wifi_accion_valida accepts, and by an
  // unknown name if the caller did not check it first.
  return comun::Fallo{kTextoAccionSoloOtros};
}

}  // namespace rk::red_linux
