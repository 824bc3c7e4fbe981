/*
 * Validates the arguments of two commands against fixed lists and builds their constant JSON
 * replies. Each responder rejects an unknown action first, then checks its optional argument, and
 * only then builds the reply. No state is kept between calls.
 */
#include "sistema/otras_plataformas.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "comun/ajustes.h"

namespace rk::sistema {
namespace {

constexpr std::array<std::string_view, 7> kPermisos = {"archivos",       "bluetooth",      "camara",   "microfono",
                                                       "notificaciones", "redes_cercanas", "ubicacion"};
constexpr std::array<std::string_view, 3> kAccionesPermisos = {"permisos_estado", "permiso_pedir", "permisos_app"};
constexpr std::array<std::string_view, 6> kAccionesPantallas = {
    "capacidades", "pantallas_estado", "pantalla_inalambrica", "segunda_pantalla_abrir", "segunda_pantalla_cerrar",
    "segunda_pantalla_estado"};

// N is deduced, so one search serves lists of different lengths; the match is exact, case
// included.
template <std::size_t N>
bool entre(const std::array<std::string_view, N>& lista, const std::string& valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

}  // namespace

// The slash right after the host ends it, so the prefix test in pantallas_responder refuses a
// longer host name that merely begins with the official one.
std::string pantalla_tv_prefijo() { return "https://" + std::string(comun::kServidorOficialHost) + "/tv/"; }

comun::Resultado<nlohmann::json> permisos_responder(const std::string& accion, const std::optional<std::string>& permiso) {
  if (!entre(kAccionesPermisos, accion)) return comun::Fallo{kTextoPermisosAccionInvalida};
  // A missing or empty key passes, and a known one does not narrow the reply: every key is still
  // listed.
  if (permiso && !permiso->empty() && !entre(kPermisos, *permiso)) return comun::Fallo{kTextoPermisoDesconocido};
  nlohmann::json estado = nlohmann::json::object();
  for (auto clave : kPermisos) estado[std::string(clave)] = "no_aplica";
  return estado;
}

comun::Resultado<nlohmann::json> pantallas_responder(const std::string& accion, const std::optional<std::string>& url) {
  if (!entre(kAccionesPantallas, accion)) return comun::Fallo{kTextoPantallasAccionInvalida};
  // Byte for byte: nothing trimmed, no case folding; the rest of the address is the page's.
  if (accion == "segunda_pantalla_abrir" && (!url || !url->starts_with(pantalla_tv_prefijo())))
    return comun::Fallo{kTextoPantallaDireccionInvalida};
  // All six actions get this same object, whatever the address.
  return nlohmann::json{{"abierta", false},
                        {"externas", nlohmann::json::array()},
                        {"instalacionDesatendida", false},
                        {"sdk", 0},
                        {"segundaPantalla", false}};
}

}  // namespace rk::sistema
