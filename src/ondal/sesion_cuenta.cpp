/*
 * Login copies the server address out of the shared settings, posts the credentials and reads the
 * reply as a record, leaving the settings untouched; logout empties the session members through
 * ajustes_cambiar and hands back the resulting settings.
 */
#include "ondal/sesion_cuenta.h"

#include <mutex>

#include "ondal/direccion_servidor.h"

namespace rk::ondal {

comun::Resultado<RespuestaSesion> ondal_entrar(comun::AjustesVivos& estado, std::string_view usuario,
                                               std::string_view clave, const OpcionesCliente& opciones) {
  std::string servidor;
  {
    // The lock covers the copy alone, so the blocking request below does not hold up other users
    // of the settings.
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    servidor = estado.ajustes.servidor;
  }
  const nlohmann::json cuerpo = {{"clave", std::string(clave)}, {"usuario", std::string(usuario)}};
  return registro_de<RespuestaSesion>(
      servidor_enviar(peticion_post_json(url_api(servidor, "entrar"), cuerpo, opciones), opciones));
}

comun::Resultado<comun::Ajustes> ondal_salir(comun::AjustesVivos& estado) {
  // A logout holds even when the file cannot be written: the session goes from memory.
  auto guardado = comun::ajustes_cambiar(
      estado,
      [](comun::Ajustes& a) {
        a.token.clear();
        a.usuario.clear();
        a.nombre.clear();
        a.rol.clear();
        return true;
      },
      comun::SiNoSeEscribe::conservar);
  if (!guardado) return guardado.fallo();
  return std::move(**guardado);
}

}  // namespace rk::ondal
