#include "ondal/anuncios.h"

#include <string>

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

comun::Resultado<nlohmann::json> anuncios_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  std::string url = servidor_normalizar(sesion.servidor) + "/api/cantarel/anuncios?token=" +
                    url_componente_codificar(sesion.token);
  return servidor_get_json(std::move(url), opciones);
}

}  // namespace rk::ondal
