#pragma once
#include "app/despachador.h"

namespace rk::app {

// catalogo_local {recargar, onProgress}: the cached catalogue answered on the worker, or
// the scan handed to the blocking pool; the reply is the catalogue's JSON text.
CuerpoAsincrono catalogo_local_cuerpo();

}  // namespace rk::app
