#pragma once
#include "app/contestacion.h"
#include "app/estados.h"

namespace rk::app {

// archivos_apartados: the files the start-up step could not use and moved aside, so the
// page can tell the operator where the old ones are:
// [{"archivo": "ajustes.json", "copia": "/home/…/ajustes.json.danado-2025-06-01-101500"}].
// Empty on a normal start.
Contestacion archivos_apartados(const EstadoApp& estado);

}  // namespace rk::app
