#pragma once
#include "app/despachador.h"

namespace rk::app {

// catalogo_local {recargar, onProgress, compacto?}: the cached catalogue answered on the
// worker, or the scan handed to the blocking pool; the reply is the catalogue's JSON text,
// in columns when compacto is true (the page's own load; see catalogo/catalogo_compacto.h).
CuerpoAsincrono catalogo_local_cuerpo();

}  // namespace rk::app
