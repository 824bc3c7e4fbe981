#include "ondal/control_bar.h"

#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

comun::Resultado<PanelControl> ondal_control(comun::AjustesVivos& estado, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  auto r = servidor_enviar(
      peticion_servidor("GET",
                        servidor_normalizar(sesion->servidor) + "/api/cantarel/control?token=" +
                            url_componente_codificar(sesion->token),
                        opciones),
      opciones);
  if (!r) return comun::Fallo{r.error()};
  return respuesta_leer<PanelControl>(*r);
}

comun::Resultado<Perfil> ondal_guardar_control(comun::AjustesVivos& estado, const ControlBar& control,
                                               const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  const nlohmann::json cuerpo = {{"anuncio", control.anuncio},
                                 {"anuncio_activo", control.anuncio_activo},
                                 {"mantenimiento", control.mantenimiento},
                                 {"token", sesion->token},
                                 {"umbral_bajo", control.umbral_bajo}};
  // Saving the same settings twice leaves them the same: every failure may be tried again.
  auto r = servidor_enviar(peticion_post_json(servidor_normalizar(sesion->servidor) + "/api/cantarel/control",
                                              cuerpo, opciones),
                           opciones);
  if (!r) return comun::Fallo{r.error()};
  auto leida = respuesta_leer<RespuestaControl>(*r);
  if (!leida) return comun::Fallo{leida.error()};
  return std::move(leida->perfil);
}

}  // namespace rk::ondal
