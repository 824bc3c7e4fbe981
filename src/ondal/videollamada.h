#pragma once
// vc_api: the page's video-call requests relayed to the account server's video-call
// interface ("{base}/api/cantarel/vc{ruta}") with the account token added.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "comun/ajustes_vivos.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

inline constexpr const char* kTextoRutaVcInvalida = "Ruta de videollamada no válida.";
inline constexpr const char* kTextoMetodoInvalido = "Método no permitido.";
inline constexpr const char* kTextoCuerpoInvalido = "Cuerpo no válido.";

// A path the relay may forward: begins with '/', at most 200 bytes, no "..", no "//", no
// control character (C0, DEL, C1), no backslash, no '#'; and before its query no
// percent-encoded '.', '/' or '\', which the server would decode into a path of its own.
bool vc_ruta_valida(std::string_view ruta);

// Checks in this order: the session, the path, the method ("GET" or "POST", exactly), the
// body (POST: an object, or none/null for {}); then sends. GET puts the token in the query,
// POST in the body's "token" (replacing the page's). Answers the server's reply unchanged.
comun::Resultado<nlohmann::json> vc_api(comun::AjustesVivos& estado, std::string_view metodo, std::string_view ruta,
                                        const std::optional<nlohmann::json>& cuerpo,
                                        const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
