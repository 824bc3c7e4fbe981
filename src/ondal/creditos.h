#pragma once
// Credits on the account: the charge of one play and the balance reset (answer: the new
// balance), and the three ways in (a coin registered by hand, a voucher, a coin-acceptor
// signal; answer: what was added and the new balance). The server decides every amount;
// nothing is kept here.
//
//   auto s = sesion_servidor_obtener(estado);          // before the blocking pool
//   auto saldo = credito_cobrar(*s, ruta, solicitud);  // blocks on the network
//
// A write with a request id (charge, reset, coin-acceptor signal) is sent again with the
// same id after any failure before a reply; a coin or a voucher carries none, so it goes
// again only when the first attempt never left.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

inline constexpr const char* kTextoCobroNegado = "No se autorizó el cobro.";
inline constexpr const char* kTextoReinicioNegado = "No se autorizó el reinicio.";
inline constexpr const char* kTextoCreditosNegados = "No se autorizó la operación de créditos.";
inline constexpr const char* kTextoMonederoInvalido = "Monedero inválido";

// Reply of the charge and the reset.
struct RespuestaCredito {
  bool ok = false;
  std::optional<std::string> error;
  std::int64_t creditos = 0;
};

inline auto descripcion_json(std::type_identity<RespuestaCredito>) {
  using namespace rk::comun;
  return registro_json<RespuestaCredito>("RespuestaCredito", campo("ok", &RespuestaCredito::ok).requerido(),
                                         campo("error", &RespuestaCredito::error),
                                         campo("creditos", &RespuestaCredito::creditos));
}

// Reply of the coin, the voucher and the coin-acceptor signal.
struct RespuestaCreditos {
  bool ok = false;
  std::optional<std::string> error;
  std::int64_t agregado = 0;
  std::int64_t creditos = 0;
};

inline auto descripcion_json(std::type_identity<RespuestaCreditos>) {
  using namespace rk::comun;
  return registro_json<RespuestaCreditos>("RespuestaCreditos", campo("ok", &RespuestaCreditos::ok).requerido(),
                                          campo("error", &RespuestaCreditos::error),
                                          campo("agregado", &RespuestaCreditos::agregado),
                                          campo("creditos", &RespuestaCreditos::creditos));
}

// What the three ways in answer the page: {agregado, creditos}.
struct ResultadoCreditos {
  std::int64_t agregado = 0;
  std::int64_t creditos = 0;
  bool operator==(const ResultadoCreditos&) const = default;
};

inline auto descripcion_json(std::type_identity<ResultadoCreditos>) {
  using namespace rk::comun;
  return registro_json<ResultadoCreditos>("ResultadoCreditos", campo("agregado", &ResultadoCreditos::agregado),
                                          campo("creditos", &ResultadoCreditos::creditos));
}

// ondal_credito: POST {base}/api/cantarel/credito {solicitud, t, token}; the new balance, the
// server's refusal text or kTextoCobroNegado. `t` and `solicitud` go as given.
comun::Resultado<std::int64_t> credito_cobrar(const SesionServidor& sesion, std::string_view t,
                                              std::string_view solicitud, const OpcionesCliente& opciones = {});
// ondal_reiniciar_creditos: POST {base}/api/cantarel/reiniciar {solicitud, token}.
comun::Resultado<std::int64_t> creditos_reiniciar(const SesionServidor& sesion, std::string_view solicitud,
                                                  const OpcionesCliente& opciones = {});

// ondal_monedas: the session, then POST {base}/api/cantarel/monedas {token}. Blocks.
comun::Resultado<ResultadoCreditos> ondal_monedas(comun::AjustesVivos& estado, const OpcionesCliente& opciones = {});
// ondal_folio: the session, then POST {base}/api/cantarel/folio {code, token}, the code as
// given. Blocks.
comun::Resultado<ResultadoCreditos> ondal_folio(comun::AjustesVivos& estado, std::string_view code,
                                                const OpcionesCliente& opciones = {});

// A coin-acceptor signal ready to send: the session and the coins per signal of its channel.
struct EntradaMonedero {
  SesionServidor sesion;
  std::uint8_t canal = 0;
  std::uint32_t unidades = 1;
  // Reenvio::nunca for a signal the caller sends again later by itself.
  Reenvio reenvio = Reenvio::siempre;
};

// The coins per signal of a channel's setting, bounded to 1..100.
std::uint32_t unidades_acotar(std::uint32_t configuradas);
// The session first (its text whatever the channel), then channel 1 or 2 with its units from
// the settings as stored; any other channel answers kTextoMonederoInvalido. Nothing is sent.
comun::Resultado<EntradaMonedero> entrada_preparar(comun::AjustesVivos& estado, std::uint8_t canal);
// ondal_moneda_teclado: POST {base}/api/cantarel/entrada {canal, solicitud, token, unidades}.
// A failure the server gave no verdict on (comun::Fallo::sin_veredicto: servidor_enviar's, or
// a reply that does not read) may be sent again with the same id; a refusal (`ok` false, a
// status of 400 to 499 but 408 and 429) is the server's word (comun::Fallo::rechazo). Any other
// failure (the request never left) is neither.
comun::Resultado<ResultadoCreditos> entrada_enviar(const EntradaMonedero& entrada, std::string_view solicitud,
                                                   const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
