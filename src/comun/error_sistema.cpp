#include "comun/error_sistema.h"

#include <cstring>

namespace rk::comun {

std::string error_sistema(int numero) {
  char bufer[256];
  // GNU strerror_r: may return a static text instead of filling the buffer.
  const char* texto = strerror_r(numero, bufer, sizeof bufer);
  std::string salida = texto ? texto : "Unknown error";
  salida += " (os error ";
  salida += std::to_string(numero);
  salida += ')';
  return salida;
}

Fallo fallo_sistema(int numero) { return Fallo{error_sistema(numero), numero}; }

}  // namespace rk::comun
