/*
 * Answers the permission and screen actions with fixed replies: it asks nothing of the system and
 * keeps no state between calls. Both responders work alike: the action must be in its list, then
 * the argument is checked, and only then is the constant reply built. The first check that fails
 * decides the error text.
 */
#include "app/otras_plataformas.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "comun/ajustes.h"

namespace rk::app {
namespace {

// These names serve twice: as the permissions a request may name and as the keys of the reply. One
// added here is accepted and reported at once.
constexpr std::array<std::string_view, 7> kPermisos = {"archivos",       "bluetooth",      "camara",   "microfono",
                                                       "notificaciones", "redes_cercanas", "ubicacion"};
constexpr std::array<std::string_view, 3> kAccionesPermisos = {"permisos_estado", "permiso_pedir", "permisos_app"};
constexpr std::array<std::string_view, 6> kAccionesPantallas = {
    "capacidades", "pantallas_estado", "pantalla_inalambrica", "segunda_pantalla_abrir", "segunda_pantalla_cerrar",
    "segunda_pantalla_estado"};

// An exact comparison, case included; N is deduced, so lists of different lengths share it.
template <std::size_t N>
bool entre(const std::array<std::string_view, N>& lista, const std::string& valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

}  // namespace

// The slash after the host is part of the prefix, so a longer host name that merely begins with
// the official one does not match.
std::string pantalla_tv_prefijo() { return "https://" + std::string(comun::kServidorOficialHost) + "/tv/"; }

// A missing or empty permission passes, while an unknown one is refused whichever of the three
// actions came. The reply holds all the permissions, not just the one asked for.
Contestacion permisos_responder(const std::string& accion, const std::optional<std::string>& permiso) {
  if (!entre(kAccionesPermisos, accion)) return Contestacion::fallo(kTextoPermisosAccionInvalida);
  if (permiso && !permiso->empty() && !entre(kPermisos, *permiso)) return Contestacion::fallo(kTextoPermisoDesconocido);
  nlohmann::json estado = nlohmann::json::object();
  for (auto clave : kPermisos) estado[std::string(clave)] = "no_aplica";
  return Contestacion::ok(std::move(estado));
}

Contestacion pantallas_responder(const std::string& accion, const std::optional<std::string>& url) {
  if (!entre(kAccionesPantallas, accion)) return Contestacion::fallo(kTextoPantallasAccionInvalida);
  // Byte for byte: nothing trimmed, no case folding; the rest of the address is the page's.
  if (accion == "segunda_pantalla_abrir" && (!url || !url->starts_with(pantalla_tv_prefijo())))
    return Contestacion::fallo(kTextoPantallaDireccionInvalida);
  // The address matters only to "segunda_pantalla_abrir"; even when it is accepted, the reply
  // still says that no second screen is open.
  return Contestacion::ok({{"abierta", false},
                           {"externas", nlohmann::json::array()},
                           {"instalacionDesatendida", false},
                           {"sdk", 0},
                           {"segundaPantalla", false}});
}

}  // namespace rk::app
