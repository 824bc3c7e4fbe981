#include "actualizaciones/version_registro.h"

namespace rk::actualizaciones {

comun::Resultado<Version> version_leer(std::string_view texto) {
  comun::LectorJson lector(texto);
  // An object only: the record reader would also take the array form.
  if (lector.mirar() != '{') {
    lector.tipo_invalido("struct Version");
    return comun::Fallo{lector.error()};
  }
  Version v;
  if (!comun::json_leer_en(lector, v) || !lector.terminar()) return comun::Fallo{lector.error()};
  return v;
}

}  // namespace rk::actualizaciones
