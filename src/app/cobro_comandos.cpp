#include "app/cobro_comandos.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/estados.h"
#include "ondal/anuncios.h"
#include "ondal/cola_pedidos.h"
#include "ondal/creditos.h"
#include "ondal/sesion_servidor.h"
#include "ondal/tarifas.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The asynchronous commands take the session on their worker and wait on the blocking pool.
PasoAsincrono ondal_credito(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [t = a.texto("t"), solicitud = a.texto("solicitud")](const ondal::SesionServidor& s) {
    return Contestacion::de(ondal::credito_cobrar(s, t, solicitud));
  });
}

PasoAsincrono ondal_reiniciar_creditos(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [solicitud = a.texto("solicitud")](const ondal::SesionServidor& s) {
    return Contestacion::de(ondal::creditos_reiniciar(s, solicitud));
  });
}

// A kept coin goes only to the account it was kept under (beside the page's own check): one
// the server may have counted for that account is never paid by another. While its account
// waits after a send with no verdict, it is given back unsent. Only the server's verdict settles
// it: a count, or its refusal (kCodigoMonedaRechazada; the verdict ends its account's wait).
// Anything else leaves it kept (kCodigoMonedaGuardada), behind the others, to be sent again with
// the same id (app/monedas_guardadas.h, point 4): a send the server gave no verdict on
// (sin_veredicto), and one that never reached it or could not even be made.
PasoAsincrono ondal_moneda_teclado(const Argumentos& a, const shell::Llamada&) {
  EstadoApp& app = a.app();
  const std::string& solicitud = a.texto("solicitud");
  const CuentaVinculada cuenta = cuenta_vinculada(app);
  const MonedasGuardadas::Envio envio = app.monedas.envio(solicitud, cuenta);
  const auto de_otra_cuenta = [] {
    return Contestacion::fallo(
        comun::Fallo{.texto = texto_monedas("monedaDeOtraCuenta"), .codigo = kCodigoMonedaDeOtraCuenta});
  };
  // Kept: the guest reads that it counts once the server confirms it.
  const auto guardada = [](bool sin_veredicto) {
    return Contestacion::fallo(comun::Fallo{.texto = texto_monedas("monedaSinRespuesta"),
                                            .sin_veredicto = sin_veredicto,
                                            .codigo = kCodigoMonedaGuardada});
  };
  if (envio == MonedasGuardadas::Envio::otra_cuenta) return de_otra_cuenta();
  // Nothing was sent.
  if (envio == MonedasGuardadas::Envio::en_espera) return guardada(false);
  auto e = ondal::entrada_preparar(app, a.byte("canal"));
  if (!e) {
    // Not sent, so neither counted nor refused: a kept coin stays, and goes again in its turn.
    if (envio == MonedasGuardadas::Envio::enviar && app.monedas.sin_veredicto(solicitud, e.fallo()))
      return guardada(false);
    return Contestacion::fallo(e.fallo());
  }
  // The token that goes out must be the account's just checked: settings saved in between
  // send nothing, and the coin waits for the next take.
  if (!cuenta || cuenta->servidor != e->sesion.servidor || cuenta_vinculada(app) != cuenta) {
    app.monedas.devolver(solicitud);
    return de_otra_cuenta();
  }
  // A kept coin goes once: the keeper sends it again later, and a dead server holds the page's
  // next coin for no more than one attempt.
  if (envio == MonedasGuardadas::Envio::enviar) e->reenvio = ondal::Reenvio::nunca;
  ondal::OpcionesCliente opciones;
  opciones.tiempo_total = app.tiempo_moneda;
  return CuerpoBloqueante([app = a.app_compartido(), e = std::move(*e), solicitud, opciones, cuenta, guardada] {
    auto r = ondal::entrada_enviar(e, solicitud, opciones);
    if (r) {
      app->monedas.respondio(cuenta);
      return Contestacion::de_registro(std::move(r));
    }
    comun::Fallo fallo = r.fallo();
    if (fallo.rechazo) {
      app->monedas.respondio(cuenta);
      fallo.codigo = kCodigoMonedaRechazada;
      return Contestacion::fallo(fallo);
    }
    auto espera = app->monedas.sin_veredicto(solicitud, fallo);
    if (!espera) return Contestacion::fallo(fallo);
    std::fprintf(stderr, "rukcantarel: la moneda %s sigue guardada: %s (%s); va detrás de las demás y la cuenta espera %lld s\n",
                 solicitud.c_str(), fallo.sin_veredicto ? "el servidor no la confirmó" : "no llegó al servidor",
                 fallo.texto.c_str(), static_cast<long long>((espera->count() + 999) / 1000));
    std::fflush(stderr);
    // Kept; sent with no verdict, whether the server counted it is not known until it answers.
    return guardada(fallo.sin_veredicto);
  });
}

// The page says whether its keys are text now: an operator's text field has the focus, or the
// keys card waits for a key. A coin key is then a letter for the page, not a coin.
Contestacion teclas_texto(const Argumentos& a, const shell::Llamada& llamada) {
  if (llamada.shell) llamada.shell->teclas_texto(llamada.ventana, a.booleano("texto"));
  return Contestacion::ok(nullptr);
}

// A coin key that reached the page anyway, handed back: a coin only as a press the main window
// let through to its page, once, at the moment of that press (app/pulsaciones_cedidas.h).
Contestacion moneda_guardar_pagina(const Argumentos& a, const shell::Llamada& llamada) {
  const int canal = a.byte("canal");
  if (canal != 1 && canal != 2) return Contestacion::fallo(ondal::kTextoMonederoInvalido);
  std::optional<PulsacionesCedidas::Reloj::time_point> cuando;
  if (llamada.ventana == "main") cuando = a.app().cedidas.reclamar(canal, PulsacionesCedidas::Reloj::now());
  if (!cuando) {
    std::fprintf(stderr,
                 "rukcantarel: la página devolvió una tecla del monedero %d que la ventana no le dejó pasar; "
                 "no cuenta\n",
                 canal);
    std::fflush(stderr);
  } else {
    moneda_guardar(a.app(), canal, *cuando);
  }
  return Contestacion::ok(nullptr);
}

// The kept coins that this page has not been handed yet, of the account linked now or kept with
// none: [{canal, solicitud, llegada, cuenta: {servidor, usuario} | null, sinCuenta}].
Contestacion monedas_guardadas(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::registro(a.app().monedas.entregar(cuenta_vinculada(a.app())));
}

// What the operator reads of the kept coins: {otrasCuentas: [{servidor, usuario, cuantas}],
// porContar, pendientes, sinGuardar: text | null} (app/monedas_guardadas.h, EstadoMonedas).
Contestacion monedas_estado(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::registro(a.app().monedas.estado(cuenta_vinculada(a.app())));
}

// What the screens that count no coin tell the guest about those waiting: "" when none.
Contestacion monedas_guardadas_aviso(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::ok(aviso_monedas_guardadas(a.app()));
}

PasoAsincrono ondal_tarifas(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [](const ondal::SesionServidor& s) {
    return Contestacion::de_registro(ondal::tarifas_consultar(s));
  });
}

PasoAsincrono ondal_guardar_tarifas(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [t = a.registro<ondal::Tarifas>("tarifas")](const ondal::SesionServidor& s) {
    return Contestacion::de_registro(ondal::tarifas_guardar_enviar(s, t));
  });
}

// Guests' requests: the session is taken on the worker, the request waits on the blocking pool.
PasoAsincrono ondal_cola(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [](const ondal::SesionServidor& s) { return Contestacion::de(ondal::cola_consultar(s)); });
}

// The state is checked before the session, so a bad one needs no account. The report is noted
// before it goes out and stays owed until the server accepts it (ondal/pedidos_entregados.h).
PasoAsincrono ondal_cola_estado(const Argumentos& a, const shell::Llamada&) {
  const std::string& nuevo = a.texto("nuevo");
  if (!ondal::estado_pedido_valido(nuevo)) return Contestacion::fallo(ondal::kTextoEstadoPedidoInvalido);
  return con_sesion(a, [app = a.app_compartido(), id = a.entero("id"), nuevo](const ondal::SesionServidor& s) {
    return Contestacion::de(ondal::pedido_estado_informar(app->pedidos, s, id, nuevo));
  });
}

// The requests of the server in the settings that were played here and whose end the server
// has not yet taken: [{id, estado, informado}]. Needs no account: the list is this PC's.
PasoAsincrono ondal_cola_entregados(const Argumentos& a, const shell::Llamada&) {
  std::shared_ptr<EstadoApp> app = a.app_compartido();
  std::string servidor;
  {
    std::lock_guard<std::mutex> l(app->cerrojo_ajustes);
    servidor = app->ajustes.servidor;
  }
  return CuerpoBloqueante([app, servidor = std::move(servidor)] {
    return Contestacion::ok(ondal::pedidos_entregados_json(app->pedidos, servidor));
  });
}

// Whether the list of requests played here failed to be saved since the last call (true once
// per failure): a restart would not find what this run noted.
PasoAsincrono ondal_cola_sin_guardar(const Argumentos& a, const shell::Llamada&) {
  return CuerpoBloqueante([app = a.app_compartido()] {
    return Contestacion::ok(app->pedidos.sin_guardar_tomar().has_value());
  });
}

PasoAsincrono ondal_anuncios(const Argumentos& a, const shell::Llamada&) {
  return con_sesion(a, [](const ondal::SesionServidor& s) { return Contestacion::de(ondal::anuncios_consultar(s)); });
}

}  // namespace

std::vector<Comando> cobro_comandos(const Proveedores&) {
  return {
      fila_tarea("ondal_credito", {arg::app(), arg::texto("t"), arg::texto("solicitud")}, ondal_credito),
      fila_tarea("ondal_reiniciar_creditos", {arg::app(), arg::texto("solicitud")}, ondal_reiniciar_creditos),
      // Synchronous for the page (one call at a time, in order), but never on the UI thread.
      fila_bloqueante("ondal_monedas", {arg::app()},
                      [](const Argumentos& a, const shell::Llamada&) {
                        return Contestacion::de_registro(ondal::ondal_monedas(a.app()));
                      }),
      fila_bloqueante("ondal_folio", {arg::app(), arg::texto("code")},
                      [](const Argumentos& a, const shell::Llamada&) {
                        return Contestacion::de_registro(ondal::ondal_folio(a.app(), a.texto("code")));
                      }),
      con_codigos(fila_tarea("ondal_moneda_teclado", {arg::app(), arg::byte("canal"), arg::texto("solicitud")},
                             ondal_moneda_teclado),
                  {kCodigoMonedaGuardada, kCodigoMonedaDeOtraCuenta, kCodigoMonedaRechazada}),
      fila_ventana("teclas_texto", {arg::booleano("texto")}, teclas_texto),
      fila_ventana("moneda_guardar", {arg::app(), arg::byte("canal")}, moneda_guardar_pagina),
      fila_ventana("monedas_guardadas", {arg::app()}, monedas_guardadas),
      // The page settled that kept coin: counted or refused by the server, or kept with no account.
      fila_ventana("moneda_guardada_atendida", {arg::app(), arg::texto("solicitud")},
                   [](const Argumentos& a, const shell::Llamada&) {
                     a.app().monedas.atendida(a.texto("solicitud"), cuenta_vinculada(a.app()));
                     return Contestacion::ok(nullptr);
                   }),
      fila_ventana("monedas_guardadas_aviso", {arg::app()}, monedas_guardadas_aviso),
      fila_ventana("monedas_estado", {arg::app()}, monedas_estado),
      // Why the kept coins could not be written, once per failure (null when they could): they
      // count in this run, but a restart would not find them.
      fila_ventana("monedas_sin_guardar", {arg::app()},
                   [](const Argumentos& a, const shell::Llamada&) {
                     auto motivo = a.app().monedas.sin_guardar_tomar();
                     return motivo ? Contestacion::ok(*motivo) : Contestacion::ok(nullptr);
                   }),
      fila_tarea("ondal_tarifas", {arg::app()}, ondal_tarifas),
      fila_tarea("ondal_guardar_tarifas", {arg::app(), arg::registro("tarifas", ondal::tarifas_leer_valor)},
                 ondal_guardar_tarifas),
      fila_tarea("ondal_cola", {arg::app()}, ondal_cola),
      fila_tarea("ondal_cola_estado", {arg::app(), arg::entero("id"), arg::texto("nuevo")}, ondal_cola_estado),
      fila_tarea("ondal_cola_entregados", {arg::app()}, ondal_cola_entregados),
      fila_tarea("ondal_cola_sin_guardar", {arg::app()}, ondal_cola_sin_guardar),
      fila_tarea("ondal_anuncios", {arg::app()}, ondal_anuncios),
  };
}

}  // namespace rk::app
