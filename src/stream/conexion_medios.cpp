/*
 * Turns one parsed request head into a plan for its reply, without sending anything. The method is
 * checked first, then the token, and only then is the rest of the target taken as a relay request
 * or a file path. Refusals become complete text replies; a file becomes a head plus an open
 * descriptor and the byte window to copy.
 */
#include "stream/conexion_medios.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "stream/archivo_servible.h"
#include "stream/rango.h"
#include "stream/respuestas.h"
#include "stream/ruta_url.h"
#include "stream/tipo_mime.h"

namespace rk::stream {
namespace {

// Equal texts, in a time that does not depend on where they differ.
bool token_coincide(std::string_view dado, std::string_view token) {
  // The sizes must be compared first, because CRYPTO_memcmp reads the same number of bytes from
  // both texts.
  return dado.size() == token.size() && CRYPTO_memcmp(dado.data(), token.data(), dado.size()) == 0;
}

EnvioDirecto archivo_planear(const std::string& ruta, bool cabeza_sola,
                             const std::optional<std::string>& rango_pedido,
                             const CarpetasServidas& carpetas) {
  auto abierto = archivo_servible_abrir(ruta, carpetas);
  // Every failure to open gets the same 404, so the reply does not tell a missing file from one
  // outside the served folders.
  if (!abierto) return envio_texto(respuesta_error_texto(404, "Not Found", "No encontrado"));
  return envio_archivo(tipo_mime(ruta), abierto->tamano, std::move(abierto->archivo), cabeza_sola, rango_pedido);
}

}  // namespace

EnvioDirecto envio_texto(std::string texto) {
  EnvioDirecto e;
  e.texto = std::move(texto);
  return e;
}

EnvioDirecto envio_archivo(std::string_view tipo, std::uint64_t tamano, comun::Descriptor archivo, bool cabeza_sola,
                           const std::optional<std::string>& rango_pedido, std::string_view extra) {
  std::optional<Rango> rango;
  std::uint64_t inicio = 0, longitud = tamano;
  if (rango_pedido) {
    rango = rango_interpretar(rango_sin_unidad(*rango_pedido), tamano);
    if (!rango) return envio_texto(respuesta_416_texto(tamano));
    inicio = rango->first;
    // Both ends are inclusive: a range of 100 to 199 is 100 bytes.
    longitud = rango->second - rango->first + 1;
  }
  EnvioDirecto e;
  e.texto = cabeza_archivo_texto(tipo, tamano, rango, extra);
  // A HEAD request gets the same head, 206 included, but `longitud` stays 0 so that no body
  // follows. An empty file takes the same path.
  if (!cabeza_sola && longitud > 0) {
    e.archivo = std::move(archivo);
    e.inicio = inicio;
    e.longitud = longitud;
  }
  return e;
}

PlanRespuesta respuesta_planear(const Peticion& peticion, std::string_view token,
                                const CarpetasServidas& carpetas) {
  if (peticion.metodo != "GET" && peticion.metodo != "HEAD") {
    return envio_texto(respuesta_error_texto(405, "Method Not Allowed", "Solo GET y HEAD"));
  }
  std::string_view destino = peticion.destino;
  // A target made only of slashes gives npos, which min turns into its full size, leaving an empty
  // view instead of removing too much.
  destino.remove_prefix(std::min(destino.find_first_not_of('/'), destino.size()));
  std::size_t barra = destino.find('/');
  std::string_view primero, resto;
  if (barra != std::string_view::npos) {
    primero = destino.substr(0, barra);
    resto = destino.substr(barra + 1);
  }
  // "/T/musica/a.mp3" splits into "T" and "musica/a.mp3". Without a second slash both views are
  // empty, and the empty `resto` is enough to refuse.
  if (!token_coincide(primero, token) || resto.empty()) {
    return envio_texto(respuesta_error_texto(403, "Forbidden", "No autorizado"));
  }
  if (resto.starts_with("_ondal/")) {
    // 7 is the length of "_ondal/". The identifier is passed on as it came, still undecoded; only
    // file paths go through ruta_decodificar here.
    return EnvioRelevo{std::string(resto.substr(7)), peticion.metodo, peticion.rango};
  }
  return archivo_planear(ruta_decodificar(resto), peticion.metodo == "HEAD", peticion.rango,
                         carpetas);
}

}  // namespace rk::stream
