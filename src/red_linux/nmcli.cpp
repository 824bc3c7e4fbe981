/*
 * Runs nmcli through the shared process runner and turns the outcome into its text or a message
 * for the user.
 */
#include "red_linux/nmcli.h"

#include "comun/proceso.h"
#include "comun/utf8.h"

namespace rk::red_linux {

comun::Resultado<std::string> nmcli_ejecutar(const std::vector<std::string>& argumentos,
                                             std::chrono::milliseconds limite) {
  // English words ("enabled") and no translated output whatever the system's language.
  auto fin = comun::proceso_ejecutar("nmcli", argumentos, {.entorno_extra = {"LC_ALL=C"}, .limite = limite});
  // The runner's own text is kept only when proceso_detenido accepts the error number; other
  // failures to run are reported as nmcli being absent.
  if (!fin) return comun::Fallo{comun::proceso_detenido(fin.numero()) ? fin.error() : std::string(kTextoNmcliAusente)};
  if (fin->codigo != 0) return comun::Fallo{kTextoNmcliFallo};
  return std::string(comun::recortar_final_unicode(comun::utf8_reparado(fin->salida)));
}

}  // namespace rk::red_linux
