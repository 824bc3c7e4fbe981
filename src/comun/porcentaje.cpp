/*
 * Escapes text in one pass over its bytes, so a UTF-8 "ñ" becomes two escapes, "%C3%B1".
 */
#include "comun/porcentaje.h"

namespace rk::comun {

std::string porcentaje_codificar(std::string_view texto, bool conservar_barras) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(texto.size());
  // Unsigned, because a negative char would make `c >> 4` index before the start of kHex.
  for (unsigned char c : texto) {
    const bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (conservar_barras && c == '/');
    if (libre) {
      r.push_back(static_cast<char>(c));
    } else {
      r.push_back('%');
      r.push_back(kHex[c >> 4]);
      r.push_back(kHex[c & 15]);
    }
  }
  return r;
}

}  // namespace rk::comun
