/*
 * Reads and saves the bar's settings on the account server for the operator panel. Both functions
 * take the session from the live settings first and return its error before any request is made;
 * the reply is then read into a typed record.
 */
#include "ondal/control_bar.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<PanelControl> ondal_control(comun::AjustesVivos& estado, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  return registro_de<PanelControl>(servidor_enviar(
      peticion_servidor("GET", url_api_con_token(sesion->servidor, "control", sesion->token), opciones), opciones));
}

comun::Resultado<Perfil> ondal_guardar_control(comun::AjustesVivos& estado, const ControlBar& control,
                                               const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  // Here the token goes in the body, while the read above puts it in the URL.
  const nlohmann::json cuerpo = {{"anuncio", control.anuncio},
                                 {"anuncio_activo", control.anuncio_activo},
                                 {"mantenimiento", control.mantenimiento},
                                 {"token", sesion->token},
                                 {"umbral_bajo", control.umbral_bajo}};
  // Saving the same settings twice leaves them the same: every failure may be tried again.
  auto leida = registro_de<RespuestaControl>(
      servidor_enviar(peticion_post_json(url_api(sesion->servidor, "control"), cuerpo, opciones), opciones), true);
  if (!leida) return leida.fallo();
  // The caller gets the profile from the reply, not an echo of `control`, so it shows what the
  // server holds after the save. Moving it out spares a copy, as `leida` ends here.
  return std::move(leida->perfil);
}

}  // namespace rk::ondal
