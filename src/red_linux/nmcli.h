#pragma once
// The one way the program runs NetworkManager's nmcli for Wi-Fi.
#include <chrono>
#include <string>
#include <vector>

#include "comun/resultado.h"

namespace rk::red_linux {

inline constexpr const char* kTextoNmcliAusente =
    "Instala NetworkManager (nmcli) o abre los ajustes de red del sistema.";
inline constexpr const char* kTextoNmcliFallo =
    "NetworkManager no completó la operación. Revisa los permisos de red y la conexión.";

// Above the longest wait the callers ask nmcli for ("--wait", "25" to bring a connection up).
inline constexpr std::chrono::milliseconds kLimiteNmcli{40000};

// Runs nmcli (looked up on PATH) with these arguments in the C locale and waits for it, at
// most `limite`. Answers its standard output (ill-formed UTF-8 repaired, trailing white space
// removed); its standard error is dropped. A run that passes the limit is killed and answers
// the runner's time-out text; one that writes more than the runner keeps is killed too and
// answers the runner's text for that.
comun::Resultado<std::string> nmcli_ejecutar(const std::vector<std::string>& argumentos,
                                             std::chrono::milliseconds limite = kLimiteNmcli);

}  // namespace rk::red_linux
