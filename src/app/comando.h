#pragma once
// One row of the command table: name, parameters, where its body runs and handler. Each
// subsystem writes its rows in app/<subsistema>_comandos.cpp with the helpers below, one per
// kind of row, each named after what it promises:
//
//   fila_ventana("stream_base", {}, stream_base)         // window's thread: at once, never waits
//   fila_bloqueante("ondal_folio", {arg::app(), arg::texto("code")}, folio)  // may wait; in order
//   fila_tarea("catalogo_local", {...}, catalogo_local)  // asynchronous
#include <any>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "app/argumentos.h"
#include "app/contestacion.h"
#include "shell/comandos.h"

namespace rk::ondal {
struct SesionServidor;
}

namespace rk::app {

// Where a row's body runs, and so whether it may wait.
enum class Hilo {
  // On the window's thread, answered before the call returns: memory only, it never waits.
  // The HTTP client, the process runner and the durable writers refuse to run there
  // (comun/hilo_ventana.h).
  ventana,
  // On the blocking pool, so its body may wait: on the network, a system program or the disk
  // (a flush, a folder on a stalled mount). Synchronous for the page (one call at a time,
  // answers in arrival order); the arguments are read on the window's thread.
  bloqueante,
  // Asynchronous: arguments and body on a worker, which answers at once or hands a blocking
  // part to the blocking pool.
  tarea,
};

// How the page sees a command: synchronous ones answer one call at a time, in order.
enum class Modo { sincrono, asincrono };

// Body of a Hilo::ventana or Hilo::bloqueante row.
using CuerpoSincrono = std::function<Contestacion(const Argumentos&, const shell::Llamada&)>;
// Blocking part of an asynchronous command: runs on the blocking pool.
using CuerpoBloqueante = std::function<Contestacion()>;
// Body of an asynchronous command: runs on a worker after its arguments are read and answers
// at once, or hands its blocking part over.
using PasoAsincrono = std::variant<Contestacion, CuerpoBloqueante>;
using CuerpoAsincrono = std::function<PasoAsincrono(const Argumentos&, const shell::Llamada&)>;

struct Comando {
  std::string nombre;
  Hilo hilo = Hilo::ventana;
  std::vector<Parametro> parametros;
  CuerpoSincrono sincrono;    // Hilo::ventana and Hilo::bloqueante
  CuerpoAsincrono asincrono;  // Hilo::tarea
  // The command's own sentence when its body is dropped by a shutdown before it ran; else
  // "task {} was cancelled".
  std::string texto_cancelado;
  std::function<void(const Argumentos&)> al_cancelar;
  // The codes of the failures the page acts on (comun::Fallo::codigo) that this command answers:
  // only these reach the page, and the table written for the page's checks lists them. Every
  // row starts with codigos_comunes().
  std::vector<std::string> codigos;

  Modo modo() const { return hilo == Hilo::tarea ? Modo::asincrono : Modo::sincrono; }
};

Comando fila_ventana(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo);
Comando fila_bloqueante(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo);
Comando fila_tarea(const char* nombre, std::vector<Parametro> parametros, CuerpoAsincrono cuerpo);

// The codes every row answers: those the account-server client gives a failure of any request
// (ondal/cliente_servidor.h), declared once here rather than on each row that reaches the server.
const std::vector<std::string>& codigos_comunes();

// The row, answering the page these codes of its failures too (Comando::codigos).
Comando con_codigos(Comando fila, std::vector<std::string> codigos);

// An asynchronous body that runs whole on the blocking pool (its arguments are copied there).
CuerpoAsincrono en_bloqueo(std::function<Contestacion(const Argumentos&)> cuerpo);

// The step of an asynchronous row that talks to the account server: the session is taken from
// the row's `estado` on the worker (no account answers at once), then `cuerpo` runs with it on
// the blocking pool. What else `cuerpo` needs it captures by value.
PasoAsincrono con_sesion(const Argumentos& a, std::function<Contestacion(const ondal::SesionServidor&)> cuerpo);

// The parameters of a row, in reading order.
namespace arg {
inline Parametro app() { return {"estado", Tipo::app}; }
inline Parametro upd() { return {"estado", Tipo::upd}; }
inline Parametro ventana() { return {"ventana", Tipo::ventana}; }
inline Parametro manejador() { return {"app", Tipo::manejador}; }
inline Parametro texto(const char* k) { return {k, Tipo::texto}; }
inline Parametro texto_op(const char* k) { return {k, Tipo::texto, true}; }
inline Parametro booleano(const char* k) { return {k, Tipo::booleano}; }
inline Parametro booleano_op(const char* k) { return {k, Tipo::booleano, true}; }
inline Parametro entero(const char* k) { return {k, Tipo::entero}; }
inline Parametro byte(const char* k) { return {k, Tipo::byte}; }
inline Parametro textos(const char* k) { return {k, Tipo::textos}; }
inline Parametro json(const char* k) { return {k, Tipo::json}; }
inline Parametro json_op(const char* k) { return {k, Tipo::json, true}; }
inline Parametro canal(const char* k) { return {k, Tipo::canal}; }
// A record read by its own reader, `leer(json) -> comun::Resultado<Record>`; a refusal is the
// reader's error text.
template <class Lector>
Parametro registro(const char* k, Lector leer) {
  return {k, Tipo::registro, false, [leer](const nlohmann::json& v) -> comun::Resultado<std::any> {
            auto r = leer(v);
            if (!r) return r.fallo();
            return std::any(std::move(r).valor());
          }};
}
}  // namespace arg

}  // namespace rk::app
