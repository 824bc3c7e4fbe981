#pragma once
#include "app/contestacion.h"
#include "app/estados.h"
#include "comun/resultado.h"

// The commands that read and replace the live settings, and the rules built on them.
namespace rk::app {

inline constexpr const char* kTextoRolDescarga = "Solo el dueño del bar o el administrador pueden descargar música.";

// A copy of the live record, taken under the settings lock.
Contestacion ajustes_leer(EstadoApp& estado);

// Writes the new record to ajustes.json under the settings lock, then makes it the live one;
// drops the cached catalogue (after releasing the settings lock) when the folders changed.
// A failed write leaves memory, file and catalogue as they were.
Contestacion ajustes_guardar(EstadoApp& estado, const comun::Ajustes& nuevo);

// The reply of every command that answers a settings record (or its error).
Contestacion ajustes_responder(const comun::Resultado<comun::Ajustes>& resultado);

// Succeeds when the settings' role may download music ("bar" or "admin", exactly); else
// fails with kTextoRolDescarga.
comun::Resultado<void> descarga_rol_comprobar(EstadoApp& estado);

}  // namespace rk::app
