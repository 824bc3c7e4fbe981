#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "stream/conexion.h"

// Replies of the media server that the relay writes too.
namespace rk::stream {

// Error reply: plain-text head and body (the body goes out for HEAD requests as well).
bool respuesta_error_escribir(Conexion& conexion, int codigo, std::string_view razon,
                              std::string_view cuerpo);

// The fixed reply to an unsatisfiable range of a file of `tamano` bytes; no body.
bool respuesta_416_escribir(Conexion& conexion, std::uint64_t tamano);

// Copies `longitud` bytes of the file from `inicio` in pieces of 131,072 bytes. A file that
// shrank meanwhile ends the body early. False when the file cannot be opened or positioned or
// the page went away.
bool cuerpo_archivo_enviar(Conexion& conexion, const std::string& ruta, std::uint64_t inicio,
                           std::uint64_t longitud);

inline constexpr std::size_t kPiezaCuerpo = 131072;

}  // namespace rk::stream
