#pragma once
#include <string_view>

namespace rk::shell {

// Whether the page in a window may call one of the shell's own commands
// ("plugin:<name>|<command>"). Only pages from the program's own origin have grants.
bool acceso_permitido(std::string_view clave, std::string_view ventana, std::string_view vista,
                      bool origen_propio);

// The opener only hands these addresses to the desktop.
bool opener_url_permitida(std::string_view url);

// Number of command keys with at least one grant (for checks of the table itself).
std::size_t acceso_cantidad_claves();

}  // namespace rk::shell
