#pragma once
// The account-server client: every request to the account server goes through here.
//
//   auto r = servidor_get_json(url_api_con_token(s.servidor, "estado", s.token));
//   if (!r) return r.fallo();   // already the Spanish sentence the command answers, with its code
//
// A request carries the agent "RukCantarel/1.1 (macOS; Linux; Windows)", "Accept:
// application/json", the device identity headers when its address is the registered
// server (decided again on every redirect hop), asks for gzip, and may use plain http only
// towards a local host (host_local), on every hop. Failures before any reply are tried
// three times, waiting 350, 700 and 1,050 ms after the first, second and third; a reply with
// status 400 or above is answered at once through error_servidor_traducir, which also
// records a block ordered by the server ("EQUIPO_BANEADO"). A write's failure says whether
// the server gave its verdict on it (comun::Fallo::sin_veredicto, servidor_enviar), which the
// page reads as is. A body (it may hold a token) never follows a redirect to another origin;
// such a refused hop, like any other, is no verdict on a write, and its text names the address
// the server gave (texto_otra_direccion), so the operator can put it in the settings.
//
// A write that the server would apply twice (a POST that carries no request id: coins,
// vouchers, panel changes) is sent again only when the first one never left:
//
//   auto r = servidor_post_json(url_api(s.servidor, "monedas"), cuerpo, opciones, Reenvio::si_nunca_salio);
//
// Commands with a reply of their own shape (a record, a stream, extra headers) build their
// request with peticion_servidor or peticion_post_json and send it with servidor_enviar
// (retries, status texts, bans). A typed reply is read straight into its record; a body that
// does not fit answers "Respuesta del servidor ilegible: Failed to read JSON: {}" with the
// reader's text:
//
//   auto r = registro_de<Tarifas>(servidor_enviar(peticion_post_json(url, cuerpo, opciones), opciones));
//
// A streamed body (the relay, downloads) sets `p.al_cabeza` / `p.al_cuerpo` and usually
// "Accept-Encoding: identity"; it may call comun::http_enviar itself when a retry would
// re-send bytes already handed on, and then answers its failures with the two
// error_servidor_traducir overloads (a reply of 400 or above, or no reply at all).
// Tests hand their own OpcionesCliente (sleeper, time-outs, identity, test CA).

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "comun/http_cliente.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "equipo/estado_equipo.h"

namespace rk::ondal {

inline constexpr std::string_view kAgenteServidor = "RukCantarel/1.1 (macOS; Linux; Windows)";
inline constexpr int kIntentosServidor = 3;
inline constexpr std::chrono::milliseconds kEsperaServidor{350};  // times the failed attempt's number

// What tests replace; the program uses the defaults.
struct OpcionesCliente {
  std::chrono::milliseconds tiempo_conexion{12000};
  std::chrono::milliseconds tiempo_total{180000};
  // The wait between attempts; empty: the calling thread sleeps.
  std::function<void(std::chrono::milliseconds)> dormir;
  // The device identity for headers and blocks; empty: the process-wide one.
  std::function<std::shared_ptr<equipo::EstadoEquipo>()> equipo;
  // Extra certificate authorities (a test server's own).
  std::string ca_archivo;
};

// Which failures before a reply send a request again (a reply of any status never is).
enum class Reenvio {
  // Every failure a new attempt may mend: reads, and writes the server takes once per
  // request id.
  siempre,
  // Only a request that never left (comun::FalloHttp::nunca_salio: no connection, nothing
  // sent): a write without a request id, which the server would apply twice.
  si_nunca_salio,
  // None: the caller sends it again later by itself (a kept coin), and a dead server holds
  // nothing behind it for more than one attempt.
  nunca,
};

// The device identity the options name, or the process-wide one (null before start-up).
std::shared_ptr<equipo::EstadoEquipo> equipo_de(const OpcionesCliente& opciones);

// After attempt number `intento` failed without a reply: false when that failure is final (a
// refused rule or an abandoned transfer would fail the same way again; with
// Reenvio::si_nunca_salio, a request that may have reached the server; with Reenvio::nunca,
// any) or, after the wait,
// when it was the last attempt; true after waiting kEsperaServidor times `intento`. The
// common procedure of every request that may be sent again.
bool servidor_reintentar(const comun::FalloHttp& fallo, int intento, const OpcionesCliente& opciones,
                         Reenvio reenvio = Reenvio::siempre);

// The address rule of every hop of a request to the account server: the token travels in
// the query or the body, so plain http only towards a local host (host_local).
comun::Resultado<void> direccion_servidor_permitida(const comun::DireccionHttp& direccion);

// A request to the account server with the common agent, time-outs, Accept header, address
// rule and identity headers. Add a body, headers or a streaming sink before sending.
comun::PeticionHttp peticion_servidor(std::string metodo, std::string url, const OpcionesCliente& opciones = {});

// Sends by the common procedure: up to three attempts on failures before a reply. Answers
// the reply (status below 400, or below 300 for a write; its body read whole unless the
// request streams it) or the command's error text. A reply whose body broke off answers
// "Respuesta del servidor ilegible: {}" with the transport's description. A write that got no
// reply after some attempt may have reached the server ends its text with kTextoSinConfirmar.
// A write's failure says whether the server gave its verdict (comun::Fallo::sin_veredicto):
// only a status of 400 to 499, other than 408 and 429, is the server's word on it, and a
// request the address rule refused before it left reached no server. No reply at all, a 408
// or 429 (not processed: try later), a status of 500 or more, a redirect not followed (a 303
// after the write was applied, or one to a target refused: another origin for a body, https
// down to http...) and a body that broke off leave its outcome unknown; a Retry-After of 408,
// 429 or 503 is kept too (reintentar_tras, at most kMayorReintentarTras). A refused target,
// of any request, is told as texto_otra_direccion: the server sends the jukebox elsewhere.
// With no verdict, comun::Fallo::contestada says whether the server replied about the write
// (a status but 408, 429 and 503, a refused redirect, an unreadable body) or not. A status of
// 400 to 499 but 408 and 429, of any request, is the server's refusal (comun::Fallo::rechazo).
// A failure has this client's code for what it is (kCodigoSinConexion and the others below);
// the server's own words have none unless the server blocks the device, and a redirect the
// client refused (texto_otra_direccion) has none.
comun::Resultado<comun::RespuestaHttp> servidor_enviar(const comun::PeticionHttp& peticion,
                                                       const OpcionesCliente& opciones = {},
                                                       Reenvio reenvio = Reenvio::siempre);

// A Retry-After's wait in seconds, at most this; a date or anything else is none.
inline constexpr std::chrono::seconds kMayorReintentarTras{900};

// A POST of the body as compact JSON with object members in key order (the same bytes on
// every attempt), ready for servidor_enviar. A redirect that would turn it into a GET is not
// followed: what the next address answers is no verdict on the write.
comun::PeticionHttp peticion_post_json(std::string url, const nlohmann::json& cuerpo,
                                       const OpcionesCliente& opciones = {});

// GET, and the reply read as one JSON value.
comun::Resultado<nlohmann::json> servidor_get_json(std::string url, const OpcionesCliente& opciones = {});
// POST of the body as compact JSON with object members in key order (the same bytes on every
// attempt), and the reply read as one JSON value.
comun::Resultado<nlohmann::json> servidor_post_json(std::string url, const nlohmann::json& cuerpo,
                                                    const OpcionesCliente& opciones = {},
                                                    Reenvio reenvio = Reenvio::siempre);

// "Respuesta del servidor ilegible: Failed to read JSON: {}": a typed reply that does not read.
std::string texto_registro_ilegible(std::string_view descripcion);

// A reply that does not read (kCodigoRespuestaInesperada): for a write (`escritura`), no
// verdict on it (the server took it).
comun::Fallo fallo_ilegible(std::string texto, bool escritura);

// A typed reply read straight into its record T: a body that does not fit answers
// "Respuesta del servidor ilegible: Failed to read JSON: {}" with the reader's text, and
// leaves a write's outcome unknown (`escritura`: the reply of a POST).
template <class T>
comun::Resultado<T> registro_de(comun::Resultado<comun::RespuestaHttp> respuesta, bool escritura = false) {
  if (!respuesta) return respuesta.fallo();
  auto leida = comun::json_leer<T>(respuesta->cuerpo);
  if (!leida) return fallo_ilegible(texto_registro_ilegible(leida.error()), escritura);
  return std::move(*leida);
}

// A failure without a reply: "No se pudo conectar con el servidor: {}" (kCodigoSinConexion);
// for a redirect whose target the client refused, texto_otra_direccion.
comun::Fallo error_servidor_traducir(const comun::FalloHttp& fallo);
// The text of a redirect whose target the client refused (comun::FalloHttp::destino, "" when
// not known): the server sends the jukebox to another address, which the operator may put in
// the settings if the server moved there. Nothing was sent to it.
std::string texto_otra_direccion(std::string_view destino);
// A reply with a failure status: its body's "error" string when it has one, else the 404 text
// or "El servidor respondió {}." (kCodigoRespuestaInesperada). A body whose "codigo" is
// "EQUIPO_BANEADO" blocks the device first (equipo_bloquear) when an identity exists, and the
// failure has kCodigoEquipoBloqueado. A status of 400 to 499 but 408 and 429 is the server's
// refusal (comun::Fallo::rechazo).
comun::Fallo error_servidor_traducir(const comun::RespuestaHttp& respuesta,
                                     const std::shared_ptr<equipo::EstadoEquipo>& equipo);
// A streamed request whose reply has a failure status keeps that body for the overload above:
// each piece is added to `fallida` up to `limite` (the request's limite_error); past it the
// body is dropped (cuerpo_excedido) and false ends the transfer.
bool cuerpo_error_guardar(comun::RespuestaHttp& fallida, std::string_view pieza, std::size_t limite);

// "Respuesta del servidor ilegible: {}".
std::string texto_ilegible(std::string_view descripcion);
// A failure's text for an operator's note: the same, but a reply that does not read is said
// without the reader's own description (its English): "Respuesta del servidor ilegible.".
std::string texto_para_encargado(std::string_view texto);

// Compact JSON, object members in key order: the form of every request body.
std::string cuerpo_json(const nlohmann::json& valor);

// The codes this client gives its failures, whatever the command (every row of the command
// table answers them, app/comando.h): the page says them in a guest's words by the code, never
// by the text, which may change.
//   no reply at all, or a request that never left (kTextoSinConexion)
inline constexpr const char* kCodigoSinConexion = "sin_conexion";
//   a reply the client cannot use: unreadable, or a failure status with no text of the
//   server's own ("El servidor respondió {}.", kTextoSinApi)
inline constexpr const char* kCodigoRespuestaInesperada = "respuesta_inesperada";
//   the server blocks this device ("EQUIPO_BANEADO"); the text is the server's reason
inline constexpr const char* kCodigoEquipoBloqueado = "equipo_bloqueado";

inline constexpr const char* kTextoSinConexion = "No se pudo conectar con el servidor: ";
// Ends the text of a write (anything but GET and HEAD) that failed after it may have reached
// the server, for the operator who reads it. What the page does about it comes from the
// failure's sin_veredicto, never from this sentence.
inline constexpr const char* kTextoSinConfirmar = ". La petición ya había salido: no se sabe si el servidor la aplicó.";
inline constexpr const char* kTextoOtraDireccion = "El servidor manda la rockola a otra dirección";
inline constexpr const char* kTextoCorregirDireccionAhi = "si el servidor se mudó ahí, corrige su dirección en Ajustes.";
inline constexpr const char* kTextoCorregirDireccion = "si el servidor se mudó, corrige su dirección en Ajustes.";
inline constexpr const char* kTextoSinApi = "El servidor no tiene la API de RukCantarel (revisa la versión instalada).";
inline constexpr const char* kMotivoBloqueo = "Equipo bloqueado por el administrador";

}  // namespace rk::ondal
