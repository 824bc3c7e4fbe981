#pragma once
// Settings: ajustes_leer, ajustes_guardar, archivos_apartados (the files the start-up step
// moved aside), publicidad_importar and fondo_importar; and the rules built on the settings.
#include <vector>

#include "app/comando.h"
#include "app/estados.h"
#include "comun/resultado.h"

namespace rk::app {

std::vector<Comando> ajustes_comandos(const Proveedores& proveedores);

inline constexpr const char* kTextoRolDescarga = "Solo el dueño del bar o el administrador pueden descargar música.";
// Its code: no download of a run can go, and the page stops the run by it.
inline constexpr const char* kCodigoRolDescarga = "descarga_sin_permiso";

// A copy of the live record, taken under the settings lock.
Contestacion ajustes_leer(EstadoApp& estado);

// Writes the new record to ajustes.json under the settings lock, then makes it the live one;
// drops the cached catalogue (after releasing the settings lock) when the folders changed.
// A failed write leaves memory, file and catalogue as they were.
Contestacion ajustes_guardar(EstadoApp& estado, const comun::Ajustes& nuevo);

// The reply of every command that answers a settings record (or its error).
Contestacion ajustes_responder(const comun::Resultado<comun::Ajustes>& resultado);

// Succeeds when the settings' role may download music ("bar" or "admin", exactly); else
// fails with kTextoRolDescarga (kCodigoRolDescarga).
comun::Resultado<void> descarga_rol_comprobar(EstadoApp& estado);

// archivos_apartados: the files the start-up step could not use and moved aside, so the
// page can tell the operator where the old ones are:
// [{"archivo": "ajustes.json", "copia": "/home/…/ajustes.json.danado-2025-06-01-101500"}];
// "copias" is how many moved-aside copies of a file are kept (comun::kCopiasApartadas); one
// that cannot be saved where it is has an empty "copia", no "copias" and the reason in "error".
// Empty on a normal start.
Contestacion archivos_apartados(const EstadoApp& estado);

}  // namespace rk::app
