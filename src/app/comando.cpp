/*
 * Builds rows of the command table and wraps the bodies of asynchronous ones. A row gets its
 * thread, parameters and common failure codes first, then one body: synchronous for window and
 * blocking rows, asynchronous for task rows. The wrappers return a step that is either an
 * immediate answer or a closure for the blocking pool.
 */
#include "app/comando.h"

#include <utility>

#include "app/estados.h"
#include "ondal/cliente_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::app {
namespace {

Comando fila(const char* nombre, Hilo hilo, std::vector<Parametro> parametros) {
  Comando c;
  c.nombre = nombre;
  c.hilo = hilo;
  c.parametros = std::move(parametros);
  c.codigos = codigos_comunes();
  return c;
}

}  // namespace

Comando fila_ventana(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo) {
  Comando c = fila(nombre, Hilo::ventana, std::move(parametros));
  c.sincrono = std::move(cuerpo);
  return c;
}

Comando fila_bloqueante(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo) {
  Comando c = fila(nombre, Hilo::bloqueante, std::move(parametros));
  c.sincrono = std::move(cuerpo);
  return c;
}

Comando fila_tarea(const char* nombre, std::vector<Parametro> parametros, CuerpoAsincrono cuerpo) {
  Comando c = fila(nombre, Hilo::tarea, std::move(parametros));
  c.asincrono = std::move(cuerpo);
  return c;
}

const std::vector<std::string>& codigos_comunes() {
  static const std::vector<std::string> codigos{ondal::kCodigoSinConexion, ondal::kCodigoRespuestaInesperada,
                                                ondal::kCodigoEquipoBloqueado};
  return codigos;
}

// Appends to the row's codes, so the common ones stay first; repeated codes are not removed.
Comando con_codigos(Comando fila, std::vector<std::string> codigos) {
  fila.codigos.insert(fila.codigos.end(), codigos.begin(), codigos.end());
  return fila;
}

CuerpoAsincrono en_bloqueo(std::function<Contestacion(const Argumentos&)> cuerpo) {
  // The inner closure copies the body and the arguments, because it runs after this call has
  // returned and its references may be gone.
  return [cuerpo = std::move(cuerpo)](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return CuerpoBloqueante([cuerpo, a] { return cuerpo(a); });
  };
}

PasoAsincrono con_sesion(const Argumentos& a, std::function<Contestacion(const ondal::SesionServidor&)> cuerpo) {
  auto s = ondal::sesion_servidor_obtener(a.app());
  if (!s) return Contestacion::fallo(s.error());
  return CuerpoBloqueante([s = std::move(*s), cuerpo = std::move(cuerpo)] { return cuerpo(s); });
}

}  // namespace rk::app
