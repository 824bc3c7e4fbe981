#pragma once
#include <webkit2/webkit2.h>

#include "shell/contexto.h"

namespace rk::shell {

// Serves the embedded web interface under <esquema>://<host>/ and marks the scheme
// secure and CORS-enabled, so pages from it are a secure context with a stable origin.
void esquema_registrar(WebKitWebContext* web, const ContextoGenerado& ctx);

}  // namespace rk::shell
