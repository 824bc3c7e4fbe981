/*
 * Connects the panel's commands to the functions of ondal that do the work. The table at the end
 * pairs each command name with its arguments and its handler; a handler reads those arguments by
 * name, makes one call and turns the result into a Contestacion. Nothing is kept here between
 * calls: what the commands share is the EstadoApp that a.app() gives. The devices command alone
 * splits its work in two steps.
 */
#include "app/panel_comandos.h"

#include "app/estados.h"
#include "ondal/bloqueadas.h"
#include "ondal/comandos_remotos.h"
#include "ondal/control_bar.h"
#include "ondal/favoritos.h"
#include "ondal/historial.h"

namespace rk::app {
namespace {

Contestacion ondal_control(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de_registro(ondal::ondal_control(a.app()));
}

Contestacion ondal_guardar_control(const Argumentos& a, const shell::Llamada&) {
  // Filled by position, so this order has to follow the order of the fields in ControlBar. The two
  // booleans side by side would swap without any compile error.
  ondal::ControlBar control{a.texto("anuncio"), a.booleano("anuncioActivo"), a.booleano("mantenimiento"),
                            a.entero("umbralBajo")};
  return Contestacion::de_registro(ondal::ondal_guardar_control(a.app(), control));
}

Contestacion ondal_historial(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de_registro(ondal::ondal_historial(a.app(), a.texto("periodo"), a.texto("orden")));
}

Contestacion ondal_bloquear(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de_registro(ondal::ondal_bloquear(a.app(), a.texto("title")));
}

Contestacion ondal_desbloquear(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de_registro(ondal::ondal_desbloquear(a.app(), a.entero("id")));
}

// The session is the one optional argument among these commands; an absent one is handed on as
// such, for ondal_comando to deal with.
Contestacion ondal_comando(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de(
      ondal::ondal_comando(a.app(), a.texto("command"), a.entero("value"), a.texto_opcional("sesion")));
}

Contestacion ondal_favorito(const Argumentos& a, const shell::Llamada&) {
  return Contestacion::de_registro(ondal::ondal_favorito(a.app(), a.texto("path")));
}

// The session is read on the worker; only the request goes to the blocking pool.
PasoAsincrono ondal_equipos(const Argumentos& a, const shell::Llamada&) {
  auto url = ondal::equipos_url(a.app());
  // A failure to get the address is answered here, and no blocking task is made for it.
  if (!url) return Contestacion::fallo(url.error());
  // The closure owns a copy of the address, because it runs after this function has returned and
  // its locals are gone.
  return CuerpoBloqueante([url = *url] {
    return Contestacion::de(ondal::ondal_equipos(url));
  });
}

}  // namespace

// Each row repeats the argument names its handler reads, such as "umbralBajo", so renaming one
// means changing both places. fila_bloqueante takes handlers that return their answer directly;
// fila_tarea takes the one that may return a body to run later.
std::vector<Comando> panel_comandos(const Proveedores&) {
  return {
      fila_bloqueante("ondal_control", {arg::app()}, ondal_control),
      fila_bloqueante("ondal_guardar_control",
                      {arg::app(), arg::texto("anuncio"), arg::booleano("anuncioActivo"),
                       arg::booleano("mantenimiento"), arg::entero("umbralBajo")},
                      ondal_guardar_control),
      fila_bloqueante("ondal_historial", {arg::app(), arg::texto("periodo"), arg::texto("orden")}, ondal_historial),
      fila_bloqueante("ondal_bloquear", {arg::app(), arg::texto("title")}, ondal_bloquear),
      fila_bloqueante("ondal_desbloquear", {arg::app(), arg::entero("id")}, ondal_desbloquear),
      fila_bloqueante("ondal_comando",
                      {arg::app(), arg::texto("command"), arg::entero("value"), arg::texto_op("sesion")},
                      ondal_comando),
      fila_bloqueante("ondal_favorito", {arg::app(), arg::texto("path")}, ondal_favorito),
      fila_tarea("ondal_equipos", {arg::app()}, ondal_equipos),
  };
}

}  // namespace rk::app
