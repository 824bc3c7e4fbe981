#include "app/comando.h"

#include <utility>

namespace rk::app {
namespace {

using Firma = Contestacion (*)(const Argumentos&, const shell::Llamada&);

template <class Cuerpo>
bool es_no_disponible(const Cuerpo& c) {
  const Firma* f = c.template target<Firma>();
  return f && *f == &no_disponible;
}

Comando fila(const char* nombre, Hilo hilo, std::vector<Parametro> parametros) {
  Comando c;
  c.nombre = nombre;
  c.hilo = hilo;
  c.parametros = std::move(parametros);
  return c;
}

}  // namespace

Contestacion no_disponible(const Argumentos&, const shell::Llamada&) { return Contestacion::fallo(kTextoNoDisponible); }

bool Comando::disponible() const {
  return hilo == Hilo::tarea ? !es_no_disponible(asincrono) : !es_no_disponible(sincrono);
}

Comando fila_ui(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo) {
  Comando c = fila(nombre, Hilo::ui, std::move(parametros));
  c.sincrono = cuerpo ? std::move(cuerpo) : no_disponible;
  return c;
}

Comando fila_red(const char* nombre, std::vector<Parametro> parametros, CuerpoSincrono cuerpo) {
  Comando c = fila(nombre, Hilo::red, std::move(parametros));
  c.sincrono = cuerpo ? std::move(cuerpo) : no_disponible;
  return c;
}

Comando fila_tarea(const char* nombre, std::vector<Parametro> parametros, CuerpoAsincrono cuerpo) {
  Comando c = fila(nombre, Hilo::tarea, std::move(parametros));
  c.asincrono = cuerpo ? std::move(cuerpo) : no_disponible;
  return c;
}

CuerpoAsincrono en_bloqueo(std::function<Contestacion(const Argumentos&)> cuerpo) {
  return [cuerpo = std::move(cuerpo)](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return CuerpoBloqueante([cuerpo, a] { return cuerpo(a); });
  };
}

}  // namespace rk::app
