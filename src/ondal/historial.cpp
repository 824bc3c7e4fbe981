#include "ondal/historial.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<Historial> ondal_historial(comun::AjustesVivos& estado, std::string_view periodo,
                                            std::string_view orden, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  const std::string url = servidor_normalizar(sesion->servidor) +
                          "/api/cantarel/historial?token=" + url_componente_codificar(sesion->token) +
                          "&periodo=" + url_componente_codificar(periodo) +
                          "&orden=" + url_componente_codificar(orden);
  auto r = servidor_enviar(peticion_servidor("GET", url, opciones), opciones);
  if (!r) return comun::Fallo{r.error()};
  return respuesta_leer<Historial>(*r);
}

}  // namespace rk::ondal
