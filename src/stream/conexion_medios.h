#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comun/descriptor.h"
#include "stream/carpetas_servidas.h"
#include "stream/peticion.h"

namespace rk::stream {

// What one connection may cost. The time-outs are fixed in the program; tests shorten them.
struct LimitesConexion {
  std::chrono::milliseconds espera_lectura{15000};   // silence while the head is read
  std::chrono::milliseconds espera_escritura{30000};  // a reply that the client stops taking
  // A "/_ondal/" request waiting for a relay thread.
  std::chrono::milliseconds espera_cola{15000};
  // The whole request head, so a client dripping a byte now and then cannot keep its
  // connection for hours.
  std::chrono::milliseconds plazo_cabeza{60000};
  std::size_t max_linea = 8192;  // request line or one header line, line ending included
  std::size_t max_cabeceras = 100;
};

// A reply that the server sends itself: `texto` (a head, or a whole error reply) and then,
// when `archivo` is open, `longitud` bytes of it from `inicio`. When `longitud` is not 0 but
// the file could not be opened, the connection closes after the head.
struct EnvioDirecto {
  std::string texto;
  comun::Descriptor archivo;
  std::uint64_t inicio = 0, longitud = 0;
};

// A request for the "/_ondal/" route, for the relay.
struct EnvioRelevo {
  std::string id, metodo;
  std::optional<std::string> rango;
};

using PlanRespuesta = std::variant<EnvioDirecto, EnvioRelevo>;

// A reply that is all text (an error reply, a head alone).
EnvioDirecto envio_texto(std::string texto);

// The reply of a file of `tamano` bytes, `archivo` open on it (or empty when it could not be
// opened: the head goes out alone): 200, 206 for a satisfiable range (lower-cased, trimmed,
// with or without "bytes="), or the fixed 416. `extra`: head lines after
// Access-Control-Allow-Origin.
EnvioDirecto envio_archivo(std::string_view tipo, std::uint64_t tamano, comun::Descriptor archivo, bool cabeza_sola,
                           const std::optional<std::string>& rango, std::string_view extra = {});

// The reply to one complete request head: method rule, token, relay route, then a regular
// file that `carpetas` serve, with its byte range.
PlanRespuesta respuesta_planear(const Peticion& peticion, std::string_view token, const CarpetasServidas& carpetas);

}  // namespace rk::stream
