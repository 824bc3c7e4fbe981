/*
 * Holds a package to its byte limits piece by piece, and to its exact size and digest at the end.
 */
#include "actualizaciones/paquete_verificacion.h"

#include "comun/ascii.h"

namespace rk::actualizaciones {

bool VerificacionPaquete::admitir(std::uint64_t n) {
  bytes_ += n;
  return bytes_ <= kPaqueteMaximo && (!tamano_ || bytes_ <= *tamano_);
}

bool VerificacionPaquete::completa() {
  // An empty package fails even when the offer gave no size.
  if (bytes_ == 0 || (tamano_ && *tamano_ != bytes_)) return false;
  return digesto_.hex() == comun::ascii_minusculas(sha256_);
}

}  // namespace rk::actualizaciones
