#pragma once
// The device's link with the account server: a registration when the identity does not hold
// a session for the current server and account, then the heartbeat with the page's usage
// metrics, the location and the system snapshot.
//
//   auto r = latido_enviar(equipo::estado_equipo(), ajustes_copia, metricas, ubicacion);
//   if (!r) return r.fallo();          // already the sentence the page shows
//   return *r;                         // the device state, also emitted as "equipo:estado"
//
// Unlike the account client it sends each request once, with an agent of its own (6 s to
// connect, 20 s in all); it shares the client's address rule (https unless the host is local,
// on every hop) and the identity headers, which only the heartbeat carries.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "comun/ajustes.h"
#include "comun/desvios_red.h"
#include "comun/http_cliente.h"
#include "comun/resultado.h"
#include "equipo/estado_equipo.h"

namespace rk::ondal {

inline constexpr std::string_view kAgenteTelemetria = "RukCantarel/1.1 (desktop device telemetry)";

inline constexpr const char* kTextoLatidoSinRespuesta = "No se pudo enviar el latido. Revisa la conexión con Ondal.";
inline constexpr const char* kTextoLatidoIlegible = "El servidor de equipos no devolvió JSON válido";
inline constexpr const char* kTextoLatidoRechazado = "El servidor rechazó la conexión del equipo.";
inline constexpr const char* kTextoSinEquipo = "Servicio de equipos no iniciado";

// What tests replace; the program uses the defaults.
struct OpcionesLatido {
  std::chrono::milliseconds tiempo_conexion{6000};
  std::chrono::milliseconds tiempo_total{20000};
  // Where requests really go and which CA they trust (a test's fake); empty for the program.
  comun::DesviosRed desvios;
  // The system snapshot; empty: equipo::telemetria_sistema_tomar.
  std::function<nlohmann::json()> telemetria;
};

// The account fingerprint the identity keeps: SHA-256 of the token as stored (not trimmed),
// 64 lower-case hex digits.
std::string cuenta_huella(std::string_view token);

// A new telemetry request: POST of the body (compact, members in key order) with the
// telemetry agent, "Accept" and "Content-Type: application/json", the account client's
// address rule on every hop, no identity headers (the heartbeat adds them).
comun::PeticionHttp agente_telemetria_crear(std::string url, const nlohmann::json& cuerpo,
                                            const OpcionesLatido& opciones = {});

// The outcome of one telemetry request: the reply's JSON value (status below 400, any value),
// or the sentence the page shows. A refusal (400 or above) gives its `error` text, else
// kTextoLatidoRechazado; with `codigo` "EQUIPO_BANEADO" the device is blocked first (that
// text as the reason, "equipo:bloqueado" emitted) and the failure has kCodigoEquipoBloqueado,
// with "EQUIPO_NO_REGISTRADO" its session
// and key are emptied and saved, so the next heartbeat registers again.
comun::Resultado<nlohmann::json> latido_respuesta_atender(const comun::ResultadoHttp& resultado,
                                                          equipo::EstadoEquipo& equipo);

// One heartbeat, registering first when needed; one at a time per identity (its connection
// lock, held across the requests, whose limits bound it), the identity lock never held across
// a request. The system snapshot is taken before that turn, without any lock. `ubicacion`
// null: none. Answers the device state after the accepted reply, which it stores (without any
// `clave` member) and emits as "equipo:estado"; with an empty token, the state at once,
// nothing sent.
comun::Resultado<nlohmann::json> latido_enviar(const std::shared_ptr<equipo::EstadoEquipo>& equipo,
                                               const comun::Ajustes& ajustes, const nlohmann::json& metricas,
                                               const nlohmann::json& ubicacion, const OpcionesLatido& opciones = {});

}  // namespace rk::ondal
