/*
 * Carries out the account's credit operations: charge, reset and the three ways of adding credits.
 * The public functions build the URL and body, and two private senders post them, one per reply
 * shape. Both senders pass the reply through veredicto, so a transport failure and a refusal by
 * the server reach the caller as the same kind of result, told apart by its marks. A coin-acceptor
 * signal is prepared first and sent in a separate call, which lets the settings be read before any
 * blocking work.
 */
#include "ondal/creditos.h"

#include <mutex>
#include <utility>

#include "ondal/direccion_servidor.h"

namespace rk::ondal {
namespace {

using nlohmann::json;

// `ok` decides; a refusal answers the server's text (an empty one too) or the fixed one, and
// is the server's word on the request.
template <class Respuesta>
comun::Resultado<Respuesta> veredicto(comun::Resultado<Respuesta> r, const char* negado) {
  // Passed on untouched, so marks already set on the failure survive; only an `ok` of false gets
  // its mark here.
  if (!r) return r;
  if (!r->ok) {
    // With {"ok":false,"error":""} the text is empty; with {"ok":false} it is `negado`.
    comun::Fallo f{r->error ? *r->error : std::string(negado)};
    f.rechazo = true;
    return f;
  }
  return r;
}

// No Reenvio is given, so servidor_enviar's default applies. That suits only bodies with a
// `solicitud`, as both callers send; a new operation without one belongs in the sender below,
// which takes the policy as an argument.
comun::Resultado<std::int64_t> credito_operacion_enviar(std::string url, const json& cuerpo, const char* negado,
                                                        const OpcionesCliente& opciones) {
  auto r = veredicto(registro_de<RespuestaCredito>(
                         servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones), true),
                     negado);
  if (!r) return r.fallo();
  // Only `ok` is required in the reply, so {"ok":true} alone gives a balance of 0.
  return r->creditos;
}

comun::Resultado<ResultadoCreditos> creditos_operacion_enviar(std::string url, const json& cuerpo, Reenvio reenvio,
                                                              const OpcionesCliente& opciones) {
  auto r = veredicto(registro_de<RespuestaCreditos>(
                         servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones, reenvio), true),
                     kTextoCreditosNegados);
  if (!r) return r.fallo();
  return ResultadoCreditos{r->agregado, r->creditos};
}

}  // namespace

comun::Resultado<std::int64_t> credito_cobrar(const SesionServidor& sesion, std::string_view t,
                                              std::string_view solicitud, const OpcionesCliente& opciones) {
  json cuerpo = {{"solicitud", solicitud}, {"t", t}, {"token", sesion.token}};
  return credito_operacion_enviar(url_api(sesion.servidor, "credito"), cuerpo, kTextoCobroNegado, opciones);
}

comun::Resultado<std::int64_t> creditos_reiniciar(const SesionServidor& sesion, std::string_view solicitud,
                                                  const OpcionesCliente& opciones) {
  json cuerpo = {{"solicitud", solicitud}, {"token", sesion.token}};
  return credito_operacion_enviar(url_api(sesion.servidor, "reiniciar"), cuerpo, kTextoReinicioNegado, opciones);
}

comun::Resultado<ResultadoCreditos> ondal_monedas(comun::AjustesVivos& estado, const OpcionesCliente& opciones) {
  auto s = sesion_servidor_obtener(estado);
  if (!s) return comun::Fallo{s.error()};
  // No request id: a coin the server may have counted is never sent again.
  return creditos_operacion_enviar(url_api(s->servidor, "monedas"), {{"token", s->token}}, Reenvio::si_nunca_salio, opciones);
}

comun::Resultado<ResultadoCreditos> ondal_folio(comun::AjustesVivos& estado, std::string_view code,
                                                const OpcionesCliente& opciones) {
  auto s = sesion_servidor_obtener(estado);
  if (!s) return comun::Fallo{s.error()};
  return creditos_operacion_enviar(url_api(s->servidor, "folio"), {{"code", code}, {"token", s->token}},
                                   Reenvio::si_nunca_salio, opciones);
}

// For example, 0 gives 1, 7 stays 7 and 250 gives 100.
std::uint32_t unidades_acotar(std::uint32_t configuradas) {
  if (configuradas == 0) return 1;
  return configuradas >= 100 ? 100 : configuradas;
}

comun::Resultado<EntradaMonedero> entrada_preparar(comun::AjustesVivos& estado, std::uint8_t canal) {
  auto s = sesion_servidor_obtener(estado);
  if (!s) return comun::Fallo{s.error()};
  std::uint32_t configuradas = 0;
  {
    // Held just while the units are read; the guard also releases it on the early return for an
    // unknown channel.
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    if (canal == 1)
      configuradas = estado.ajustes.teclado.monedero1Unidades;
    else if (canal == 2)
      configuradas = estado.ajustes.teclado.monedero2Unidades;
    else
      return comun::Fallo{kTextoMonederoInvalido};
  }
  // `reenvio` keeps its default, Reenvio::siempre, so a caller that repeats signals by itself must
  // change it before entrada_enviar. The units are fixed at this point: a later change in the
  // settings doesn't alter a prepared signal.
  return EntradaMonedero{std::move(*s), canal, unidades_acotar(configuradas)};
}

comun::Resultado<ResultadoCreditos> entrada_enviar(const EntradaMonedero& entrada, std::string_view solicitud,
                                                   const OpcionesCliente& opciones) {
  // uint8_t is normally a character type, so the cast makes it explicit that the channel goes out
  // as a number.
  json cuerpo = {{"canal", static_cast<unsigned>(entrada.canal)},
                 {"solicitud", solicitud},
                 {"token", entrada.sesion.token},
                 {"unidades", entrada.unidades}};
  // The id is not stored in `entrada`: whoever sends the same signal again must pass the same
  // `solicitud`, or the server sees a new request.
  return creditos_operacion_enviar(url_api(entrada.sesion.servidor, "entrada"), cuerpo, entrada.reenvio, opciones);
}

}  // namespace rk::ondal
