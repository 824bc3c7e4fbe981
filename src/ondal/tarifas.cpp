#include "ondal/tarifas.h"

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

comun::Resultado<Tarifas> tarifas_leer_valor(const nlohmann::json& valor) {
  return comun::json_leer_valor<Tarifas>(valor);
}

comun::Resultado<Tarifas> tarifas_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  std::string url = servidor_normalizar(sesion.servidor) + "/api/cantarel/tarifas?token=" +
                    url_componente_codificar(sesion.token);
  return registro_de<Tarifas>(servidor_enviar(peticion_servidor("GET", std::move(url), opciones), opciones));
}

comun::Resultado<Tarifas> tarifas_guardar_enviar(const SesionServidor& sesion, const Tarifas& tarifas,
                                                 const OpcionesCliente& opciones) {
  // A parsed value keeps its keys in byte order, which is the order the server is sent.
  nlohmann::json cuerpo = {{"tarifas", comun::json_a_valor(tarifas)}, {"token", sesion.token}};
  std::string url = servidor_normalizar(sesion.servidor) + "/api/cantarel/tarifas";
  return registro_de<Tarifas>(servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones));
}

}  // namespace rk::ondal
