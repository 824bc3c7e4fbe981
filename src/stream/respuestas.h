#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comun/resultado.h"
#include "stream/conexion.h"
#include "stream/rango.h"

// Replies of the media server. The texts are built here once; the event loop sends them
// without blocking, a relay thread through its Conexion.
namespace rk::stream {

inline constexpr std::size_t kPiezaCuerpo = 131072;

// Error reply, head and body (the body goes out for HEAD requests as well).
std::string respuesta_error_texto(int codigo, std::string_view razon, std::string_view cuerpo);

// The fixed reply to an unsatisfiable range of a file of `tamano` bytes; no body.
std::string respuesta_416_texto(std::uint64_t tamano);

// Head of a file reply: 200 without a range, 206 with Content-Range for one. `extra` (whole
// lines, each ending in CR LF) goes right after the Access-Control-Allow-Origin line.
std::string cabeza_archivo_texto(std::string_view tipo, std::uint64_t tamano,
                                 const std::optional<Rango>& rango, std::string_view extra = {});

// Failures carry the system's text (a page that went away, or kept the reply waiting).
comun::Resultado<void> respuesta_error_escribir(Conexion& conexion, int codigo,
                                                std::string_view razon, std::string_view cuerpo);

}  // namespace rk::stream
