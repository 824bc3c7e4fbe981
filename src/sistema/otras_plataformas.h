#pragma once
// Commands the page shares with other platforms (runtime permissions, wireless and customer
// screens, kiosk pinning). Linux has none of these: each checks its arguments and answers a
// fixed reply that says nothing applies.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "comun/resultado.h"

namespace rk::sistema {

inline constexpr const char* kTextoPermisosAccionInvalida = "Operación de permisos inválida";
inline constexpr const char* kTextoPermisoDesconocido = "Permiso desconocido";
inline constexpr const char* kTextoPantallasAccionInvalida = "Operación inválida";
inline constexpr const char* kTextoPantallaDireccionInvalida = "Dirección de pantalla no válida.";

// permisos_operacion: every permission "no_aplica"; the action is checked before the key.
comun::Resultado<nlohmann::json> permisos_responder(const std::string& accion, const std::optional<std::string>& permiso);

// pantallas_inalambricas: nothing open, no receivers. "segunda_pantalla_abrir" still needs
// an address on the official server's TV page.
comun::Resultado<nlohmann::json> pantallas_responder(const std::string& accion, const std::optional<std::string>& url);

// "https://" + the official host + "/tv/".
std::string pantalla_tv_prefijo();

}  // namespace rk::sistema
