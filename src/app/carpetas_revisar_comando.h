#pragma once
#include "app/despachador.h"

namespace rk::app {

// carpetas_revisar: the configured music folders that the scan cannot walk, and why
// (catalogo/carpetas_revisar.h). On the blocking pool: a dead disk can make a look slow.
CuerpoAsincrono carpetas_revisar_cuerpo();

}  // namespace rk::app
