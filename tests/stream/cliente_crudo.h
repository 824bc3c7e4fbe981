#pragma once
// Raw loopback client for the media server tests: exact bytes in, exact bytes out.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "comun/descriptor.h"

namespace rk::stream::prueba {

// A connection to 127.0.0.1:puerto; throws when it is refused.
comun::Descriptor conectar(std::uint16_t puerto);

// Sends every byte it can (ignoring a peer that already closed).
void enviar(int fd, std::string_view datos);

// Reads until the server closes (or `limite` passes, which a test treats as a failure).
struct Lectura {
  std::string datos;
  bool cerrada = false;  // the server closed (FIN or reset) within the limit
};
Lectura leer_hasta_cierre(int fd, std::chrono::milliseconds limite = std::chrono::seconds(10));

// Whether any byte or the close arrives within `espera`.
bool llega_algo(int fd, std::chrono::milliseconds espera);

// One request on a new connection; `cerrar_escritura` half-closes after sending.
Lectura pedir(std::uint16_t puerto, std::string_view peticion, bool cerrar_escritura = false);

// Head (up to and including the empty line) and body of a reply.
struct Partes {
  std::string cabeza, cuerpo;
};
Partes partir(const std::string& respuesta);

// The value of a head line "Nombre: valor", or "" when absent.
std::string cabecera(const std::string& cabeza, std::string_view nombre);

}  // namespace rk::stream::prueba
