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
