/*
 * Turns errno numbers into the system's own wording with the number attached, or into a Spanish
 * reason chosen by that number.
 */
#include "comun/error_sistema.h"

#include <cerrno>
#include <cstring>

namespace rk::comun {

std::string error_sistema(int numero) {
  char bufer[256];
  // GNU strerror_r: may return a static text instead of filling the buffer.
  const char* texto = strerror_r(numero, bufer, sizeof bufer);
  // The text may live in the local buffer, so it is copied into a string before returning.
  std::string salida = texto ? texto : "Unknown error";
  salida += " (os error ";
  salida += std::to_string(numero);
  salida += ')';
  return salida;
}

// Keeping the number lets motivo_archivo choose its reason later without parsing the text.
Fallo fallo_sistema(int numero) { return Fallo{error_sistema(numero), numero}; }

std::string motivo_archivo(const Fallo& fallo) {
  switch (fallo.numero) {
    case 0:
      return fallo.texto;
    case EACCES:
    case EPERM:
      return "no hay permiso para escribir en esa carpeta";
    case EROFS:
      return "el disco es de sólo lectura";
    case ENOSPC:
    // A used-up quota reads as a full disk.
    case EDQUOT:
      return "el disco está lleno";
    case EISDIR:
      return "hay una carpeta en el lugar del archivo";
    case ENOENT:
      return "la carpeta ya no existe";
    case ENOTDIR:
      return "hay un archivo en el lugar de una carpeta";
    case ELOOP:
      return "hay un enlace en el lugar del archivo";
    case ENAMETOOLONG:
      return "la ruta es demasiado larga";
    case EIO:
      return "el disco falló al escribir";
    case EMFILE:
    case ENFILE:
      return "el sistema tiene demasiados archivos abiertos";
    case ENOMEM:
      return "no hay memoria suficiente";
    // Unlisted numbers still reach the operator: 16 gives "el sistema no lo permitió (error 16)".
    default:
      return "el sistema no lo permitió (error " + std::to_string(fallo.numero) + ")";
  }
}

}  // namespace rk::comun
