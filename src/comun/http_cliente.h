#pragma once
// The one HTTP client of the program, on libcurl: one easy handle per request, no proxy
// (not even from the environment), http and https only, redirects followed here, hop by
// hop, so that the caller's address rule and headers are checked again for every address.
//
//   PeticionHttp p;
//   p.url = "https://ondal.example/api/cantarel/estado?token=...";
//   p.agente = "RukCantarel/1.1 (...)";
//   p.cabeceras = {{"Accept", "application/json"}};
//   p.direccion_permitida = mi_regla;          // every hop, the first included
//   p.cabeceras_salto = mis_cabeceras_privadas; // recomputed for every hop
//   ResultadoHttp r = http_enviar(p);
//   if (auto* f = std::get_if<FalloHttp>(&r)) ...      // no reply: connection, TLS, time-out, rule
//   const RespuestaHttp& resp = std::get<RespuestaHttp>(r);  // a reply, whatever its status
//
// Rules applied to every request:
// - Redirects (301, 302, 303, 307, 308 with a Location) are followed up to
//   `redirecciones_max`; never from https to http; the target must be http or https and pass
//   `direccion_permitida`. 303, and 301/302 of a POST, continue as GET without body; 307/308
//   keep method and body, but a body never goes to another origin (it may hold a token).
// - Headers from `cabeceras_salto` are asked again for each hop's address; the fixed
//   `cabeceras` go to every hop. A header name or value with control characters refuses
//   the request before anything is sent.
// - A compressed answer (Content-Encoding gzip, deflate...) is decoded, whatever the
//   request asked for: the caller sees the body as the server meant it. Without an
//   Accept-Encoding of the caller's, gzip is asked for. A caller that passes bytes and
//   lengths on as they came (`decodificar` false) gets them undecoded.
// - Never called on the window's thread (comun/hilo_ventana.h).
// - A request is never sent twice by the transport: every hop whose method is not GET or
//   HEAD goes out on a new connection that is closed after it, so libcurl has no reused
//   connection whose death it would mend by sending the request again. Whether a request
//   that failed is sent again is the caller's decision alone (FalloHttp::nunca_salio).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "comun/resultado.h"

namespace rk::comun {

using CabecerasHttp = std::vector<std::pair<std::string, std::string>>;

// One hop's address as the transport will connect to it (parsed and normalised by libcurl,
// so rules look at the same host libcurl uses).
struct DireccionHttp {
  std::string url;
  std::string esquema;  // "http" or "https"
  std::string host;     // without brackets for IPv6, lower case
  std::uint16_t puerto = 0;
};

struct RespuestaHttp;

struct PeticionHttp {
  std::string metodo = "GET";  // GET, HEAD, POST (any token is accepted)
  std::string url;
  CabecerasHttp cabeceras;            // sent to every hop
  std::optional<std::string> cuerpo;  // request body (POST)
  std::string agente;                 // User-Agent

  std::chrono::milliseconds tiempo_conexion{12000};
  // The whole request, every hop included; zero: no limit (a long body streams for as long
  // as data keeps coming, see tiempo_inactivo).
  std::chrono::milliseconds tiempo_total{180000};
  // Abandons the request when not one byte moves for this long, either way (waiting for the
  // reply included): a time-out like the others. Zero: no such limit.
  std::chrono::milliseconds tiempo_inactivo{0};
  int redirecciones_max = 5;
  // False: a redirect is not followed but answered as the reply (its status and headers).
  bool seguir_redirecciones = true;
  // False: neither is a redirect that would go on with another method and no body (303; 301
  // and 302 of a POST). A write's reply is then about the write: the server may have applied
  // it before it sent the redirect, and the address it names answers something else.
  bool redireccion_cambia_metodo = true;

  // The caller's address rule, for the first address and every redirect target: a failure
  // refuses that hop with its text (the request then fails without retry).
  std::function<Resultado<void>(const DireccionHttp&)> direccion_permitida;
  // Private headers (identity, credentials) for one hop's address.
  std::function<CabecerasHttp(const DireccionHttp&)> cabeceras_salto;

  // Body kept of a reply with status 400 or above; a longer one is dropped (cuerpo_excedido).
  std::size_t limite_error = 10 * 1024 * 1024;
  // Same for a reply below 400 (none: no limit).
  std::optional<std::size_t> limite_cuerpo;
  // Bounded reading (see cuerpo_leer_limitado): a reply below 400 keeps at most this many
  // bytes of its body, and the transfer stops there without failure, so no byte past the
  // limit is read. Takes the place of limite_cuerpo.
  std::optional<std::size_t> leer_hasta;

  // Streaming: called once with the final reply's status and headers (before its body);
  // false abandons the transfer. With `al_cuerpo`, the body goes there piece by piece
  // instead of into RespuestaHttp::cuerpo; false abandons the transfer.
  std::function<bool(const RespuestaHttp&)> al_cabeza;
  std::function<bool(std::string_view)> al_cuerpo;
  // Asked about once a second while the transfer runs, waiting for the reply included;
  // false abandons it like the two above. Empty: never asked.
  std::function<bool()> seguir;
  // Size of each read from the connection (libcurl's receive buffer); 0: its default of
  // 16 KiB. The body still reaches al_cuerpo in pieces of at most 16 KiB.
  std::size_t pieza_maxima = 0;
  // False: a compressed body is handed on as it came.
  bool decodificar = true;

  // Extra certificate authorities (tests with their own CA); empty: the system's.
  std::string ca_archivo;
  // libcurl's CONNECT_TO entries, "host:port:connect-host:connect-port": the connection for
  // that host and port goes elsewhere while the URL, the Host header, SNI and the certificate
  // check keep the address's own host (comun/desvios_red.h). Empty for the shipped program.
  std::vector<std::string> conectar_a;
};

struct RespuestaHttp {
  long estado = 0;
  CabecerasHttp cabeceras;  // of the final reply, in arrival order
  std::string cuerpo;
  bool cuerpo_excedido = false;  // longer than its limit: `cuerpo` is empty
  // Whether the body was read whole. A failure (cut, timed out, bad gzip) carries the
  // transport's description; the reply is still a reply and `cuerpo` holds what arrived.
  Resultado<void> cuerpo_leido;
  // Of those failures, the connection closed before the Content-Length the reply announced.
  bool cuerpo_corto = false;
  std::string url;  // the address that answered

  // First header of that name (ASCII case-insensitive), or none.
  std::optional<std::string> cabecera(std::string_view nombre) const;
  // Whether the body came with a Content-Encoding other than identity: its Content-Length
  // then counts the encoded bytes, not the ones handed over.
  bool codificada() const;
};

// No reply: name resolution, connection, TLS, time-out, or a rule refused the request.
struct FalloHttp {
  std::string texto;  // Spanish description; never holds the URL's path or query
  // A connection that failed may work on a new attempt; a refused rule will not.
  bool reintentable = true;
  // The caller stopped the transfer (al_cabeza / al_cuerpo answered false).
  bool abandonado = false;
  // The request never left: no connection was made or it failed before sending began
  // (name resolution, connection, TLS handshake, a refused rule), so the server cannot have
  // acted on it. False when sending began (it may have reached the server, even if no reply
  // came back) and whenever that is not known.
  bool nunca_salio = false;
  // A redirect's target was refused before anything was sent to it: https to http, a scheme
  // other than http and https (file:, ftp:...), or the caller's direccion_permitida. Too many
  // redirects and an unreadable Location are not this.
  bool destino_rechazado = false;
  // Of a refused target, where it pointed: "scheme://host:port", or the scheme alone ("ftp:")
  // for one that is not http or https, never its path or query (they may hold a token), and
  // none when it holds a control character. Empty when not known.
  std::string destino;
};

using ResultadoHttp = std::variant<RespuestaHttp, FalloHttp>;

// Sends the request and waits for the whole reply. Callable from any thread but the window's.
// An exception thrown by al_cabeza or al_cuerpo stops the transfer and leaves this call (never
// through libcurl's own frames).
ResultadoHttp http_enviar(const PeticionHttp& peticion, std::source_location donde = std::source_location::current());

// The bounded body of a reply to a request with `leer_hasta`: its bytes (all of them, or the
// first `leer_hasta` when the body is longer), or the failure that cut the reading short (a
// closed connection, a time-out, bad compression). Callers pass their maximum plus one, so a
// body of exactly `leer_hasta` bytes means it was too long.
Resultado<std::string> cuerpo_leer_limitado(RespuestaHttp&& respuesta);

// libcurl's parse of an address, or none when it is not a valid http or https URL.
std::optional<DireccionHttp> http_direccion(std::string_view url);

// Whether a redirect with this status goes on with another method (GET) and no body.
bool http_redireccion_cambia_metodo(long estado, std::string_view metodo);

// What a redirect from `desde` to `hacia` with this status does to a request of `metodo`:
// refused (the failure's text), or followed with the next method and whether the body goes
// along.
struct SaltoDecidido {
  std::string metodo;
  bool con_cuerpo = false;
};
Resultado<SaltoDecidido> http_redireccion_decidir(const DireccionHttp& desde, const DireccionHttp& hacia, long estado,
                                       std::string_view metodo, bool con_cuerpo);

// Whether a header name (token characters) and value (no control characters but tab)
// may be sent.
bool http_cabecera_valida(std::string_view nombre, std::string_view valor);

}  // namespace rk::comun
