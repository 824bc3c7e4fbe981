/*
 * Passes a path's native bytes through utf8_reparado to get its text.
 */
#include "catalogo/ruta_texto.h"

#include "comun/utf8.h"

namespace rk::catalogo {
std::string ruta_texto(const std::filesystem::path& ruta) { return comun::utf8_reparado(ruta.native()); }

}  // namespace rk::catalogo
