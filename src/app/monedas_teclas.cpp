// Point 1 of app/monedas_guardadas.h: which key is a coin's, and what the main window does with
// each key before its page sees it.
#include <mutex>
#include <string_view>

#include "app/estados.h"
#include "app/monedas_guardadas.h"
#include "app/pulsaciones_cedidas.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The actions ahead of the coin acceptors in the page's table of actions
// (web/src/teclado/acciones.ts, read in order by accionDeTecla in teclas.ts), with their default keys: a key that one of
// them has is theirs, whatever a record written by hand gives the acceptors. A page test
// (web/src/teclado/accionesVentana.test.ts) reads this table and names the action that
// differs from the page's.
struct AccionPrevia {
  const char* id;
  const char* tecla;  // none: no default key
};
constexpr AccionPrevia kAntesDeLosMonederos[] = {
    {"subir", "ArrowUp"},     {"bajar", "ArrowDown"},    {"izquierda", "ArrowLeft"},
    {"derecha", "ArrowRight"}, {"aceptar", "Enter"},     {"genero", "KeyG"},
    {"abecedario", "KeyA"},   {"buscar", "KeyF"},        {"siguiente", "KeyN"},
    {"pausa", "Space"},       {"reproducir", "KeyP"},    {"vip", "KeyV"},
    {"encolar", "KeyQ"},      {"comprar", nullptr},      {"volumenSubir", "Equal"},
    {"volumenBajar", "Minus"}, {"silencio", nullptr},    {"pantallaCompleta", "F11"},
    {"cola", "KeyL"},         {"ranking", "KeyR"},       {"monedero1", nullptr},
    {"monedero2", nullptr},
};

// An assignment of the action when the record has one (null: no key), else its default key.
bool es_su_tecla(const comun::Teclado& teclado, const AccionPrevia& accion, std::string_view combinacion) {
  auto it = teclado.asignaciones.find(accion.id);
  if (it != teclado.asignaciones.end()) return it->second && *it->second == combinacion;
  return accion.tecla && combinacion == accion.tecla;
}

}  // namespace

int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion) {
  if (combinacion.empty() || combinacion == "KeyM" || !teclado.habilitado) return 0;
  for (const AccionPrevia& a : kAntesDeLosMonederos) {
    if (!es_su_tecla(teclado, a, combinacion)) continue;
    const std::string_view id = a.id;
    return id == "monedero1" ? 1 : id == "monedero2" ? 2 : 0;
  }
  return 0;
}

DestinoTecla destino_tecla(const comun::Teclado& teclado, std::string_view combinacion, bool repetida, bool texto) {
  // The page may name a key the window cannot, and take it for a coin acceptor's: its press is
  // let through and noted, so the page can hand it back.
  if (combinacion.empty()) return {.cedida = repetida ? 0 : kCanalSinNombre};
  const int canal = canal_monedero(teclado, combinacion);
  if (canal == 0) return {};
  if (texto) return {.cedida = repetida ? 0 : canal};
  // A bounce is kept from the page too, and so is every repeat of a held key: the acceptor's
  // key is never anything else, and a page that never saw it pressed would take a repeat for a
  // new press.
  return {.ventana = true, .moneda = repetida ? 0 : canal};
}

shell::TeclasVentana teclas_ventana_monedero() {
  shell::TeclasVentana t;
  t.pagina_ida = [](shell::Shell& shell, const std::string& ventana) {
    if (ventana != "main") return;
    if (auto app = shell.estado<EstadoApp>()) {
      app->monedas.pagina_perdida();
      app->cedidas.olvidar();
    }
  };
  t.tecla = [](shell::Shell& shell, const std::string& ventana, const shell::TeclaVentana& tecla) {
    if (ventana != "main") return false;
    auto app = shell.estado<EstadoApp>();
    if (!app) return false;
    comun::Teclado teclado;
    {
      std::lock_guard<std::mutex> l(app->cerrojo_ajustes);
      teclado = app->ajustes.teclado;
    }
    const DestinoTecla d = destino_tecla(teclado, tecla.combinacion, tecla.repetida, tecla.texto);
    if (d.cedida) app->cedidas.cedida(d.cedida, tecla.cuando);
    if (d.moneda) moneda_guardar(*app, d.moneda, tecla.cuando);
    return d.ventana;
  };
  return t;
}

}  // namespace rk::app
