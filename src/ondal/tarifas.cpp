#include "ondal/tarifas.h"

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

comun::Resultado<Tarifas> tarifas_leer_valor(const nlohmann::json& valor) {
  return comun::json_leer_valor<Tarifas>(valor);
}

comun::Resultado<Tarifas> tarifas_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones) {
  return registro_de<Tarifas>(servidor_enviar(
      peticion_servidor("GET", url_api_con_token(sesion.servidor, "tarifas", sesion.token), opciones), opciones));
}

comun::Resultado<Tarifas> tarifas_guardar_enviar(const SesionServidor& sesion, const Tarifas& tarifas,
                                                 const OpcionesCliente& opciones) {
  // A parsed value keeps its keys in byte order, which is the order the server is sent.
  nlohmann::json cuerpo = {{"tarifas", comun::json_a_valor(tarifas)}, {"token", sesion.token}};
  return registro_de<Tarifas>(
      servidor_enviar(peticion_post_json(url_api(sesion.servidor, "tarifas"), cuerpo, opciones), opciones), true);
}

}  // namespace rk::ondal
