/*
 * Sends playback commands to the account's jukeboxes and fetches their device sessions, taking
 * server and token from the live settings. One function serves both command endpoints, and the
 * presence of `sesion` decides the endpoint and how strictly the reply is judged. The list takes
 * two calls, equipos_url and then ondal_equipos, so the blocking one needs no settings.
 */
#include "ondal/comandos_remotos.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<void> ondal_comando(comun::AjustesVivos& estado, const std::string& command, std::int64_t value,
                                     const std::optional<std::string>& sesion, const OpcionesCliente& opciones) {
  auto cuenta = sesion_servidor_obtener(estado);
  if (!cuenta) return comun::Fallo{cuenta.error()};
  if (!sesion) {
    const nlohmann::json cuerpo = {{"command", command}, {"token", cuenta->token}, {"value", value}};
    auto r = servidor_post_json(url_api(cuenta->servidor, "comando"), cuerpo, opciones, Reenvio::si_nunca_salio);
    if (!r) return r.fallo();
    return {};
  }
  const nlohmann::json cuerpo = {
      {"command", command}, {"sesion", *sesion}, {"token", cuenta->token}, {"value", value}};
  auto r = servidor_post_json(url_api(cuenta->servidor, "equipos/comando"), cuerpo, opciones, Reenvio::si_nunca_salio);
  if (!r) return r.fallo();
  if (!r->is_object()) return comun::Fallo{kTextoComandoNoEnviado};
  // The type is tested before get<bool>, which throws on other types. A reply of {"ok":1} is
  // therefore no confirmation and goes on to the error text.
  if (auto ok = r->find("ok"); ok != r->end() && ok->is_boolean() && ok->get<bool>()) return {};
  if (auto error = r->find("error"); error != r->end() && error->is_string())
    return comun::Fallo{error->get<std::string>()};
  return comun::Fallo{kTextoComandoNoEnviado};
}

comun::Resultado<std::string> equipos_url(comun::AjustesVivos& estado) {
  auto cuenta = sesion_servidor_obtener(estado);
  if (!cuenta) return comun::Fallo{cuenta.error()};
  // The token is part of this URL, so the returned string must be handled as a credential.
  return url_api_con_token(cuenta->servidor, "equipos", cuenta->token);
}

comun::Resultado<nlohmann::json> ondal_equipos(const std::string& url, const OpcionesCliente& opciones) {
  return servidor_get_json(url, opciones);
}

}  // namespace rk::ondal
