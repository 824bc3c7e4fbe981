/*
 * Asks the server about an account, either one given by the caller or the stored one, and reads
 * the reply into a typed record. Both calls put the token in the query and pass transport failures
 * back to the caller.
 */
#include "ondal/estado_cuenta.h"

#include <mutex>

#include "comun/utf8.h"
#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<Perfil> ondal_probar(comun::AjustesVivos& estado, std::string_view servidor, std::string_view token,
                                      const OpcionesCliente& opciones) {
  std::string base(servidor);
  if (comun::recortar_unicode(servidor).empty()) {
    // The lock covers only the copy of the stored address, so it is released before the request
    // blocks.
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    base = estado.ajustes.servidor;
  }
  auto r = servidor_get_json(url_api_con_token(base, "verificar", token), opciones);
  if (!r) return r.fallo();
  // Stays null when the reply is no object or has no `perfil`, which leaves the decision to the
  // reader below.
  nlohmann::json perfil;
  if (r->is_object())
    if (auto i = r->find("perfil"); i != r->end()) perfil = *i;
  // The reader's own description stays out of the page's text.
  auto leido = comun::json_leer_valor<Perfil>(perfil);
  if (!leido) return comun::Fallo{kTextoCuentaNoVerificada};
  return std::move(*leido);
}

comun::Resultado<RespuestaEstado> ondal_estado(comun::AjustesVivos& estado, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  return registro_de<RespuestaEstado>(servidor_enviar(
      peticion_servidor("GET", url_api_con_token(sesion->servidor, "estado", sesion->token), opciones), opciones));
}

}  // namespace rk::ondal
