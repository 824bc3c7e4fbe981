#pragma once
#include <string>

#include "comun/ajustes_vivos.h"
#include "comun/resultado.h"

namespace rk::ondal {

inline constexpr const char* kTextoSinCuenta = "Primero conecta tu cuenta del servidor en Ajustes.";

// The account a command talks to, copied from the settings as stored (neither trimmed nor
// normalised).
struct SesionServidor {
  std::string servidor;
  std::string token;
};

// The precondition of every command that needs the account: the settings lock is held only
// while the two texts are copied; a token that is empty after trimming answers
// kTextoSinCuenta. Nothing is sent.
comun::Resultado<SesionServidor> sesion_servidor_obtener(comun::AjustesVivos& estado);

}  // namespace rk::ondal
