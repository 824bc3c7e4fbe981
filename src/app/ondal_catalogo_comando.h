#pragma once
#include "app/despachador.h"

namespace rk::app {

// ondal_catalogo {onProgress}: the download, the copy and the settings update on the
// blocking pool; the reply is the catalogue's JSON text exactly as the copy holds it.
CuerpoAsincrono ondal_catalogo_cuerpo();

}  // namespace rk::app
