/*
 * Builds the table that ties each command name to its argument list and handler, for Wi-Fi,
 * quitting and powering off, full screen and the player's saved session. A handler reads its
 * arguments by the names its row declares, so the two must change together. Work that may wait is
 * returned as a `CuerpoBloqueante` or wrapped in `en_bloqueo`, while short answers are given in
 * place. The session rows share the one `SesionGuardada` held by the application's state, and a
 * place is accepted only after the queue it belongs to.
 */
#include "app/sistema_comandos.h"

#include <string>
#include <utility>

#include "app/estados.h"
#include "app/sesion_guardada.h"
#include "comun/proceso.h"
#include "comun/supervisor.h"
#include "red_linux/wifi.h"
#include "sistema/energia.h"
#include "sistema/otras_plataformas.h"
#include "sistema/pantalla_completa.h"

namespace rk::app {

std::vector<Comando> sistema_comandos(const Proveedores&) {
  return {
      // Starting a program waits for its exec (a slow disk): off the UI thread.
      fila_bloqueante("wifi_ajustes_sistema", {},
                      [](const Argumentos&, const shell::Llamada&) { return wifi_ajustes_sistema(); }),
      fila_tarea("wifi_operacion",
                 {arg::app(), arg::texto("accion"), arg::texto_op("ssid"), arg::texto_op("bssid"), arg::texto_op("clave")},
                 wifi_operacion),
      con_codigos(fila_tarea("sistema_accion", {arg::manejador(), arg::texto("accion")}, sistema_accion),
                  {sistema::kCodigoApagadoNoSolicitado}),
      fila_ventana("vuelta_leer", {arg::app()}, vuelta_leer),
      // The queue grows with itself: its changes are read, checked and applied on the blocking pool.
      con_codigos(fila_tarea("reproductor_cola",
                             {arg::app(), arg::entero("desde"), arg::entero("quitar"), arg::entero("antes"),
                              arg::texto("pistas"), arg::booleano("sigue")},
                             en_bloqueo([](const Argumentos& a) {
                               // The braces fill `CambioCola` by position, and its first three
                               // fields are all 64-bit integers, so swapping two would still
                               // compile. With `desde` 2, `quitar` 1 and `antes` 5, sending two
                               // tracks replaces the third one and leaves a queue of 6.
                               return Contestacion::de(a.app().sesion->cola_cambiar(
                                   {a.entero("desde"), a.entero("quitar"), a.entero("antes"), a.booleano("sigue")},
                                   a.texto("pistas")));
                             })),
                  {kCodigoColaGrande}),
      // Memory only: the file is written off this thread (SesionGuardada).
      fila_ventana("reproductor_guardar", {arg::app(), arg::registro("sesion", lugar_leer_valor)}, reproductor_guardar),
      fila_tarea("reproductor_leer", {arg::app()}, en_bloqueo([](const Argumentos& a) {
                   // Written by the session itself: the queue goes as the page sent it.
                   Contestacion c = Contestacion::ok();
                   // With no session to take up the text is "null", so this row needs no branch
                   // for that case.
                   c.texto = a.app().sesion->reproductor_texto();
                   return c;
                 })),
      fila_tarea("ventana_pantalla_completa", {arg::ventana()},
                 [](const Argumentos& a, const shell::Llamada& l) -> PasoAsincrono {
                   // The body may run after this handler has returned, so it captures its own
                   // `shell` and `ventana` rather than referring to `a` and `l`.
                   return CuerpoBloqueante([shell = l.shell, ventana = a.ventana()] {
                     return Contestacion::de(sistema::pantalla_completa_alternar(shell, ventana));
                   });
                 }),
      fila_tarea("permisos_operacion", {arg::texto("accion"), arg::texto_op("permiso")},
                 [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
                   return Contestacion::de(sistema::permisos_responder(a.texto("accion"), a.texto_opcional("permiso")));
                 }),
      fila_tarea("pantallas_inalambricas", {arg::texto("accion"), arg::texto_op("url")},
                 [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
                   return Contestacion::de(sistema::pantallas_responder(a.texto("accion"), a.texto_opcional("url")));
                 }),
      // Nothing to pin on a desktop.
      fila_tarea("dispositivo_kiosco", {arg::booleano("activar")},
                 [](const Argumentos&, const shell::Llamada&) -> PasoAsincrono { return Contestacion::ok(nullptr); }),
  };
}

PasoAsincrono wifi_operacion(const Argumentos& a, const shell::Llamada&) {
  const std::string& accion = a.texto("accion");
  if (!red_linux::wifi_accion_valida(accion)) return Contestacion::fallo(red_linux::kTextoAccionRedInvalida);
  // nmcli may take seconds (a rescan, a 25 s bring-up): everything from the sweep on waits
  // on the blocking pool.
  red_linux::PeticionWifi p{accion, a.texto_opcional("ssid").value_or(""), a.texto_opcional("bssid").value_or(""),
                            a.texto_opcional("clave").value_or("")};
  // An argument the page left out has become "" by now, so from here on an absent `ssid` and an
  // empty one are the same. The request is moved into the body, which must not reach back to `a`.
  return CuerpoBloqueante([carpeta = a.app().carpeta_cache, p = std::move(p)] {
    auto r = red_linux::wifi_operar(carpeta, p);
    return r ? Contestacion::ok(red_linux::estado_wifi_json(*r)) : Contestacion::fallo(r.error());
  });
}

PasoAsincrono sistema_accion(const Argumentos& a, const shell::Llamada&) {
  const std::string& accion = a.texto("accion");
  // The exit is asked for before the answer is built, and the page is still answered with null.
  if (accion == "cerrar") {
    sistema::aplicacion_salir(a.manejador(), 0);
    return Contestacion::ok(nullptr);
  }
  if (accion == "apagar") return CuerpoBloqueante([] { return Contestacion::de(sistema::apagado_solicitar()); });
  return Contestacion::fallo(sistema::kTextoAccionNoPermitida);
}

Contestacion vuelta_leer(const Argumentos& a, const shell::Llamada&) {
  EstadoApp& app = a.app();
  // The test below depends on its order: with no fall to tell, `exchange` is not reached and the
  // flag stays as it was. After a fall the first call gets the old value false and goes on; the
  // second gets true and answers null. Reading and setting in one step keeps two calls from both
  // telling it.
  const auto& vuelta = app.vuelta;
  // Only the first page after the fall says it: a page that comes back later (a lost one)
  // would say again what was already read.
  if (!vuelta || app.vuelta_dicha.exchange(true)) return Contestacion::ok(nullptr);
  // `pantalla` comes from the windows as the fallen run left them, not from the present ones,
  // which may have changed since this run began.
  return Contestacion::ok({{"senal", comun::senal_nombre(vuelta->senal)},
                           {"recientes", vuelta->recientes},
                           {"minutos", comun::Caidas::kVentana.count()},
                           {"pantalla", app.sesion->ventanas_previas().pantalla}});
}

Contestacion reproductor_guardar(const Argumentos& a, const shell::Llamada&) {
  // The row's reader, `lugar_leer_valor`, has already checked fields and ranges; `lugar_poner`
  // then checks the place against the queue, which can still refuse it.
  return Contestacion::de(a.app().sesion->lugar_poner(a.registro<LugarReproductor>("sesion")));
}

Contestacion wifi_ajustes_sistema() {
  // Listed in order of preference, each program with the arguments it is started with.
  static const std::vector<std::pair<const char*, std::vector<std::string>>> paneles = {
      {"nm-connection-editor", {}},
      {"gnome-control-center", {"wifi"}},
      {"systemsettings", {"kcm_networkmanagement"}},
  };
  // The first program that starts ends the search. When none does, the waits for their execs add
  // up, to three at most.
  for (const auto& [programa, argumentos] : paneles)
    if (comun::proceso_desprender(programa, argumentos)) return Contestacion::ok(nullptr);
  return Contestacion::fallo(kTextoSinPanelRedes);
}

}  // namespace rk::app
