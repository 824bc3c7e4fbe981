#pragma once
#include "comun/version.h"
#include "shell/contexto.h"

namespace rk::app {

inline constexpr const char* kNombreProducto = "RukCantarel";
inline constexpr const char* kIdentificador = "com.borvane.rukcantarel";
inline constexpr const char* kAgenteVentanaPrincipal = "RukCantarel/1.1 (desktop jukebox)";
inline constexpr const char* kAgentePantalla = "RukCantarel/1.1 (external display)";

// The program's fixed shell configuration: identity, the window "main", the user agent of
// the windows the page opens, icon and assets.
shell::ContextoGenerado contexto_generado(const shell::TablaRecursos& recursos);

}  // namespace rk::app
