#pragma once
// The one way the program runs NetworkManager's nmcli for Wi-Fi.
#include <string>
#include <vector>

#include "comun/resultado.h"

namespace rk::red_linux {

inline constexpr const char* kTextoNmcliAusente =
    "Instala NetworkManager (nmcli) o abre los ajustes de red del sistema.";
inline constexpr const char* kTextoNmcliFallo =
    "NetworkManager no completó la operación. Revisa los permisos de red y la conexión.";

// Runs nmcli (looked up on PATH) with these arguments in the C locale and waits for it, with
// no limit of its own (the callers' vectors carry --wait where it matters). Answers its
// standard output (ill-formed UTF-8 repaired, trailing white space removed); its standard
// error is dropped.
comun::Resultado<std::string> nmcli_ejecutar(const std::vector<std::string>& argumentos);

}  // namespace rk::red_linux
