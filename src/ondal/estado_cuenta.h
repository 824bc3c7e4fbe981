#pragma once
// Asking the account server about the account: the check of a given server and token
// (ondal_probar) and the status of the stored account with a pending remote command
// (ondal_estado). Neither keeps anything: every call is independent.
#include <optional>
#include <string>
#include <string_view>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/perfil.h"

namespace rk::ondal {

inline constexpr const char* kTextoCuentaNoVerificada = "No se pudo verificar la cuenta";

// The status reply, and the record given to the page. The back end passes any command text
// through unchanged; the page acts on "play_pause", "next" and "volume:N".
struct RespuestaEstado {
  Perfil perfil;
  std::optional<std::string> comando;
};

inline auto descripcion_json(std::type_identity<RespuestaEstado>) {
  using namespace rk::comun;
  return registro_json<RespuestaEstado>("RespuestaEstado", campo("perfil", &RespuestaEstado::perfil).requerido(),
                                        campo("comando", &RespuestaEstado::comando));
}

// GET "{base}/api/cantarel/verificar?token={}" with the page's server (the stored one when
// the page's is blank) and the token exactly as given; answers the reply's `perfil`, or
// kTextoCuentaNoVerificada when there is none that reads. Blocks: call it off the UI thread.
comun::Resultado<Perfil> ondal_probar(comun::AjustesVivos& estado, std::string_view servidor, std::string_view token,
                                      const OpcionesCliente& opciones = {});

// GET "{base}/api/cantarel/estado?token={}" of the stored account, the body read straight
// as RespuestaEstado. Blocks: call it off the UI thread.
comun::Resultado<RespuestaEstado> ondal_estado(comun::AjustesVivos& estado, const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
