/*
 * Fetches the stored account's history with a single GET and reads the body as one record.
 */
#include "ondal/historial.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<Historial> ondal_historial(comun::AjustesVivos& estado, std::string_view periodo,
                                            std::string_view orden, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  // url_api_con_token has already opened the query with '?', so further members join with '&'.
  // Encoding keeps a '&' inside a value from starting another member.
  const std::string url = url_api_con_token(sesion->servidor, "historial", sesion->token) +
                          "&periodo=" + url_componente_codificar(periodo) +
                          "&orden=" + url_componente_codificar(orden);
  return registro_de<Historial>(servidor_enviar(peticion_servidor("GET", url, opciones), opciones));
}

}  // namespace rk::ondal
