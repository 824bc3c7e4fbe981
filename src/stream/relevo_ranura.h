#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "stream/conexion.h"

namespace rk::stream {

// Handler of the "/_ondal/{id}" route: writes one whole reply (or none) on the connection;
// the server closes it afterwards. The id is the text after "_ondal/" exactly as received, the
// method "GET" or "HEAD", the range the Range value lower-cased and trimmed.
//
// The server's event loops read the request head (with the token checked) and then hand the
// socket over: the handler runs on a relay thread of its own (at most
// OpcionesServidorMedios::max_relevos at once, later requests wait their turn), with the
// socket in blocking mode, a 15 s receive time-out and a 30 s send time-out set, so it may
// wait on the account server and write as the page reads. Replies go through
// respuesta_error_escribir, respuesta_416_escribir and cuerpo_archivo_enviar (respuestas.h).
// An exception ends that request only.
using ManejadorRelevo = std::function<void(Conexion& conexion, std::string_view id,
                                           std::string_view metodo,
                                           const std::optional<std::string>& rango)>;

// Replaces the process-wide handler; safe while connections are being served (a request in
// progress keeps the handler it started with).
void relevo_fijar(ManejadorRelevo manejador);

// The process-wide handler; until one is set, every id is answered 404 "Audio no disponible".
std::shared_ptr<const ManejadorRelevo> relevo_actual();

// That default answer.
void relevo_no_disponible(Conexion& conexion, std::string_view id, std::string_view metodo,
                          const std::optional<std::string>& rango);

}  // namespace rk::stream
