#pragma once
// Remote playback commands for the account's jukeboxes and the list of their device
// sessions (ondal_comando, ondal_equipos). The server delivers a device's commands in its
// next heartbeat reply.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "comun/ajustes_vivos.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

inline constexpr const char* kTextoComandoNoEnviado = "No se pudo enviar el comando al equipo";

// With `sesion` (an empty one included): POST "{base}/api/cantarel/equipos/comando"
// {command, sesion, token, value}, confirmed only by a reply whose `ok` is the JSON true (else
// its `error` text, else kTextoComandoNoEnviado). Without: POST "{base}/api/cantarel/comando"
// {command, token, value}, and any JSON reply is success. A command carries no request id and
// the server would deliver it twice, so it is sent again only when it never left. Blocks.
comun::Resultado<void> ondal_comando(comun::AjustesVivos& estado, const std::string& command, std::int64_t value,
                                     const std::optional<std::string>& sesion, const OpcionesCliente& opciones = {});

// The server and token of the device-list request, or the precondition's text; taken before
// any blocking work.
comun::Resultado<std::string> equipos_url(comun::AjustesVivos& estado);

// GET of the device list at `url` (from equipos_url): the reply's JSON value unchanged; the
// panel reads its `sesiones`. Blocks.
comun::Resultado<nlohmann::json> ondal_equipos(const std::string& url, const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
