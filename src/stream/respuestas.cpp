/*
 * Assembles HTTP/1.1 replies as text. Every head carries a Content-Length, a Connection: close and
 * a wildcard origin, so the client knows where the body ends and that no second request follows on
 * the connection. Only the error text includes its body; a file's bytes are left to the caller.
 */
#include "stream/respuestas.h"

namespace rk::stream {

std::string respuesta_error_texto(int codigo, std::string_view razon, std::string_view cuerpo) {
  std::string t = "HTTP/1.1 " + std::to_string(codigo) + " " + std::string(razon) +
                  "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Access-Control-Allow-Origin: *\r\n"
                  "Content-Length: " +
                  std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n";
  t += cuerpo;
  return t;
}

std::string respuesta_416_texto(std::uint64_t tamano) {
  return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
         std::to_string(tamano) +
         "\r\nAccess-Control-Allow-Origin: *\r\n"
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string cabeza_archivo_texto(std::string_view tipo, std::uint64_t tamano,
                                 const std::optional<Rango>& rango, std::string_view extra) {
  // Both ends of a range are inclusive: 100 to 199 is 199 - 100 + 1 = 100 bytes. The range must
  // already be checked against the size, as a last byte before the first would wrap around.
  std::uint64_t longitud = rango ? rango->second - rango->first + 1 : tamano;
  std::string t = rango ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK";
  t += "\r\nContent-Type: ";
  t += tipo;
  t += "\r\nContent-Length: " + std::to_string(longitud) +
       "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n";
  t += extra;
  if (rango) {
    t += "Content-Range: bytes " + std::to_string(rango->first) + "-" +
         std::to_string(rango->second) + "/" + std::to_string(tamano) + "\r\n";
  }
  t += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return t;
}

comun::Resultado<void> respuesta_error_escribir(Conexion& conexion, int codigo, std::string_view razon,
                                                 std::string_view cuerpo) {
  return conexion.escribir(respuesta_error_texto(codigo, razon, cuerpo));
}

}  // namespace rk::stream
