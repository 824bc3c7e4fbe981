// The shell's own commands: events, application queries, dialogs, the opener, windows.
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "comun/json_registro.h"
#include "shell/acceso.h"
#include "shell/puente.h"
#include "shell/shell_interno.h"

namespace rk::shell {
namespace {

using nlohmann::json;

// Reads a command's arguments and keeps the first error. After one, later reads come back empty
// and leave the message alone, so a handler reads all it needs and checks `error` once. It holds
// references to the name and the arguments and must not outlive them.
struct Lector {
  const std::string& comando;  // short name, as the shell's texts use it
  const json& args;
  std::string error;

  // A required key that is null counts as missing. An optional one never sets `error`: absent and
  // null both give nullptr.
  const json* valor(const char* clave, bool requerido) {
    if (!error.empty()) return nullptr;
    auto it = args.is_object() ? args.find(clave) : args.end();
    if (!args.is_object() || it == args.end() || (it->is_null() && requerido)) {
      if (requerido) error = texto_args_invalidos(clave, comando, texto_falta_clave(comando, clave));
      return nullptr;
    }
    return it->is_null() ? nullptr : &*it;
  }
  std::string texto(const char* clave) {
    const json* v = valor(clave, true);
    if (!v) return {};
    if (!v->is_string()) {
      error = texto_args_invalidos(clave, comando,
                                   comun::json_tipo_invalido(comun::json_describir(*v), "a string"));
      return {};
    }
    return v->get<std::string>();
  }
};

// One shell command call. `objetivo` is the window a window command acts on: the one named
// by "label", else the caller (the grant was checked against the caller).
struct LlamadaPlugin {
  // The references here are good while the handler runs; `cmd`, for one, is a local of
  // plugin_atender. A handler that answers later copies `r` and whatever else it needs.
  Shell::Impl& impl;
  VentanaNativa& llamante;
  const std::string& clave;  // "plugin:<name>|<command>"
  const std::string& cmd;    // "<command>"
  const json& args;
  const Respuesta& r;
  // Set before the handler runs if its table entry has sobre_ventana; otherwise null, and the
  // handler must not use it.
  VentanaNativa* objetivo = nullptr;
};

// `atender` is a plain function pointer, so the lambdas in the table can capture nothing; what
// they need comes in through LlamadaPlugin.
struct ManejadorPlugin {
  void (*atender)(LlamadaPlugin& l);
  bool sobre_ventana = false;  // needs `objetivo`; "window not found" without it
};

// GDK gives the geometry in scaled units: at scale 2, a monitor it calls 1920 x 1080 is answered
// as 3840 x 2160.
json monitor_json(GdkMonitor* m) {
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  int escala = gdk_monitor_get_scale_factor(m);
  const char* modelo = gdk_monitor_get_model(m);
  // Positions and sizes in physical pixels, as the page's placement code expects.
  return {{"name", modelo ? json(modelo) : json(nullptr)},
          {"position", {{"x", r.x * escala}, {"y", r.y * escala}}},
          {"size", {{"width", r.width * escala}, {"height", r.height * escala}}},
          {"scaleFactor", static_cast<double>(escala)}};
}

// {x, y} or {width, height} inside "value", optionally tagged {type: "Physical"|"Logical"}.
bool par_leer(const json& v, const char* a, const char* b, int escala, int& x, int& y) {
  // GTK works in logical pixels. A physical pair, or one with no tag, is divided by the scale; a
  // logical one is taken as it is. At scale 2 a Physical width of 1600 and a Logical one of 800
  // both give 800.
  const json* p = &v;
  if (v.is_object() && v.contains("Physical")) p = &v["Physical"];
  if (v.is_object() && v.contains("Logical")) {
    p = &v["Logical"];
    // A scale of 1 cancels the division below. The tag can be a key around the pair, as here, or a
    // "type" beside it, as in the next branch.
    escala = 1;
  } else if (v.is_object() && v.value("type", "") == "Logical") {
    escala = 1;
  }
  if (!p->is_object() || !(*p)[a].is_number() || !(*p)[b].is_number()) return false;
  x = static_cast<int>((*p)[a].get<double>() / escala);
  y = static_cast<int>((*p)[b].get<double>() / escala);
  return true;
}

// Answers JSON null when there is no "value", so callers need only check the type. The null is
// static because a reference is returned.
const json& valor_de(const LlamadaPlugin& l) {
  static const json nulo;
  return l.args.is_object() && l.args.contains("value") ? l.args["value"] : nulo;
}

int escala_de(const VentanaNativa& v) { return gtk_widget_get_scale_factor(GTK_WIDGET(v.ventana)); }

json etiquetas_ventanas(const Shell::Impl& impl) {
  json lista = json::array();
  for (const auto& [nombre, v] : impl.ventanas) lista.push_back(nombre);
  return lista;
}

// ---- event ----

void escuchar(LlamadaPlugin& l) {
  // Serves listen and unlisten alike: it checks that "event" is text and answers null, and records
  // no listener.
  Lector lector{l.cmd, l.args, {}};
  lector.texto("event");
  lector.error.empty() ? l.r.resolver(nullptr) : l.r.rechazar(lector.error);
}

void emitir(LlamadaPlugin& l) {
  Lector lector{l.cmd, l.args, {}};
  const bool a_uno = l.cmd == "emit_to";
  std::string destino = a_uno ? lector.texto("target") : std::string();
  std::string evento = lector.texto("event");
  const json* datos = lector.valor("payload", false);
  if (!lector.error.empty()) return l.r.rechazar(lector.error);
  // No payload and a null one are sent the same, as null.
  json carga = datos ? *datos : json(nullptr);
  a_uno ? l.impl.dueno->emitir_a(destino, evento, carga) : l.impl.dueno->emitir(evento, carga);
  l.r.resolver(nullptr);
}

// ---- opener ----

void abrir_url(LlamadaPlugin& l) {
  Lector lector{l.cmd, l.args, {}};
  std::string url = lector.texto("url");
  if (!lector.error.empty()) return l.r.rechazar(lector.error);
  // Checked before the thread exists, so a refused address does not reach the opener.
  if (!opener_url_permitida(url)) return l.r.rechazar(texto_no_permitido(l.clave));
  // Starting the handler waits for its exec; the answer comes back from that thread.
  try {
    // The thread may outlive this call and `l`, so it takes its own copies of the opener, the
    // address and the responder.
    std::thread([abridor = l.impl.abridor, url, r = l.r] {
      abridor->abrir(url) ? r.resolver(nullptr) : r.rechazar("no se pudo abrir " + url);
    }).detach();
  } catch (const std::system_error&) {
    // Reached when the system cannot start a thread: the lambda has not run then, so this is the
    // only answer the page gets.
    l.r.rechazar("no se pudo abrir " + url);
  }
}

// ---- dialog ----

void dialogo_mensaje(LlamadaPlugin& l) {
  Lector lector{l.cmd, l.args, {}};
  std::string texto = lector.texto("message");
  const json* titulo = lector.valor("title", false);
  const json* botones = lector.valor("buttons", false);
  if (!lector.error.empty()) return l.r.rechazar(lector.error);
  // A title or button set of another type is treated as not given: the title goes as "", for which
  // DialogosGtk has its own, and the buttons as "Ok". The responder is copied because the answer
  // comes after this function returns.
  l.impl.dialogos->mensaje(l.llamante.ventana, texto, titulo && titulo->is_string() ? titulo->get<std::string>() : "",
                           botones && botones->is_string() ? botones->get<std::string>() : "Ok",
                           [r = l.r](std::string respuesta) { r.resolver(respuesta); });
}

void dialogo_archivo(LlamadaPlugin& l) {
  Lector lector{l.cmd, l.args, {}};
  // Optional, so reading it cannot fail and no error is checked; options that are not an object
  // count as empty.
  const json* op = lector.valor("options", false);
  json opciones = op && op->is_object() ? *op : json::object();
  auto listo = [r = l.r](json v) { r.resolver(std::move(v)); };
  // A cancelled chooser resolves with null, so the page sees a cancel as an answer and not as a
  // failure.
  l.cmd == "open" ? l.impl.dialogos->abrir(l.llamante.ventana, opciones, listo)
                  : l.impl.dialogos->guardar(l.llamante.ventana, opciones, listo);
}

// ---- webview ----

void crear_ventana_web(LlamadaPlugin& l) {
  Lector lector{l.cmd, l.args, {}};
  std::string etiqueta = lector.texto("label");
  // Required, so `op` is not null once the error check below has passed.
  const json* op = lector.valor("options", true);
  if (!lector.error.empty()) return l.r.rechazar(lector.error);
  if (!op->is_object()) return l.r.rechazar(texto_args_invalidos("options", l.cmd, "invalid type: expected a map"));
  ConfigVentana cfg;
  cfg.etiqueta = etiqueta;
  // The test below refuses a colon anywhere, in a query too, so a page that needs one there must
  // percent-encode it.
  cfg.pagina = op->value("url", "index.html");
  // Only pages of the program itself: an outside address never opens in a window of ours.
  if (cfg.pagina.find(':') != std::string::npos || cfg.pagina.rfind("//", 0) == 0)
    return l.r.rechazar("la dirección de la ventana no es de la aplicación");
  cfg.titulo = op->value("title", l.impl.ctx.nombre);
  cfg.agente_usuario = l.impl.ctx.agente_ventanas_pagina;
  // Sizes are read as doubles since JavaScript numbers may carry a fraction, which the cast drops:
  // 800.5 gives 800.
  cfg.ancho = static_cast<int>(op->value("width", 800.0));
  cfg.alto = static_cast<int>(op->value("height", 600.0));
  // A position counts only as a pair: if x or y is missing or not a number, both stay as
  // ConfigVentana sets them.
  if (op->contains("x") && op->contains("y") && (*op)["x"].is_number() && (*op)["y"].is_number()) {
    cfg.x = static_cast<int>((*op)["x"].get<double>());
    cfg.y = static_cast<int>((*op)["y"].get<double>());
  }
  cfg.centrada = false;
  cfg.decoraciones = op->value("decorations", true);
  cfg.foco = op->value("focus", true);
  cfg.visible = op->value("visible", true);
  cfg.pantalla_completa = op->value("fullscreen", false);
  if (op->contains("backgroundColor") && (*op)["backgroundColor"].is_string()) {
    cfg.color_fondo = (*op)["backgroundColor"].get<std::string>();
  }
  // Commands find a window by its label, so two windows cannot share one. Checked before creating,
  // to give the page this reason and not the general failure below.
  if (l.impl.buscar(etiqueta)) return l.r.rechazar("a webview with label `" + etiqueta + "` already exists");
  if (!l.impl.crear_ventana(cfg)) return l.r.rechazar("no se pudo crear la ventana " + etiqueta);
  l.r.resolver(nullptr);
}

// ---- window ----

void monitor(LlamadaPlugin& l) {
  GdkDisplay* d = gdk_display_get_default();
  // Stays null when the display names no primary monitor, or when the caller's window is not
  // realized and has no GdkWindow; the page then gets null, not an error.
  GdkMonitor* m = nullptr;
  if (l.cmd == "primary_monitor") {
    m = gdk_display_get_primary_monitor(d);
  } else if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(l.llamante.ventana))) {
    m = gdk_display_get_monitor_at_window(d, gw);
  }
  l.r.resolver(m ? monitor_json(m) : json(nullptr));
}

void monitores(LlamadaPlugin& l) {
  json lista = json::array();
  GdkDisplay* d = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) lista.push_back(monitor_json(gdk_display_get_monitor(d, i)));
  l.r.resolver(lista);
}

void poner_pantalla_completa(LlamadaPlugin& l) {
  const json& valor = valor_de(l);
  // Covers a missing value too, which valor_de turns into null; both get the missing-key text.
  if (!valor.is_boolean())
    return l.r.rechazar(texto_args_invalidos("value", l.cmd, texto_falta_clave(l.cmd, "value")));
  Shell::Impl::pantalla_completa_poner(*l.objetivo, valor.get<bool>());
  l.r.resolver(nullptr);
}

void poner_par(LlamadaPlugin& l) {
  // Serves set_position and set_size, which differ in the names of the pair and in the GTK call.
  // The scale is that of the target window, which may be on another monitor than the caller.
  const bool posicion = l.cmd == "set_position";
  int a = 0, b = 0;
  if (!par_leer(valor_de(l), posicion ? "x" : "width", posicion ? "y" : "height", escala_de(*l.objetivo), a, b))
    return l.r.rechazar(texto_args_invalidos("value", l.cmd, "invalid value"));
  posicion ? gtk_window_move(l.objetivo->ventana, a, b) : gtk_window_resize(l.objetivo->ventana, a, b);
  l.r.resolver(nullptr);
}

// Name to handler, as the grants name them. A name missing here is answered with the
// shell's "not found" text by the caller.
const std::unordered_map<std::string_view, ManejadorPlugin>& manejadores() {
  // Built on the first call and kept. The string_view keys point at literals, which last as long
  // as the program. A `true` after the handler sets sobre_ventana, so plugin_atender finds the
  // window first.
  static const std::unordered_map<std::string_view, ManejadorPlugin> tabla = {
      {"plugin:event|listen", {escuchar}},
      {"plugin:event|unlisten", {escuchar}},
      {"plugin:event|emit", {emitir}},
      {"plugin:event|emit_to", {emitir}},

      {"plugin:app|version", {[](LlamadaPlugin& l) { l.r.resolver(l.impl.ctx.version); }}},
      {"plugin:app|name", {[](LlamadaPlugin& l) { l.r.resolver(l.impl.ctx.nombre); }}},
      {"plugin:app|identifier", {[](LlamadaPlugin& l) { l.r.resolver(l.impl.ctx.identificador); }}},
      {"plugin:app|supports_multiple_windows", {[](LlamadaPlugin& l) { l.r.resolver(true); }}},

      {"plugin:opener|open_url", {abrir_url}},

      {"plugin:dialog|message", {dialogo_mensaje}},
      {"plugin:dialog|open", {dialogo_archivo}},
      {"plugin:dialog|save", {dialogo_archivo}},

      {"plugin:webview|create_webview_window", {crear_ventana_web}},
      {"plugin:webview|get_all_webviews", {[](LlamadaPlugin& l) { l.r.resolver(etiquetas_ventanas(l.impl)); }}},

      {"plugin:window|available_monitors", {monitores}},
      {"plugin:window|current_monitor", {monitor}},
      {"plugin:window|primary_monitor", {monitor}},
      {"plugin:window|get_all_windows", {[](LlamadaPlugin& l) { l.r.resolver(etiquetas_ventanas(l.impl)); }}},
      {"plugin:window|close",
       {[](LlamadaPlugin& l) {
          // Asks for the close as a user's click would: delete-event handlers run and may refuse
          // it, so the answer does not prove that the window is gone.
          gtk_window_close(l.objetivo->ventana);
          l.r.resolver(nullptr);
        },
        true}},
      {"plugin:window|set_focus",
       {[](LlamadaPlugin& l) {
          gtk_window_present(l.objetivo->ventana);
          l.r.resolver(nullptr);
        },
        true}},
      {"plugin:window|show",
       {[](LlamadaPlugin& l) {
          // Shows the children too, except the waiting screen, which espera_crear sets apart with
          // no_show_all.
          gtk_widget_show_all(GTK_WIDGET(l.objetivo->ventana));
          l.r.resolver(nullptr);
        },
        true}},
      {"plugin:window|set_fullscreen", {poner_pantalla_completa, true}},
      {"plugin:window|set_position", {poner_par, true}},
      {"plugin:window|set_size", {poner_par, true}},
      {"plugin:window|is_fullscreen",
       {[](LlamadaPlugin& l) { l.r.resolver(Shell::Impl::pantalla_completa_leer(*l.objetivo)); },
        true}},
      {"plugin:window|title",
       {[](LlamadaPlugin& l) {
          const char* titulo = gtk_window_get_title(l.objetivo->ventana);
          l.r.resolver(titulo ? titulo : "");
        },
        true}},
      {"plugin:window|scale_factor",
       {[](LlamadaPlugin& l) { l.r.resolver(static_cast<double>(escala_de(*l.objetivo))); }, true}},
  };
  return tabla;
}

}  // namespace

// False means that no command has this name and nothing was answered, so the caller must answer.
// With true the answer is the handler's business, at once or later through a copy of `r`.
bool plugin_atender(Shell::Impl& impl, VentanaNativa& llamante, const std::string& clave, const json& args,
                    const Respuesta& r) {
  const auto& tabla = manejadores();
  auto it = tabla.find(clave);
  if (it == tabla.end()) return false;
  // The names in the table all have a bar, so it is found here: "plugin:window|set_size" gives
  // "set_size".
  const std::string cmd = clave.substr(clave.find('|') + 1);
  LlamadaPlugin l{impl, llamante, clave, cmd, args, r};
  if (it->second.sobre_ventana) {
    std::string etiqueta = llamante.etiqueta;
    // A label that is not text is ignored, and the command then acts on the caller's own window.
    if (args.is_object() && args.contains("label") && args["label"].is_string()) etiqueta = args["label"];
    l.objetivo = impl.buscar(etiqueta);
    if (!l.objetivo) {
      r.rechazar("window not found");
      return true;
    }
  }
  it->second.atender(l);
  return true;
}

}  // namespace rk::shell
