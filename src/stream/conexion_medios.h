#pragma once
#include <chrono>
#include <cstddef>
#include <string_view>

#include "stream/relevo_ranura.h"

namespace rk::stream {

// What one connection may cost. The time-outs are fixed in the program; tests shorten them.
struct LimitesConexion {
  std::chrono::milliseconds espera_lectura{15000};   // each read of the request
  std::chrono::milliseconds espera_escritura{30000};  // each write of the reply
  // The whole request head, so a client dripping a byte per read cannot hold a connection
  // for hours.
  std::chrono::milliseconds plazo_cabeza{60000};
  std::size_t max_linea = 8192;  // request line or one header line, line ending included
  std::size_t max_cabeceras = 100;
};

// Serves one accepted connection from its first byte to its close: one request, one reply.
// `token` is the server's; `relevo` handles the "/_ondal/" route.
void conexion_medios_atender(int fd, std::string_view token, const LimitesConexion& limites,
                             const ManejadorRelevo& relevo);

}  // namespace rk::stream
