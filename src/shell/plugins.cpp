// The shell's own commands: events, application queries, dialogs, the opener, windows.
#include <string>

#include "comun/json_registro.h"
#include "shell/acceso.h"
#include "shell/puente.h"
#include "shell/shell_interno.h"

namespace rk::shell {
namespace {

using nlohmann::json;

struct Lector {
  const std::string& comando;  // short name, as the shell's texts use it
  const json& args;
  std::string error;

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

std::string nombre_corto(const std::string& clave) { return clave.substr(clave.find('|') + 1); }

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
  const json* p = &v;
  if (v.is_object() && v.contains("Physical")) p = &v["Physical"];
  if (v.is_object() && v.contains("Logical")) {
    p = &v["Logical"];
    escala = 1;
  } else if (v.is_object() && v.value("type", "") == "Logical") {
    escala = 1;
  }
  if (!p->is_object() || !(*p)[a].is_number() || !(*p)[b].is_number()) return false;
  x = static_cast<int>((*p)[a].get<double>() / escala);
  y = static_cast<int>((*p)[b].get<double>() / escala);
  return true;
}

bool atender_ventana(Shell::Impl& impl, VentanaNativa& llamante, const std::string& cmd,
                     const json& args, const Respuesta& r) {
  if (cmd == "available_monitors") {
    json lista = json::array();
    GdkDisplay* d = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) lista.push_back(monitor_json(gdk_display_get_monitor(d, i)));
    r.resolver(lista);
    return true;
  }
  if (cmd == "current_monitor" || cmd == "primary_monitor") {
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = nullptr;
    if (cmd == "primary_monitor") {
      m = gdk_display_get_primary_monitor(d);
    } else if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(llamante.ventana))) {
      m = gdk_display_get_monitor_at_window(d, gw);
    }
    r.resolver(m ? monitor_json(m) : json(nullptr));
    return true;
  }
  if (cmd == "get_all_windows") {
    json lista = json::array();
    for (auto& [nombre, v] : impl.ventanas) lista.push_back(nombre);
    r.resolver(lista);
    return true;
  }
  static const char* const conocidos[] = {"close", "set_focus", "set_fullscreen", "set_position",
                                          "set_size", "show", "is_fullscreen", "title", "scale_factor"};
  bool conocido = false;
  for (const char* c : conocidos) conocido = conocido || cmd == c;
  if (!conocido) return false;

  // The target defaults to the caller; the grant was checked against the caller.
  std::string etiqueta = llamante.etiqueta;
  if (args.is_object() && args.contains("label") && args["label"].is_string()) etiqueta = args["label"];
  VentanaNativa* v = impl.buscar(etiqueta);
  if (!v) {
    r.rechazar("window not found");
    return true;
  }
  int escala = gtk_widget_get_scale_factor(GTK_WIDGET(v->ventana));
  const json& valor = args.is_object() && args.contains("value") ? args["value"] : json(nullptr);
  if (cmd == "close") {
    gtk_window_close(v->ventana);
  } else if (cmd == "set_focus") {
    gtk_window_present(v->ventana);
  } else if (cmd == "show") {
    gtk_widget_show_all(GTK_WIDGET(v->ventana));
  } else if (cmd == "set_fullscreen") {
    if (!valor.is_boolean()) {
      r.rechazar(texto_args_invalidos("value", cmd, texto_falta_clave(cmd, "value")));
      return true;
    }
    valor.get<bool>() ? gtk_window_fullscreen(v->ventana) : gtk_window_unfullscreen(v->ventana);
  } else if (cmd == "set_position" || cmd == "set_size") {
    int a = 0, b = 0;
    bool pos = cmd == "set_position";
    if (!par_leer(valor, pos ? "x" : "width", pos ? "y" : "height", escala, a, b)) {
      r.rechazar(texto_args_invalidos("value", cmd, "invalid value"));
      return true;
    }
    pos ? gtk_window_move(v->ventana, a, b) : gtk_window_resize(v->ventana, a, b);
  } else if (cmd == "is_fullscreen") {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(v->ventana));
    r.resolver(gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN));
    return true;
  } else if (cmd == "title") {
    r.resolver(gtk_window_get_title(v->ventana) ? gtk_window_get_title(v->ventana) : "");
    return true;
  } else if (cmd == "scale_factor") {
    r.resolver(static_cast<double>(escala));
    return true;
  }
  r.resolver(nullptr);
  return true;
}

bool crear_ventana_web(Shell::Impl& impl, const json& args, const Respuesta& r) {
  const std::string cmd = "create_webview_window";
  Lector l{cmd, args, {}};
  std::string etiqueta = l.texto("label");
  const json* op = l.valor("options", true);
  if (!l.error.empty()) {
    r.rechazar(l.error);
    return true;
  }
  if (!op->is_object()) {
    r.rechazar(texto_args_invalidos("options", cmd, "invalid type: expected a map"));
    return true;
  }
  ConfigVentana cfg;
  cfg.etiqueta = etiqueta;
  cfg.pagina = op->value("url", "index.html");
  // Only pages of the program itself: an outside address never opens in a window of ours.
  if (cfg.pagina.find(':') != std::string::npos || cfg.pagina.rfind("//", 0) == 0) {
    r.rechazar("la dirección de la ventana no es de la aplicación");
    return true;
  }
  cfg.titulo = op->value("title", impl.ctx.nombre);
  cfg.agente_usuario = "RukCantarel/1.1 (external display)";
  cfg.ancho = static_cast<int>(op->value("width", 800.0));
  cfg.alto = static_cast<int>(op->value("height", 600.0));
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
  if (impl.buscar(etiqueta)) {
    r.rechazar("a webview with label `" + etiqueta + "` already exists");
    return true;
  }
  if (!impl.crear_ventana(cfg)) {
    r.rechazar("no se pudo crear la ventana " + etiqueta);
    return true;
  }
  r.resolver(nullptr);
  return true;
}

}  // namespace

bool plugin_atender(Shell::Impl& impl, VentanaNativa& llamante, const std::string& clave,
                    const json& args, const Respuesta& r) {
  std::string plugin = clave.substr(7, clave.find('|') - 7);
  std::string cmd = nombre_corto(clave);
  Lector l{cmd, args, {}};

  if (plugin == "event") {
    if (cmd == "listen" || cmd == "unlisten") {
      l.texto("event");
      l.error.empty() ? r.resolver(nullptr) : r.rechazar(l.error);
      return true;
    }
    if (cmd == "emit" || cmd == "emit_to") {
      std::string destino = cmd == "emit_to" ? l.texto("target") : std::string();
      std::string evento = l.texto("event");
      const json* datos = l.valor("payload", false);
      if (!l.error.empty()) {
        r.rechazar(l.error);
        return true;
      }
      json carga = datos ? *datos : json(nullptr);
      cmd == "emit" ? impl.dueno->emitir(evento, carga) : impl.dueno->emitir_a(destino, evento, carga);
      r.resolver(nullptr);
      return true;
    }
    return false;
  }
  if (plugin == "app") {
    if (cmd == "version") return r.resolver(impl.ctx.version), true;
    if (cmd == "name") return r.resolver(impl.ctx.nombre), true;
    if (cmd == "identifier") return r.resolver(impl.ctx.identificador), true;
    if (cmd == "supports_multiple_windows") return r.resolver(true), true;
    return false;
  }
  if (plugin == "opener") {
    if (cmd != "open_url") return false;
    std::string url = l.texto("url");
    if (!l.error.empty()) {
      r.rechazar(l.error);
      return true;
    }
    if (!opener_url_permitida(url)) {
      r.rechazar(texto_no_permitido(clave));
      return true;
    }
    impl.abridor->abrir(url) ? r.resolver(nullptr) : r.rechazar("no se pudo abrir " + url);
    return true;
  }
  if (plugin == "dialog") {
    if (cmd == "message") {
      std::string texto = l.texto("message");
      const json* titulo = l.valor("title", false);
      const json* botones = l.valor("buttons", false);
      if (!l.error.empty()) {
        r.rechazar(l.error);
        return true;
      }
      impl.dialogos->mensaje(llamante.ventana, texto,
                             titulo && titulo->is_string() ? titulo->get<std::string>() : "",
                             botones && botones->is_string() ? botones->get<std::string>() : "Ok",
                             [r](std::string respuesta) { r.resolver(respuesta); });
      return true;
    }
    if (cmd == "open" || cmd == "save") {
      const json* op = l.valor("options", false);
      json opciones = op && op->is_object() ? *op : json::object();
      auto listo = [r](json v) { r.resolver(std::move(v)); };
      cmd == "open" ? impl.dialogos->abrir(llamante.ventana, opciones, listo)
                    : impl.dialogos->guardar(llamante.ventana, opciones, listo);
      return true;
    }
    return false;
  }
  if (plugin == "webview") {
    if (cmd == "create_webview_window") return crear_ventana_web(impl, args, r);
    if (cmd == "get_all_webviews") {
      json lista = json::array();
      for (auto& [nombre, v] : impl.ventanas) lista.push_back(nombre);
      r.resolver(lista);
      return true;
    }
    return false;
  }
  if (plugin == "window") return atender_ventana(impl, llamante, cmd, args, r);
  return false;
}

}  // namespace rk::shell
