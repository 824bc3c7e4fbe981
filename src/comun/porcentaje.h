#pragma once
#include <string>
#include <string_view>

namespace rk::comun {

// Percent-encodes every byte except A-Z, a-z, 0-9, "-", ".", "_", "~" (upper-case hex
// digits), so the text can stand in a URL's path or query. With `conservar_barras` the "/"
// between the pieces of a path stays as it is.
std::string porcentaje_codificar(std::string_view texto, bool conservar_barras = false);

}  // namespace rk::comun
