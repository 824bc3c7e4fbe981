/*
 * Finds the row of a page command by name, reads its arguments and runs its body in one of three
 * ways: directly on the calling thread, queued on the row's own Serie, or inside a task that may
 * hand the rest to the blocking pool. Whatever a body returns goes through responder, while
 * unreadable arguments and cancelled calls are rejected directly. tabla_ and series_ share one
 * index, which por_largo_ stores grouped by name length. Rows are held by shared pointer, so
 * queued work keeps the row it started with.
 */
#include "app/despachador.h"

#include <algorithm>
#include <cstdlib>

#include "actualizaciones/estado_actualizador.h"
#include "app/estados.h"
#include "portadas/servicio_portadas.h"
#include "shell/shell.h"
#include "stream/servidor_medios.h"

namespace rk::app {
namespace {

// A failure's code reaches the page only when the command's row names it: the table the page's
// checks read lists every code the page can get.
bool codigo_de_la_fila(const Comando& c, const std::string& codigo) {
  return !codigo.empty() && std::find(c.codigos.begin(), c.codigos.end(), codigo) != c.codigos.end();
}

void responder(const Comando& c, const shell::Respuesta& r, Contestacion contestacion) {
  // The order decides: text wins over a value, and a value over an error. A code the row doesn't
  // list is dropped, but the error text and the sin_veredicto mark still reach the page.
  if (contestacion.texto)
    r.resolver_texto(std::move(*contestacion.texto));
  else if (contestacion.es_ok())
    r.resolver(std::move(*contestacion.valor));
  else if (codigo_de_la_fila(c, contestacion.codigo))
    r.rechazar_con_codigo(std::move(contestacion.error), std::move(contestacion.codigo), contestacion.sin_veredicto);
  else if (contestacion.sin_veredicto)
    r.rechazar_sin_veredicto(std::move(contestacion.error));
  else
    r.rechazar(std::move(contestacion.error));
}

// What a call dropped before its body ran answers: the command's own sentence, or the
// runtime's numbered one.
std::string texto_cancelado_de(const Comando& c, std::uint64_t numero) {
  return c.texto_cancelado.empty() ? "task " + std::to_string(numero) + " was cancelled" : c.texto_cancelado;
}

}  // namespace

// opciones is copied, not moved, because the other argument reads opciones.proveedores and the
// order of evaluation isn't fixed.
Despachador::Despachador(OpcionesDespacho opciones)
    : Despachador(opciones, comandos_tabla(opciones.proveedores)) {}

Despachador::Despachador(OpcionesDespacho opciones, std::vector<Comando> tabla) : opciones_(std::move(opciones)) {
  for (auto& c : tabla) {
    std::size_t largo = c.nombre.size();
    if (largo < 6 || largo > 25) std::abort();  // the lookup below could never find it
    // The index is taken before the push, so it is the new row's position; "equipo_estado", 13
    // bytes long, lands in por_largo_[13].
    por_largo_[largo].push_back(tabla_.size());
    tabla_.push_back(std::make_shared<Comando>(std::move(c)));
    series_.push_back(std::make_shared<Serie>());
  }
}

// Entries are replaced, never changed in place: a call already running keeps its own.
template <class Cambio>
void Despachador::reemplazar(const std::string& nombre, Cambio cambiar) {
  // An unknown name changes nothing. The name and position of a row must stay as they are, since
  // por_largo_ and series_ are not rebuilt.
  for (auto& e : tabla_)
    if (e->nombre == nombre) {
      auto nuevo = std::make_shared<Comando>(*e);
      cambiar(*nuevo);
      e = nuevo;
    }
}

void Despachador::cuerpo(const std::string& nombre, CuerpoSincrono c) {
  reemplazar(nombre, [&](Comando& nuevo) {
    if (nuevo.hilo == Hilo::tarea) std::abort();  // an asynchronous row would never run it
    nuevo.sincrono = std::move(c);
  });
}

void Despachador::cuerpo(const std::string& nombre, CuerpoAsincrono c) {
  reemplazar(nombre, [&](Comando& nuevo) {
    if (nuevo.hilo != Hilo::tarea) std::abort();
    nuevo.asincrono = std::move(c);
  });
}

int Despachador::buscar(const std::string& nombre) const {
  // Names run from 6 to 25 bytes; anything else is not compared at all.
  if (nombre.size() < 6 || nombre.size() > 25) return -1;
  // The length check above also keeps this index within the array's 26 entries.
  for (std::size_t i : por_largo_[nombre.size()])
    if (tabla_[i]->nombre == nombre) return static_cast<int>(i);
  return -1;
}

Tareas& Despachador::tareas() const { return opciones_.tareas ? *opciones_.tareas : Tareas::global(); }

bool Despachador::despachar(shell::Llamada llamada) const {
  const int i = buscar(llamada.comando);
  if (i < 0) return false;
  std::shared_ptr<const Comando> c = tabla_[static_cast<std::size_t>(i)];
  // Task rows leave before the arguments are read, because asincrono reads them inside the task.
  if (c->hilo == Hilo::tarea) {
    asincrono(std::move(c), std::move(llamada));
    return true;
  }
  auto a = argumentos_leer(c->nombre, c->parametros, llamada, opciones_.proveedores);
  if (!a) {
    llamada.respuesta.rechazar(a.error());
    return true;
  }
  if (c->hilo == Hilo::bloqueante) {
    Tareas& t = tareas();
    // A number is drawn even when the row has its own sentence, which then goes unused.
    std::string texto_cancelado = texto_cancelado_de(*c, t.numero_nuevo());
    auto args = std::make_shared<Argumentos>(std::move(a).valor());
    // Copied before llamada is moved into the work closure, so the cancel closure can still
    // answer.
    shell::Respuesta r = llamada.respuesta;
    series_[static_cast<std::size_t>(i)]->encolar(
        t, [c, args, llamada = std::move(llamada)] { responder(*c, llamada.respuesta, c->sincrono(*args, llamada)); },
        [r, texto_cancelado] { r.rechazar(texto_cancelado); });
    return true;
  }
  // The body runs to its end here, so the page is answered before despachar returns.
  responder(*c, llamada.respuesta, c->sincrono(*a, llamada));
  return true;
}

void Despachador::asincrono(std::shared_ptr<const Comando> c, shell::Llamada llamada) const {
  Tareas& tareas = this->tareas();
  std::string texto_cancelado = texto_cancelado_de(*c, tareas.numero_nuevo());
  shell::Respuesta respuesta = llamada.respuesta;
  // The task gets its own copy of the providers and captures no `this`; the Tareas object,
  // captured by reference, must outlive it.
  auto proveedores_copia = std::make_shared<Proveedores>(opciones_.proveedores);

  tareas.lanzar(
      [c, llamada = std::move(llamada), proveedores_copia, &tareas, texto_cancelado]() {
        auto leidos = argumentos_leer(c->nombre, c->parametros, llamada, *proveedores_copia);
        if (!leidos) {
          llamada.respuesta.rechazar(leidos.error());
          return;
        }
        auto a = std::make_shared<Argumentos>(std::move(leidos).valor());
        auto paso = c->asincrono(*a, llamada);
        // A body may answer at once, as when an import finds no settings folder; otherwise it
        // returns the blocking part.
        if (auto* listo = std::get_if<Contestacion>(&paso)) {
          responder(*c, llamada.respuesta, std::move(*listo));
          return;
        }
        auto cuerpo = std::get<CuerpoBloqueante>(std::move(paso));
        shell::Respuesta r = llamada.respuesta;
        // The blocking part receives no arguments, so it must own what it uses, as equipo_latido
        // does with its copied settings.
        tareas.bloquear([c, cuerpo = std::move(cuerpo), r]() { responder(*c, r, cuerpo()); },
                        [c, a, r, texto_cancelado]() {
                          // The row's hook runs before the rejection, with the arguments kept
                          // alive by `a`.
                          if (c->al_cancelar) c->al_cancelar(*a);
                          r.rechazar(texto_cancelado);
                        });
      },
      [respuesta, texto_cancelado]() { respuesta.rechazar(texto_cancelado); });
}

Proveedores proveedores_programa() {
  Proveedores p;
  p.estado_app = [](const shell::Llamada& l) {
    return l.shell ? l.shell->estado<EstadoApp>() : nullptr;
  };
  p.estado_actualizador = [](const shell::Llamada& l) {
    return l.shell ? l.shell->estado<EstadoActualizador>() : nullptr;
  };
  p.canal = [](const shell::Llamada& l, const nlohmann::json& valor, std::string_view clave,
               std::string_view comando) -> comun::Resultado<shell::Canal> {
    if (!l.shell) std::abort();  // program calls always come through the shell
    return l.shell->canal(l.ventana, valor, clave, comando);
  };
  p.medios_base = [] { return stream::url_base_local(); };
  p.portadas_servicio = [](const shell::Llamada& l) {
    return l.shell ? l.shell->estado<portadas::ServicioPortadas>() : nullptr;
  };
  return p;
}

bool comando_despachar(shell::Llamada llamada) {
  // Built once, on the first call, and never destroyed, so it stays valid for threads still
  // running at exit.
  static const Despachador* global = new Despachador(OpcionesDespacho{proveedores_programa(), nullptr});
  return global->despachar(std::move(llamada));
}

}  // namespace rk::app
