#pragma once
// Logging in and out of the business account. The back end keeps nothing of a login: the
// page stores the token and the profile's names in the settings through its own saves.
#include <string>
#include <string_view>

#include "comun/ajustes_vivos.h"
#include "comun/ajustes.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/perfil.h"

namespace rk::ondal {

// The login's answer, read from the server's reply and handed to the page as it is.
struct RespuestaSesion {
  std::string token;
  Perfil perfil;
};

inline auto descripcion_json(std::type_identity<RespuestaSesion>) {
  using namespace rk::comun;
  return registro_json<RespuestaSesion>("RespuestaSesion", campo("token", &RespuestaSesion::token).requerido(),
                                        campo("perfil", &RespuestaSesion::perfil).requerido());
}

// POSTs {clave, usuario} (exactly as given) to "{base}/api/cantarel/entrar" of the stored
// server; no account token goes along. Blocks for the whole request: call it off the UI
// thread. Writes nothing.
comun::Resultado<RespuestaSesion> ondal_entrar(comun::AjustesVivos& estado, std::string_view usuario,
                                               std::string_view clave, const OpcionesCliente& opciones = {});

// Empties token, usuario, nombre and rol in memory and writes ajustes.json. The members stay
// emptied in memory even when the write fails (a half-remembered session is worse).
comun::Resultado<comun::Ajustes> ondal_salir(comun::AjustesVivos& estado);

}  // namespace rk::ondal
